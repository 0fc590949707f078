// Readable forms of an interface header's own fields and of a settings
// image, for the disassembler.
#pragma once

#include <cstdint>
#include <string>

#include "format/interface_header.h"

namespace zk::reader {

// The fields after the 50-byte common header, one line each.
std::string ListInterfaceFields(const format::InterfaceHeader& h);

// Every setting of a 3668-byte settings image by name with its value, a
// line per name; a line beginning with `*` differs from the editor's
// default and shows the default too. With `onlyChanged` only those lines.
// Slots that no name reaches are listed only when they differ.
std::string ListSettings(const uint8_t* image, bool onlyChanged);

// The members of a 32-byte set as a chrset() text ("0-9A-Z_a-z") or a
// tabset() text ("4 8 16").
std::string SetMembers(const uint8_t* set, bool tabSet);

// A DOS date and time as "yyyy-mm-dd hh:mm:ss", or "none" when both are 0.
std::string DosStamp(uint16_t date, uint16_t time);

}  // namespace zk::reader
