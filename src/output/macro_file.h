// The compiled macro file: a 50-byte header, the description text, the key
// tables, the table of public procedures and the bytecode. Also the publics
// table itself, built at the end of the unit.
#pragma once

#include <cstdint>
#include <vector>

#include "base/codes.h"

namespace zk {

constexpr int32_t kMacroHeaderSize = 50;
// The bytes every compiled macro file begins with.
inline constexpr uint8_t kMacroSignature[] = {0xff, 0xff, 'Q', 'u', 'o', 'r', 'x'};
constexpr int32_t kPublicsArea = 8000;
// The description's size in the header and the count of its packed lines
// are 16-bit fields.
constexpr int32_t kDescriptionMax = 0xffff;

// The publics block of the compiled macro file.
struct PublicsBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);  // head, then records
  int32_t count = 0;
  int32_t size = 4;  // block size, written into the head
};

namespace output {

struct OutputState;

// Fills the publics area: "++main++" when the unit compiled anything, then
// every public procedure in name order.
void RecordPublics(OutputState& c);
// Writes size and count into the head of the publics block.
void FinishPublicsBlock(OutputState& c);
// After a compile without errors: the compiled macro file (or the burn-in).
void WriteOutputs(OutputState& c);
// Creates the compiled macro file under a work name, marked incomplete;
// returns its slot.
int OpenOutput(OutputState& c);
// The 50-byte header of a compiled macro file.
std::vector<uint8_t> MacroHeader(OutputState& c, int32_t descriptionSize, int32_t firstLineSize);

}  // namespace output
}  // namespace zk
