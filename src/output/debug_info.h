// Macro-debugger information: the source files, procedures, variables and
// line records collected during the compile and appended to the compiled
// macro file with option -v.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Context;

struct LineRecord {
  int32_t source = 0;
  int32_t line = 0;
  int32_t codeOffset = 0;
};

struct DebugState {
  std::vector<LineRecord> lines;
};

namespace output {

// Moves the line records behind `after` by `distance` along with the code.
void ShiftLineRecords(Context& c, int32_t distance, int32_t after);

}  // namespace output
}  // namespace zk
