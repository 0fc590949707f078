// The compiled macro file: a 50-byte header, the description text, the key
// tables, the table of public procedures and the bytecode. Also the publics
// table itself, built at the end of the unit.
#pragma once

#include <cstdint>
#include <vector>

namespace zk {

struct Context;

constexpr int32_t kMacroHeaderSize = 50;
constexpr int32_t kPublicsArea = 8000;
constexpr uint16_t kInternalVersion = 12425;

struct OutputState {
  std::vector<uint8_t> publics = std::vector<uint8_t>(4, 0);  // head, then records
  int32_t publicCount = 0;
  int32_t publicsSize = 4;  // block 1 size, written into the head
  std::vector<uint8_t> keyArea;  // serialised key tables (empty: none)
};

namespace output {

// Fills the publics area: "++main++" when the unit compiled anything, then
// every public procedure in name order.
void RecordPublics(Context& c);
// Writes size and count into the head of the publics block.
void FinishPublicsBlock(Context& c);
// After a compile without errors: the compiled macro file (or the burn-in).
void WriteOutputs(Context& c);
// Creates the compiled macro file, marked incomplete; returns its slot.
int OpenOutput(Context& c);
// The 50-byte header of a compiled macro file.
std::vector<uint8_t> MacroHeader(Context& c, int32_t descriptionSize, int32_t firstLineSize);

}  // namespace output
}  // namespace zk
