// The code buffer and the emit primitives every code-producing part uses:
// shortest forms of literals and variable accesses, the one-instruction
// look-back that peephole rewrites rest on, and the string temporaries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/messages.h"
#include "format/opcodes.h"

namespace zk {

struct Symbol;

// The one byte array of the compiled image: code, global data and every
// table placed inline. A global's address is its offset here.
struct CodeBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  int32_t capacity = 0;
  int32_t length = 0;
  // A procedure or another body has been started in this unit.
  bool bodyStarted = false;

  uint8_t& At(int32_t offset) { return bytes[static_cast<size_t>(offset)]; }
  void PatchWord(int32_t offset, int32_t value) {
    bytes[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
    bytes[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(value >> 8);
  }
  void PatchDword(int32_t offset, int32_t value) {
    PatchWord(offset, value & 0xffff);
    PatchWord(offset + 2, (value >> 16) & 0xffff);
  }
};

// String temporaries live in the frame below a procedure's locals.
struct TempAllocator {
  int32_t tempTop = 0;   // bytes in use in the current statement
  int32_t tempMax = 0;   // largest tempTop of the procedure
  int32_t tempMark = 0;  // bytes kept across statements (hidden loop slots)
  int32_t lastTemp = 0;  // frame offset of the latest temporary
  bool tempInA = false;  // A holds a fresh temporary that may be appended to
  // A temporary kept in the code lies beyond what a frame offset can reach:
  // where the first one was taken (a folded one is taken back with the rest).
  bool beyondFrame = false;
  Position beyondAt;
};

// The frame of the body being compiled and where its code lies. Made
// afresh when a body begins; the map lines of the records that follow a
// body read the last one.
struct FrameState {
  int32_t codeStart = 0;     // where the body's code begins
  int32_t codeLength = 0;    // its length once it ended (compacted)
  int32_t paramBytes = 0;    // the parameters, above the frame link
  int32_t localBytes = 0;    // the locals, below it
  TempAllocator temps;       // the string temporaries, below the locals
  TempAllocator tempBackup;  // the allocator before the latest temporary
};

// The look-back gate of the body being compiled: the one record that says
// whether the instruction before the current offset may be looked at and
// rewritten. PreviousInstruction and EmitJump read it; only the emit and
// cut verbs below write it, so that no rewrite reaches an instruction that
// a jump depends on.
//   last            where the last instruction emitted begins; -1 after
//                   every cut, patch or move of code: nothing to look at
//   landing         a jump lands at this offset: the instruction that ends
//                   here keeps its length and effect (see Landing)
//   jumpsAsWritten  the value being computed is the result (an assignment,
//                   an iif arm, a return value): EmitJump neither folds the
//                   instruction before a jump into it nor threads the jumps
//                   landing on it
struct LookBack {
  int32_t last = -1;
  int32_t landing = -1;
  bool jumpsAsWritten = false;
};

namespace codegen {

struct ParseState;

// Whether a value fits an operand of one byte or one word.
inline bool FitsS8(int32_t v) { return v >= INT8_MIN && v <= INT8_MAX; }
inline bool FitsS16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }
inline bool FitsU8(int32_t v) { return v <= UINT8_MAX; }  // addresses are never negative

// Raw emission; "Macro too long" when the buffer is full.
void EmitByte(ParseState& c, int32_t b);
void EmitWord(ParseState& c, int32_t w);
void EmitWordChecked(ParseState& c, int32_t w);
void EmitDword(ParseState& c, int32_t d);
void EmitBytes(ParseState& c, int32_t n, const void* data);
void EmitOpcode(ParseState& c, int op);
void EmitExtOpcode(ParseState& c, int x);

// What a look-back at the last instruction owes the landing barrier
// (LookBack::landing).
enum class Landing {
  // The caller removes or replaces the instruction: refused when a jump
  // lands just behind it, whose path would then run different code.
  Respect,
  // The caller re-targets the jumps landing there itself (EmitJump).
  ThreadedByCaller,
  // The caller only looks, or emitted the instruction itself just now.
  Ignore,
};
// The one look-back, which every peephole rewrite goes through: the opcode
// of the last instruction (for an extended opcode, its prefix), or -1 when
// it must not be looked at.
int PreviousInstruction(ParseState& c, Landing landing);
// Where the last instruction begins, or -1 when it must not be looked at.
int32_t PreviousInstructionAt(const ParseState& c);
// Marks the current offset as a place where a jump lands (PatchToHere and
// MarkTarget do it for every jump target).
void MarkLanding(ParseState& c);

// The verbs that cut code: the last instruction (after PreviousInstruction
// returned it), everything from an offset on, or bytes from the middle of
// the code together with every position recorded behind them (the fixups
// of both tables, the debugger's line records). All of them forget the
// look-back.
void DropLastOpcode(ParseState& c);
void SetCodeLength(ParseState& c, int32_t n);
void RemoveCode(ParseState& c, int32_t at, int32_t count);
// Forgets the last opcode, so that no rewrite reaches behind this point.
void ForgetLastOpcode(ParseState& c);

// Literals and pushes.
void LoadLiteral(ParseState& c, int32_t v);
void PushAccumulator(ParseState& c);
// Pushes the value just pushed once more (PUSH0 and PUSH1 left A unset).
void PushAgain(ParseState& c);

// Variable access in their shortest encodings.
void LoadSlot(ParseState& c, int32_t offset, bool isGlobal);
void StoreSlot(ParseState& c, int32_t offset, bool isGlobal);
void LoadAddress(ParseState& c, const Symbol& s);
void LoadIntVar(ParseState& c, const Symbol& s);
void LoadCapacitySlot(ParseState& c, const Symbol& s);
void StoreIntVar(ParseState& c, const Symbol& s);
void StoreString(ParseState& c, int32_t capacity, int32_t valueType);
void StoreStringDyn(ParseState& c, int32_t valueType);
void AppendString(ParseState& c, int32_t valueType);
void StoreSubstring(ParseState& c, int32_t capacity);
void StoreSubstringDyn(ParseState& c);
void Substring(ParseState& c, int32_t capacity);

// A string literal: with LDSTR inside code bodies, bare data elsewhere.
void EmitStringLiteral(ParseState& c, int32_t n, const std::string& text);

// The most bytes a frame can hold on either side: its offsets are signed
// words.
constexpr int32_t kMaxFrameData = INT16_MAX;

// String temporaries.
void StatementStart(ParseState& c);
int32_t AllocTemp(ParseState& c, int32_t capacity);
// `opcode` (LDLOCADDR, or a push through a temporary) with the frame offset
// of a fresh temporary; UndoTemp takes the temporary back.
void LoadTempAddress(ParseState& c, int32_t capacity, int opcode = format::OP_LDLOCADDR);
void UndoTemp(ParseState& c);
// A hidden slot of a loop (its end, step or count), kept across the
// statements of the loop: returns its frame offset. The caller holds the
// temporaries' mark (TempAllocator::tempMark) for the loop's length, which
// gives the slots back when it ends.
int32_t AllocLoopSlot(ParseState& c);

}  // namespace codegen
}  // namespace zk
