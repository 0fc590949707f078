/*
 * Keeps the debugger's line and variable records in step with the code. New records and counts are
 * made only with options.debugInfo on. The shift and drop helpers are used by the code-moving
 * verbs, such as RemoveCode, so that recorded offsets follow the bytes they name.
 */
#include "codegen/debug_records.h"

#include "codegen/state.h"

namespace zk::codegen {

void ShiftLineRecords(ParseState& c, int32_t distance, int32_t after) {
  // Only offsets strictly behind `after` move. RemoveCode passes end-1, so removing 3 bytes at 10
  // moves a record at 13 to 10.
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
  // Declarations in any other context are not counted, but they still get their debug fields.
  if (c.unit.declContext == CTX_PROC)
    ++c.debug.localDeclarations;
  else if (c.unit.declContext == CTX_TOP)
    ++c.debug.globalDeclarations;
  s.debugSource = c.lex.token.sourceIndex;
  s.debugScope = c.unit.declContext == CTX_TOP ? 0 : c.debug.procedureNumber;
}

void CountParameters(ParseState& c, int32_t parameterCount) {
  if (!c.options.debugInfo) return;
  c.debug.localDeclarations += parameterCount;
  // The count comes from the argument, while every symbol of the local table gets its debug
  // fields.
  for (Symbol* s = c.sym.local.first; s; s = s->next) {
    s->debugSource = s->sourceIndex;
    s->debugScope = c.debug.procedureNumber;
  }
}

namespace {

void RecordSymbol(ParseState& c, const Symbol& s, int32_t scope) {
  // Only non-constant data symbols are recorded. A register gives no record of its own, only its
  // members do.
  if (s.kind != SK_DATA || (s.flags & SF_CONST)) return;
  if (s.type == TY_REGISTER) {
    if (s.members)
      for (const Symbol* m = s.members->first; m; m = m->next) RecordSymbol(c, *m, scope);
    return;
  }
  std::string name = frontend::QualifiedName(s);
  // Longer qualified names are truncated to kDebugNameMax characters.
  if (name.size() > kDebugNameMax) name.resize(kDebugNameMax);
  c.debug.variables.push_back({s.debugSource, scope, s.type, s.address, s.size, name});
}

}  // namespace

void RecordVariables(ParseState& c, const SymbolTable& table, int32_t scope) {
  if (!c.options.debugInfo) return;
  for (const Symbol* s = table.first; s; s = s->next) RecordSymbol(c, *s, scope);
}

}  // namespace zk::codegen
