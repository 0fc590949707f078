#include "codegen/debug_records.h"

#include "codegen/state.h"

namespace zk::codegen {

void ShiftLineRecords(ParseState& c, int32_t distance, int32_t after) {
  for (LineRecord& r : c.debug.lines)
    if (r.codeOffset > after) r.codeOffset += distance;
}

void DropLineRecordsFrom(ParseState& c, int32_t offset) {
  std::erase_if(c.debug.lines, [&](const LineRecord& r) { return r.codeOffset >= offset; });
}

void AddLineRecord(ParseState& c) {
  if (!c.options.debugInfo) return;
  const frontend::Token& t = c.lex.token;
  c.debug.lines.push_back({t.sourceIndex, t.line, c.code.length});
}

void CountVariableDeclaration(ParseState& c, Symbol& s) {
  if (!c.options.debugInfo) return;
  if (c.unit.declContext == CTX_PROC)
    ++c.debug.localDeclarations;
  else if (c.unit.declContext == CTX_TOP)
    ++c.debug.globalDeclarations;
  s.debugSource = c.lex.token.sourceIndex;
  s.debugScope = c.unit.declContext == CTX_TOP ? 0 : c.debug.procedureNumber;
}

}  // namespace zk::codegen
