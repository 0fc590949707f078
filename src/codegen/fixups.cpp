#include "codegen/fixups.h"

#include <cstring>
#include <cstdlib>

#include "codegen/debug_records.h"
#include "codegen/emit.h"
#include "codegen/state.h"

namespace zk::codegen {

using base::ReportAt;
using frontend::ReportAtToken;
using base::ReportNoPos;

namespace {

bool IsJumpKind(int kind) { return kind >= OP_JMP && kind <= OP_JFS; }
bool IsShortKind(int kind) { return kind >= OP_JMPS && kind <= OP_JFS; }

Position PositionOf(const Fixup& f) { return {f.file, f.line, f.column}; }

Symbol* FindLabel(ParseState& c) {
  Symbol* s = frontend::FindSymbol(c, c.sym.local, c.lex.token.text);
  if (s && s->kind != SK_LABEL) ReportAtToken(c, msg::kTypeMismatch);
  return s;
}

}  // namespace

int32_t NewPlaceholder(ParseState& c, FixupTable& table) {
  --table.nextPlaceholder;
  if (table.nextPlaceholder >= 0) ReportNoPos(c, msg::kFixupOverflow);
  return table.nextPlaceholder;
}

int32_t AddFixup(ParseState& c, FixupTable& table, int32_t dest, int32_t origin, int32_t kind) {
  if (dest == -1) dest = NewPlaceholder(c, table);
  const frontend::Token& t = c.lex.token;
  Fixup f;
  f.active = 1;
  f.kind = kind;
  f.origin = origin;
  f.dest = dest;
  f.file = t.file;
  f.line = t.line;
  f.column = t.column;
  table.entries.push_back(f);
  return dest;
}

FixupTable& CurrentFixups(ParseState& c) {
  return c.unit.declContext == CTX_TOP ? c.globalFixups : c.body.fixups;
}

void RemoveLastFixup(ParseState& c) {
  FixupTable& t = CurrentFixups(c);
  if (t.entries.empty()) {
    ReportAtToken(c, msg::kFixupError);
    return;
  }
  t.entries.pop_back();
}

void ResolvePlaceholder(FixupTable& table, int32_t key, int32_t position) {
  for (Fixup& f : table.entries)
    if (f.active && f.dest == key) f.dest = position;
}

bool IsJumpTarget(ParseState& c, int32_t position) {
  for (const Fixup& f : c.body.fixups.entries)
    if (f.active && f.dest == position) return true;
  return false;
}

void ShiftFixups(FixupTable& table, int32_t delta, int32_t position) {
  for (Fixup& f : table.entries) {
    if (!f.active) continue;
    if (f.origin > position) f.origin += delta;
    if (f.dest > position) f.dest += delta;
  }
}

void ShiftRoutine(ParseState& c, int32_t delta, int32_t position) {
  ShiftFixups(c.body.fixups, delta, position);
  codegen::ShiftLineRecords(c, delta, position);
}

void ShiftGlobal(ParseState& c, int32_t delta, int32_t position) {
  ShiftFixups(c.globalFixups, delta, position);
}

void DeactivateFixups(FixupTable& table, int32_t end, int32_t start) {
  for (Fixup& f : table.entries)
    if (f.active && f.origin > start && f.origin < end) f.active = 0;
}

int32_t MarkTarget(ParseState& c, int32_t kind) {
  int32_t here = c.code.length;
  Fixup f;
  f.kind = kind;
  f.origin = -1;
  f.dest = here;
  const frontend::Token& t = c.lex.token;
  f.file = t.file;
  f.line = t.line;
  f.column = t.column;
  c.body.fixups.entries.push_back(f);
  return here;
}

int ToggleCondition(int op) { return op == OP_JT ? OP_JF : OP_JT; }

int ShortKind(ParseState& c, int kind) {
  switch (kind) {
    case OP_JMP:
    case OP_JMPS: return OP_JMPS;
    case OP_JT:
    case OP_JTS: return OP_JTS;
    case OP_JF:
    case OP_JFS: return OP_JFS;
    default: ReportNoPos(c, msg::kInvalidJump); return kind;
  }
}

int32_t EmitJump(ParseState& c, bool conditional, int32_t target, int op) {
  if (target > 0 && std::abs(target - c.code.length) > 32767)
    ReportAtToken(c, msg::kRangeTooLarge);
  FixupTable& table = CurrentFixups(c);
  if (c.body.jumpOptOff) {
    EmitOpcode(c, op);
    int32_t dest = AddFixup(c, table, target, c.code.length, op);
    EmitWord(c, 2);
    return dest;
  }
  int32_t oldLength = c.code.length;
  if (conditional && op != OP_JMP && LastOpcode(c) == OP_NOT) {
    DropLastOpcode(c);
    EmitOpcode(c, ToggleCondition(op));
    if (target >= c.code.length - 1) --target;
  } else {
    EmitOpcode(c, op);
  }
  int32_t dest = AddFixup(c, table, target, c.code.length, op);
  EmitWord(c, 2);
  for (Fixup& f : c.body.fixups.entries) {
    if (f.dest != oldLength) continue;
    if (f.kind == op || op == OP_JMP)
      f.dest = dest;
    else if (f.kind == ToggleCondition(op))
      f.dest = c.code.length;
  }
  return dest;
}

void ResolveFixups(ParseState& c, bool global) {
  if (c.diag.errorCount > 0) return;
  FixupTable& t = global ? c.globalFixups : c.body.fixups;
  int32_t bodyStart = c.unit.procStart;
  int32_t bodyLength = c.code.length - bodyStart;

  for (const Fixup& f : t.entries) {
    if (f.active && f.origin != -1 && IsJumpKind(f.kind) && std::abs(f.dest - f.origin) > 32767)
      ReportAt(c, msg::kRangeTooLarge, PositionOf(f));
  }
  int32_t prev = 0;
  for (const Fixup& f : t.entries) {
    if (f.active && f.origin != -1 && (f.origin < prev || f.dest < 0))
      ReportNoPos(c, msg::kUndefinedFixup, {f.origin, f.dest});
    prev = f.origin;
  }

  if (global) {
    for (const Fixup& f : t.entries) {
      if (!f.active || f.origin == -1) continue;
      if (f.origin < 0 || f.origin + 2 > c.code.length) {
        ReportNoPos(c, msg::kUndefinedFixup, {f.origin, f.dest});
        continue;
      }
      c.code.PatchWord(f.origin, f.dest);
    }
    return;
  }

  for (size_t i = 0; i < t.entries.size(); ++i) {
    Fixup& f = t.entries[i];
    if (!f.active || f.origin == -1) continue;
    int32_t d = f.dest - f.origin;
    if (d >= -128 && d <= 127) {
      int32_t at = f.origin;
      ShiftRoutine(c, -1, at);
      ShiftGlobal(c, -1, at);
      t.entries[i].kind = ShortKind(c, t.entries[i].kind);
    }
  }

  uint8_t* code = c.code.bytes.get();
  int32_t r = bodyStart;
  int32_t w = bodyStart;
  int32_t s = 0;
  for (const Fixup& f : t.entries) {
    if (!f.active || f.origin == -1) continue;
    if (IsShortKind(f.kind)) {
      bodyLength -= 1;
      int32_t n = f.origin - w + 1;
      std::memmove(code + w, code + r, static_cast<size_t>(n));
      r += n + 1;
      w += n;
      s += 1;
      code[f.origin - 1] = static_cast<uint8_t>(ShortKind(c, code[f.origin - 1]));
      code[f.origin] = static_cast<uint8_t>(f.dest - f.origin);
    } else {
      int32_t d = f.dest - f.origin;
      c.code.PatchWord(f.origin + s, d);
      if (d > 32767) ReportAt(c, msg::kJumpTooFar, PositionOf(f));
    }
  }
  int32_t rest = bodyStart + bodyLength - w;
  if (rest > 0) std::memmove(code + w, code + r, static_cast<size_t>(rest));
  c.code.length = bodyStart + bodyLength;
  ForgetLastOpcode(c);
}

void DefineLabel(ParseState& c, const std::string& name, int file, int line, int column) {
  Symbol* s = frontend::FindSymbol(c, c.sym.local, name);
  if (s && s->kind != SK_LABEL) ReportAtToken(c, msg::kTypeMismatch);
  if (s && (s->flags & SF_DEFINED)) {
    ReportAt(c, msg::kDuplicateLabel, {file, line, column}, {name});
    return;
  }
  if (s) {
    ResolvePlaceholder(c.body.fixups, s->address, c.code.length);
    s->address = c.code.length;
    s->flags |= 0x1c;
    return;
  }
  bool found = false;
  s = frontend::InsertSymbol(c, found, column, line, file, 0, c.sym.local, name);
  s->kind = SK_LABEL;
  s->type = 0;
  s->flags = 0x1c;
  s->address = MarkTarget(c, kAbsoluteFixup);
}

void GotoLabel(ParseState& c, int op) {
  Symbol* s = FindLabel(c);
  if (s) {
    EmitJump(c, false, s->address, op);
  } else {
    const frontend::Token& t = c.lex.token;
    bool found = false;
    s = frontend::InsertSymbol(c, found, t.column, t.line, t.file, 0, c.sym.local, t.text);
    s->kind = SK_LABEL;
    s->type = 0;
    s->flags = SF_USED;
    s->address = EmitJump(c, false, -1, op);
  }
  frontend::NextToken(c);
}

}  // namespace zk::codegen
