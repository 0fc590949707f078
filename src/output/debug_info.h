// Macro-debugger information: the source files, procedures, variables and
// line records collected during the compile and appended to the compiled
// macro file with option -v.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Context;
struct Symbol;

struct LineRecord {
  int32_t source = 0;
  int32_t line = 0;
  int32_t codeOffset = 0;
};

struct DebugState {
  std::vector<LineRecord> lines;
  int32_t localDeclarations = 0;
  int32_t globalDeclarations = 0;
  int32_t procedureNumber = 1;  // the next procedure's number
};

namespace output {

// Moves the line records behind `after` by `distance` along with the code.
void ShiftLineRecords(Context& c, int32_t distance, int32_t after);
// With -v: a line record for the current token at the current code offset.
void AddLineRecord(Context& c);
// With -v: counts a variable declaration and fills its debug fields.
void CountVariableDeclaration(Context& c, Symbol& s);

}  // namespace output
}  // namespace zk
