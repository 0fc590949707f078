// What the macro-debugger information (option -v) needs from the compile:
// the line records, which move along with the code when it is compacted,
// and the counts and scopes of the declared variables.
#pragma once

#include <cstdint>
#include <vector>

namespace zk {

struct Symbol;

struct LineRecord {
  int32_t source = 0;
  int32_t line = 0;
  int32_t codeOffset = 0;
};

struct DebugRecords {
  std::vector<LineRecord> lines;
  int32_t localDeclarations = 0;
  int32_t globalDeclarations = 0;
  int32_t procedureNumber = 1;  // the next procedure's number
};

namespace codegen {

struct ParseState;

// Moves the line records behind `after` by `distance` along with the code.
void ShiftLineRecords(ParseState& c, int32_t distance, int32_t after);
// Forgets the line records of code taken back from `offset` on.
void DropLineRecordsFrom(ParseState& c, int32_t offset);
// With -v: a line record for the current token at the current code offset.
void AddLineRecord(ParseState& c);
// With -v: counts a variable declaration and fills its debug fields.
void CountVariableDeclaration(ParseState& c, Symbol& s);

}  // namespace codegen
}  // namespace zk
