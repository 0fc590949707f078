#include "codegen/fixups.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codegen/debug_records.h"
#include "codegen/emit.h"
#include "codegen/state.h"

namespace zk::codegen {

using namespace format;
using base::ReportAt;
using base::ReportNoPos;
using frontend::ReportAtToken;

namespace {

// A jump farther than a signed word reaches.
constexpr int32_t kMaxJump = INT16_MAX;
// Every jump operand holds this until the resolver patches it.
constexpr int32_t kUnpatchedOperand = 2;

Position PositionOf(const Fixup& f) { return {f.file, f.line, f.column}; }

bool Patches(const Fixup& f) { return f.active && f.origin != kMarkerOrigin; }

Symbol* FindLabel(ParseState& c) {
  Symbol* s = frontend::FindSymbol(c, c.sym.local, c.lex.token.text);
  if (s && s->kind != SK_LABEL) ReportAtToken(c, msg::kTypeMismatch);
  return s;
}

// Threading: the jumps of the body that land where a new jump now stands
// (at `at`) need not stop there. One of the same condition, or any jump
// when the new one is unconditional, goes on to the new jump's target; one
// of the negated condition would see the new jump not taken, so it goes
// just past it. The scan covers every entry of the body's table, active or
// not, whichever table the new jump went to. A jump emitted short stays:
// its byte reaches only as far as it was made for.
void ThreadJumpsLandingAt(ParseState& c, int32_t at, int op, int32_t dest) {
  for (Fixup& f : c.body.fixups.entries) {
    if (f.dest != at || IsShortJump(f.kind)) continue;
    if (f.kind == op || op == OP_JMP)
      f.dest = dest;
    else if (f.kind == Negation(op))
      f.dest = c.code.length;
  }
}

// ---- the resolver's steps ----------------------------------------------------
//
// Invariant of a body's table when it is resolved: the entries stand in
// the order their operands were emitted (increasing origins), and every
// origin and dest is an offset in the code as it is now. Shortening a jump
// removes a byte from the middle of the body (RemoveCode), which moves
// every later position, recorded anywhere, along with the code; so each
// entry is judged on the positions the earlier shortenings left, once, in
// table order. Operands are relative to their own offset: a jump whose
// operand sits at p with offset k continues at p + k.

// Range: a jump that a signed word cannot reach, or a jump emitted short
// that a signed byte cannot.
void CheckRanges(ParseState& c, const FixupTable& t) {
  for (const Fixup& f : t.entries) {
    if (!Patches(f) || !IsJump(f.kind)) continue;
    int32_t d = f.dest - f.origin;
    if (std::abs(d) > kMaxJump || (IsShortJump(f.kind) && !FitsS8(d)))
      ReportAt(c, msg::kRangeTooLarge, PositionOf(f));
  }
}

// Order: origins out of order, or a dest that is still a placeholder (a
// goto to a label never placed).
void CheckOrder(ParseState& c, const FixupTable& t) {
  int32_t prev = 0;
  for (const Fixup& f : t.entries) {
    if (Patches(f) && (f.origin < prev || f.dest < 0))
      ReportNoPos(c, msg::kUndefinedFixup, {f.origin, f.dest});
    prev = f.origin;
  }
}

// The global table: absolute offsets, patched whole.
void PatchAddresses(ParseState& c, const FixupTable& t) {
  for (const Fixup& f : t.entries) {
    if (!Patches(f)) continue;
    if (f.origin < 0 || f.origin + 2 > c.code.length) {
      ReportNoPos(c, msg::kUndefinedFixup, {f.origin, f.dest});
      continue;
    }
    c.code.PatchWord(f.origin, f.dest);
  }
}

// Shortening: a jump whose distance fits a signed byte loses the high byte
// of its operand; its kind becomes the short form. One emitted short has
// no high byte to lose.
//
// The jumps are decided in the order of their origins, each with the
// distance the bytes taken out before it leave, as if each byte went at
// once; the bytes then go in one pass, and every position behind one of
// them moves back by the bytes taken out before it.
void ShortenJumpsOneByOne(ParseState& c, FixupTable& t) {
  for (size_t i = 0; i < t.entries.size(); ++i) {
    if (!Patches(t.entries[i]) || IsShortJump(t.entries[i].kind)) continue;
    if (!FitsS8(t.entries[i].dest - t.entries[i].origin)) continue;
    RemoveCode(c, t.entries[i].origin + 1, 1);
    t.entries[i].kind = ShortKind(c, t.entries[i].kind);
  }
}

void ShortenJumps(ParseState& c, FixupTable& t) {
  // Out of order (a fault reported by CheckOrder) the origins do not tell
  // which bytes come before which: one at a time, then.
  int32_t previous = -1;
  for (const Fixup& f : t.entries) {
    if (!Patches(f)) continue;
    if (f.origin <= previous) {
      ShortenJumpsOneByOne(c, t);
      return;
    }
    previous = f.origin;
  }
  // The positions of the bytes taken out, as the code stands now; ascending.
  std::vector<int32_t>& cuts = c.body.cuts;
  cuts.clear();
  // Where `position` is once the bytes cut so far are out.
  auto moved = [&cuts](int32_t position) {
    int32_t before = 0;
    for (int32_t cut : cuts) {
      if (cut >= position) break;
      ++before;
    }
    return position - before;
  };
  for (Fixup& f : t.entries) {
    if (!Patches(f) || IsShortJump(f.kind)) continue;
    // Every cut so far lies before this origin.
    const int32_t origin = f.origin - static_cast<int32_t>(cuts.size());
    if (!FitsS8(moved(f.dest) - origin)) continue;
    cuts.push_back(f.origin + 1);
    f.kind = ShortKind(c, f.kind);
  }
  if (cuts.empty()) return;
  // The code between one cut and the next moves back by the cuts before it.
  uint8_t* code = &c.code.At(0);
  for (size_t k = 0; k < cuts.size(); ++k) {
    const int32_t from = cuts[k] + 1;
    const int32_t end = k + 1 < cuts.size() ? cuts[k + 1] : c.code.length;
    std::copy(code + from, code + end, code + from - static_cast<int32_t>(k + 1));
  }
  for (FixupTable* table : {&c.body.fixups, &c.globalFixups})
    for (Fixup& f : table->entries) {
      if (!f.active) continue;
      f.origin = moved(f.origin);
      f.dest = moved(f.dest);
    }
  for (LineRecord& r : c.debug.lines) r.codeOffset = moved(r.codeOffset);
  SetCodeLength(c, c.code.length - static_cast<int32_t>(cuts.size()));
}

// Patching: short jumps get their short opcode and a byte offset, the
// others a word. The opcode comes from the byte in the code, not from the
// kind: folding a NOT may have emitted the negated jump (EmitJump).
void PatchJumps(ParseState& c, const FixupTable& t) {
  for (const Fixup& f : t.entries) {
    if (!Patches(f)) continue;
    int32_t d = f.dest - f.origin;
    if (IsShortJump(f.kind)) {
      c.code.At(f.origin - 1) = static_cast<uint8_t>(ShortKind(c, c.code.At(f.origin - 1)));
      c.code.At(f.origin) = static_cast<uint8_t>(d);
    } else {
      c.code.PatchWord(f.origin, d);
      if (d > kMaxJump) ReportAt(c, msg::kJumpTooFar, PositionOf(f));
    }
  }
}

// A known target farther than a signed word reaches from here.
void CheckJumpRange(ParseState& c, int32_t target) {
  if (target > 0 && std::abs(target - c.code.length) > kMaxJump)
    ReportAtToken(c, msg::kRangeTooLarge);
}

// The operand of the jump whose opcode was just emitted: recorded with
// `kind` in the table of the context, patched when the body ends.
int32_t JumpOperand(ParseState& c, int32_t target, int kind) {
  int32_t dest = AddFixup(c, CurrentFixups(c), target, c.code.length, kind);
  if (IsShortJump(kind))
    EmitByte(c, 0);
  else
    EmitWord(c, kUnpatchedOperand);
  return dest;
}

}  // namespace

int32_t NewPlaceholder(ParseState& c, FixupTable& table) {
  --table.nextPlaceholder;
  if (table.nextPlaceholder >= 0) ReportNoPos(c, msg::kFixupOverflow);
  return table.nextPlaceholder;
}

int32_t AddFixup(ParseState& c, FixupTable& table, int32_t dest, int32_t origin, int32_t kind) {
  if (dest == kNewPlaceholder) dest = NewPlaceholder(c, table);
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

void CancelFixupsFrom(FixupTable& table, int32_t position) {
  // Entries stand in the order of their origins: the cut ones are last.
  std::vector<Fixup>& e = table.entries;
  while (!e.empty()) {
    const Fixup& f = e.back();
    bool cut = f.origin == kMarkerOrigin ? f.dest > position : f.origin >= position;
    if (!cut) break;
    e.pop_back();
  }
}

void ResolvePlaceholder(FixupTable& table, int32_t key, int32_t position) {
  for (Fixup& f : table.entries)
    if (f.active && f.dest == key) f.dest = position;
}

void PatchToHere(ParseState& c, int32_t key) {
  ResolvePlaceholder(c.body.fixups, key, c.code.length);
  MarkLanding(c);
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
  ShiftLineRecords(c, delta, position);
}

void DeactivateFixups(FixupTable& table, int32_t end, int32_t start) {
  for (Fixup& f : table.entries)
    if (f.active && f.origin > start && f.origin < end) f.active = 0;
}

int32_t MarkTarget(ParseState& c, int32_t kind) {
  int32_t here = c.code.length;
  Fixup f;
  f.kind = kind;
  f.origin = kMarkerOrigin;
  f.dest = here;
  const frontend::Token& t = c.lex.token;
  f.file = t.file;
  f.line = t.line;
  f.column = t.column;
  c.body.fixups.entries.push_back(f);
  MarkLanding(c);
  return here;
}

int ShortKind(ParseState& c, int kind) {
  int shortForm = ShortForm(kind);
  if (shortForm == OP_NONE) {
    ReportNoPos(c, msg::kInvalidJump);
    return kind;
  }
  return shortForm;
}

int32_t EmitJumpAsWritten(ParseState& c, int32_t target, int op) {
  CheckJumpRange(c, target);
  EmitOpcode(c, op);
  return JumpOperand(c, target, op);
}

int32_t EmitJump(ParseState& c, bool conditional, int32_t target, int op) {
  if (c.body.lookBack.jumpsAsWritten) return EmitJumpAsWritten(c, target, op);
  CheckJumpRange(c, target);
  int32_t at = c.code.length;
  // `not x` before a jump on its value: drop the NOT and jump on the
  // negated condition. The jumps landing on the NOT are threaded below.
  if (conditional && op != OP_JMP &&
      PreviousInstruction(c, Landing::ThreadedByCaller) == OP_NOT) {
    DropLastOpcode(c);
    EmitOpcode(c, Negation(op));
    // A known target at or behind the NOT moved back with it.
    if (target >= c.code.length - 1) --target;
  } else {
    EmitOpcode(c, op);
  }
  // The entry keeps the requested kind even when the negation was emitted.
  int32_t dest = JumpOperand(c, target, op);
  ThreadJumpsLandingAt(c, at, op, dest);
  return dest;
}

void ResolveFixups(ParseState& c, bool global) {
  // After an error nothing is patched: no output is written anyway.
  if (c.diag.errorCount > 0) return;
  FixupTable& t = global ? c.globalFixups : c.body.fixups;
  CheckRanges(c, t);
  CheckOrder(c, t);
  if (global) {
    PatchAddresses(c, t);
    return;
  }
  ShortenJumps(c, t);
  PatchJumps(c, t);
  ForgetLastOpcode(c);
}

void DefineLabel(ParseState& c, const std::string& name, const Position& at) {
  Symbol* s = frontend::FindSymbol(c, c.sym.local, name);
  if (s && s->kind != SK_LABEL) ReportAtToken(c, msg::kTypeMismatch);
  if (s && (s->flags & SF_DEFINED)) {
    ReportAt(c, msg::kDuplicateLabel, at, {name});
    return;
  }
  if (s) {
    PatchToHere(c, s->address);
    s->address = c.code.length;
    s->flags |= SF_SET;
    return;
  }
  bool found = false;
  s = frontend::InsertSymbol(c, found, at, 0, c.sym.local, name);
  s->kind = SK_LABEL;
  s->type = TY_NONE;
  s->flags = SF_SET;
  s->address = MarkTarget(c, FIX_MARK);
}

void GotoLabel(ParseState& c, int op) {
  Symbol* s = FindLabel(c);
  if (s) {
    EmitJump(c, false, s->address, op);
  } else {
    const frontend::Token& t = c.lex.token;
    bool found = false;
    s = frontend::InsertSymbol(c, found, t.At(), 0, c.sym.local, t.text);
    s->kind = SK_LABEL;
    s->type = TY_NONE;
    s->flags = SF_USED;
    s->address = EmitJump(c, false, kNewPlaceholder, op);
  }
  frontend::NextToken(c);
}

}  // namespace zk::codegen
