// The compiler's interface header and image (their layout:
// format/interface_header.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/interface_header.h"
#include "output/macro_file.h"

namespace zk::output {

// The run's share of installing an interface.
struct InterfaceState {
  format::InterfaceHeader header;  // the compiler's header, built after the unit
};

struct OutputState;

// The compiler's interface header for the unit just compiled (image kind
// 5, the block table, the entry points, the two special offsets and the
// source path as recorded).
format::InterfaceHeader BuildInterfaceHeader(const OutputState& c);
// The source path as an interface records it: the home directory written
// as `~`, and with -q and -! a last directory beginning with a digit
// written `ui`.
std::string RecordedSourcePath(const OutputState& c);
// Bytes of key area, publics and code that an interface installs; 0 when
// the unit has none of them.
int32_t MacroSize(const OutputState& c);
// The whole interface image: the compiler's header with `kind`, then the
// settings image.
std::vector<uint8_t> InterfaceImageBytes(const OutputState& c, uint8_t kind);

}  // namespace zk::output
