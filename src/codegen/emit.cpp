/*
 * Appends bytes to the code buffer and keeps the look-back gate that peephole rewrites go through.
 * Each emit checks capacity and reports "Macro too long" rather than writing past the end.
 * EmitOpcode records where each instruction starts, so that PreviousInstruction can return it. The
 * cut verbs forget that record and take fixups, landings and line records back with the code. On
 * top sit shortest-form literals and slot accesses, string stores, and per-statement string
 * temporaries in the frame.
 */
#include "codegen/emit.h"

#include <cstring>

#include "codegen/scoped.h"
#include "codegen/state.h"

namespace zk::codegen {

using namespace format;
namespace {

void TooLong(ParseState& c) { frontend::ReportAtToken(c, msg::kMacroTooLong); }

}  // namespace

void EmitByte(ParseState& c, int32_t b) {
  CodeBuffer& cb = c.code;
  // When the buffer is full, the byte is dropped after the report and the length stays.
  if (cb.length >= cb.capacity) {
    TooLong(c);
    return;
  }
  cb.At(cb.length++) = static_cast<uint8_t>(b);
}

void EmitWord(ParseState& c, int32_t w) {
  CodeBuffer& cb = c.code;
  // Two free bytes are needed. The word is written low byte first.
  if (cb.length >= cb.capacity - 1) {
    TooLong(c);
    return;
  }
  cb.PatchWord(cb.length, w);
  cb.length += 2;
}

void EmitWordChecked(ParseState& c, int32_t w) {
  // A value over 65535 is reported, but its low 16 bits are still emitted.
  if (w > UINT16_MAX) TooLong(c);
  EmitWord(c, w);
}

void EmitDword(ParseState& c, int32_t d) {
  CodeBuffer& cb = c.code;
  if (cb.length >= cb.capacity - 3) {
    TooLong(c);
    return;
  }
  cb.PatchDword(cb.length, d);
  cb.length += 4;
}

void EmitBytes(ParseState& c, int32_t n, const void* data) {
  if (!data || n <= 0) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < n; ++i) EmitByte(c, p[i]);
}

void EmitOpcode(ParseState& c, int op) {
  c.body.lookBack.last = c.code.length;
  EmitByte(c, op);
}

void EmitExtOpcode(ParseState& c, int x) {
  if (x == -1) return;
  // An extended opcode takes two bytes: the prefix x/256 + kExtPrefixBase, then x%256. The prefix
  // is what the look-back records. An x of -1 emits nothing.
  if (x >= kFirstExtended) {
    EmitOpcode(c, x / 256 + kExtPrefixBase);
    EmitByte(c, x % 256);
  } else {
    EmitOpcode(c, x);
  }
}

int PreviousInstruction(ParseState& c, Landing landing) {
  const LookBack& gate = c.body.lookBack;
  if (gate.last < 0) return -1;
  // Respect refuses when a jump lands right behind the last instruction.
  if (landing == Landing::Respect && gate.landing == c.code.length) return -1;
  return c.code.At(gate.last);
}

int32_t PreviousInstructionAt(const ParseState& c) { return c.body.lookBack.last; }

void MarkLanding(ParseState& c) { c.body.lookBack.landing = c.code.length; }

void DropLastOpcode(ParseState& c) {
  // The caller must have got a non-negative opcode from PreviousInstruction, or this would set the
  // length to -1.
  c.code.length = c.body.lookBack.last;
  c.body.lookBack.last = -1;
}

void SetCodeLength(ParseState& c, int32_t n) {
  // The jumps and references of the code cut away go with it (a constant
  // expression that turned out not to be one, say), and so does a landing.
  CancelFixupsFrom(c.body.fixups, n);
  CancelFixupsFrom(c.globalFixups, n);
  LookBack& gate = c.body.lookBack;
  // A landing exactly at the new end stays valid, since code will follow it there.
  if (gate.landing > n) gate.landing = -1;
  gate.last = -1;
  c.code.length = n;
  // A line record made for code that is taken back would point into the
  // code that replaces it. Records are made in code order: the last ones
  // are those behind the cut.
  std::vector<LineRecord>& lines = c.debug.lines;
  while (!lines.empty() && lines.back().codeOffset > n) lines.pop_back();
}

// Positions inside the removed bytes do not occur: fixups and line records
// point at operands and instruction starts.
void RemoveCode(ParseState& c, int32_t at, int32_t count) {
  int32_t end = at + count;
  if (end < c.code.length)
    std::memmove(&c.code.At(at), &c.code.At(end), static_cast<size_t>(c.code.length - end));
  // Positions behind the removed bytes move back by count. The final SetCodeLength then cuts count
  // bytes off the end.
  ShiftFixups(c.body.fixups, -count, end - 1);
  ShiftFixups(c.globalFixups, -count, end - 1);
  ShiftLineRecords(c, -count, end - 1);
  SetCodeLength(c, c.code.length - count);
}

void ForgetLastOpcode(ParseState& c) { c.body.lookBack.last = -1; }

void LoadLiteral(ParseState& c, int32_t v) {
  // For example, 100 becomes LDLITBYTE (2 bytes), 1000 becomes LDLITINT (3 bytes), and 70000
  // becomes LDLITLONG (5 bytes).
  if (v == 0) {
    EmitOpcode(c, OP_LDLIT0);
  } else if (v == 1) {
    EmitOpcode(c, OP_LDLIT1);
  } else if (FitsS8(v)) {
    EmitOpcode(c, OP_LDLITBYTE);
    EmitByte(c, v);
  } else if (FitsS16(v)) {
    EmitOpcode(c, OP_LDLITINT);
    EmitWord(c, v);
  } else {
    EmitOpcode(c, OP_LDLITLONG);
    EmitDword(c, v);
  }
}

void PushAccumulator(ParseState& c) {
  // A load of 0 or 1 folds into PUSH0 or PUSH1. This is refused when a jump lands after the load,
  // because that path would push 0 or 1 instead of its own A.
  int last = PreviousInstruction(c, Landing::Respect);
  if (last == OP_LDLIT0) {
    DropLastOpcode(c);
    EmitOpcode(c, OP_PUSH0);
  } else if (last == OP_LDLIT1) {
    DropLastOpcode(c);
    EmitOpcode(c, OP_PUSH1);
  } else {
    EmitOpcode(c, OP_PUSH);
  }
}

void PushAgain(ParseState& c) {
  int last = PreviousInstruction(c, Landing::Ignore);
  EmitOpcode(c, last == OP_PUSH0 || last == OP_PUSH1 ? last : OP_PUSH);
}

void LoadSlot(ParseState& c, int32_t offset, bool isGlobal) {
  if (isGlobal) {
    // Global offsets are unsigned, while local offsets are signed, with the locals below the frame
    // link and the parameters above it.
    if (FitsU8(offset)) {
      EmitOpcode(c, OP_LDGLOB);
      EmitByte(c, offset);
    } else {
      EmitOpcode(c, OP_LDGLOBW);
      EmitWordChecked(c, offset);
    }
  } else if (FitsS8(offset)) {
    EmitOpcode(c, OP_LDLOC);
    EmitByte(c, offset);
  } else {
    EmitOpcode(c, OP_LDLOCW);
    EmitWordChecked(c, offset);
  }
}

void StoreSlot(ParseState& c, int32_t offset, bool isGlobal) {
  if (isGlobal) {
    if (FitsU8(offset)) {
      EmitOpcode(c, OP_STGLOB);
      EmitByte(c, offset);
    } else {
      EmitOpcode(c, OP_STGLOBW);
      EmitWordChecked(c, offset);
    }
  } else if (FitsS8(offset)) {
    EmitOpcode(c, OP_STLOC);
    EmitByte(c, offset);
  } else {
    EmitOpcode(c, OP_STLOCW);
    EmitWordChecked(c, offset);
  }
}

void LoadAddress(ParseState& c, const Symbol& s) {
  EmitOpcode(c, s.isGlobal ? OP_LDGLOBADDR : OP_LDLOCADDR);
  EmitWordChecked(c, s.address);
}

void LoadIntVar(ParseState& c, const Symbol& s) {
  LoadSlot(c, s.address, s.isGlobal != 0);
  // An indirect slot holds an address, and LDIND loads through it.
  if (s.type & TYM_INDIRECT) EmitOpcode(c, OP_LDIND);
}

void LoadCapacitySlot(ParseState& c, const Symbol& s) {
  // The capacity slot lies 4 bytes below the variable's address.
  LoadSlot(c, s.address - 4, s.isGlobal != 0);
}

void StoreIntVar(ParseState& c, const Symbol& s) {
  // A var parameter is stored through the address already set up, so no slot operand follows.
  if (s.type & TYM_VAR)
    EmitOpcode(c, OP_STIND);
  else
    StoreSlot(c, s.address, s.isGlobal != 0);
}

void StoreString(ParseState& c, int32_t capacity, int32_t valueType) {
  EmitOpcode(c, (valueType & TY_BASE_MASK) == TY_CHAR ? OP_STCHR : OP_STSTR);
  EmitByte(c, capacity);
}

void StoreStringDyn(ParseState& c, int32_t valueType) {
  EmitOpcode(c, (valueType & TY_BASE_MASK) == TY_CHAR ? OP_STCHRN : OP_STSTRN);
}

void AppendString(ParseState& c, int32_t valueType) {
  EmitOpcode(c, (valueType & TY_BASE_MASK) == TY_CHAR ? OP_CATCHR : OP_CATSTR);
  // Appending is always bounded by kStringMax.
  EmitByte(c, kStringMax);
}

void StoreSubstring(ParseState& c, int32_t capacity) {
  EmitOpcode(c, OP_STSUB);
  EmitByte(c, capacity);
}

void StoreSubstringDyn(ParseState& c) { EmitOpcode(c, OP_STSUBN); }

void Substring(ParseState& c, int32_t capacity) {
  EmitOpcode(c, OP_SUBSTRING);
  EmitByte(c, capacity);
}

void EmitStringLiteral(ParseState& c, int32_t n, const std::string& text) {
  // Outside code bodies, only the length word and the bytes are emitted, as bare data.
  if (c.unit.declContext > CTX_CONFIG) EmitOpcode(c, OP_LDSTR);
  EmitWord(c, n);
  EmitBytes(c, n, text.data());
}

void StatementStart(ParseState& c) {
  FrameState& f = c.body.frame;
  f.temps.lastTemp = f.localBytes;
  // Each statement gives back its temporaries down to tempMark, which keeps the loop slots.
  f.temps.tempTop = f.temps.tempMark;
  f.temps.tempInA = false;
}

int32_t AllocTemp(ParseState& c, int32_t capacity) {
  FrameState& f = c.body.frame;
  TempAllocator& t = f.temps;
  // Each temporary takes capacity + 2 bytes below the locals. With localBytes 10 and tempTop 0,
  // capacity 32 gives tempTop 34 and offset -44.
  t.tempTop += capacity + 2;
  if (t.tempTop > t.tempMax) t.tempMax = t.tempTop;
  t.lastTemp = -(f.localBytes + t.tempTop);
  // A temporary beyond a word's reach would be addressed at a wrapped,
  // wrong offset. It is reported when the body ends, so that one that
  // folding takes back again costs nothing.
  if (-t.lastTemp > kMaxFrameData && !t.beyondFrame) {
    // Only the first such position is kept for the report.
    t.beyondFrame = true;
    t.beyondAt = frontend::TokenPosition(c);
  }
  return t.lastTemp;
}

void LoadTempAddress(ParseState& c, int32_t capacity, int opcode) {
  FrameState& f = c.body.frame;
  // The backup lets UndoTemp take this temporary back.
  f.tempBackup = f.temps;
  EmitOpcode(c, opcode);
  EmitWordChecked(c, AllocTemp(c, capacity));
  f.temps.tempInA = true;
}

void UndoTemp(ParseState& c) { c.body.frame.temps = c.body.frame.tempBackup; }

int32_t AllocLoopSlot(ParseState& c) {
  TempAllocator& t = c.body.frame.temps;
  int32_t start = c.code.length;
  // The address load is cut again: A holds what it held before.
  ScopedValue inA(t.tempInA);
  LoadTempAddress(c, 2);
  int32_t offset = t.lastTemp;
  // Raising the mark keeps the slot through each StatementStart until the caller lowers it again.
  t.tempMark = t.tempTop;
  SetCodeLength(c, start);
  return offset;
}

}  // namespace zk::codegen
