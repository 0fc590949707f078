// What the macro-debugger information (option -v) needs from the compile:
// the line records, which move along with the code when it is compacted,
// the variable records made when a scope closes, the counts of the
// declared variables and the running procedure number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Symbol;
struct SymbolTable;

struct LineRecord {
  int32_t source = 0;
  int32_t line = 0;
  int32_t codeOffset = 0;
};

// A variable as the debugger shows it: `scope` is the number of the
// procedure it belongs to, 0 for a global.
struct VariableRecord {
  int32_t source = 0;
  int32_t scope = 0;
  int32_t type = 0;
  int32_t address = 0;
  int32_t size = 0;
  std::string name;  // register members as register.member; 64 characters at most
};

constexpr size_t kDebugNameMax = 64;

struct DebugRecords {
  std::vector<LineRecord> lines;
  std::vector<VariableRecord> variables;
  int32_t localDeclarations = 0;
  int32_t globalDeclarations = 0;
  // The next procedure's number: procedures are numbered from 1 in the
  // order their bodies are compiled.
  int32_t procedureNumber = 1;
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
// With -v: counts the parameters of the procedure whose body begins (the
// data symbols of the local table) as declarations inside procedures.
void CountParameters(ParseState& c, int32_t parameterCount);
// With -v: a record for every variable of `table` (register members by
// their qualified name), with `scope` the procedure's number or 0.
void RecordVariables(ParseState& c, const SymbolTable& table, int32_t scope);

}  // namespace codegen
}  // namespace zk
