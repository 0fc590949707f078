// Writing the compiled macro file (its layout: format/compiled_file.h).
// Also the publics table itself, built at the end of the unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/codes.h"
#include "format/compiled_file.h"

namespace zk {

// The publics block may grow to this size.
constexpr int32_t kPublicsArea = 8000;

// The sizes of the key area, the publics block and the bytecode, as the
// block table records them.
struct BlockSizes {
  int32_t keys;
  int32_t publics;
  int32_t code;
};

// The publics block of the compiled macro file.
struct PublicsBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(format::kPublicsHeadSize, 0);  // head, then records
  int32_t count = 0;
  int32_t size = format::kPublicsHeadSize;  // block size, written into the head
};

namespace output {

struct OutputState;

// Fills the publics area: "++main++" when the unit compiled anything, then
// every public procedure in name order.
void RecordPublics(OutputState& c);
// Writes size and count into the head of the publics block.
void FinishPublicsBlock(OutputState& c);
// After a compile without errors: the compiled macro file, or the parts of
// an interface to install.
void WriteOutputs(OutputState& c);
BlockSizes OutputBlockSizes(const OutputState& c);
// The code offset of special procedure `which` (Main, WhenLoaded,
// WhenPurged, MainMenu), or -1 when the unit does not define it.
int32_t EntryPoint(const OutputState& c, int which);
// The 50-byte header of a compiled macro file.
std::vector<uint8_t> MacroHeader(OutputState& c, int32_t descriptionSize, int32_t firstLineSize);

}  // namespace output
}  // namespace zk
