// The instruction set of the editor's macro interpreter, defined once: the
// emitter, the disassembler and the test interpreter all read this table.
//
// Opcodes 0-143 are built-in command ids; 144-247 are the instructions below;
// 248-255 prefix a two-byte extended opcode X (prefix X / 256 + 247, then
// X mod 256), which calls built-in commands from 256 up and the compiler's
// own extended instructions.
#pragma once

#include <cstdint>
#include <span>

namespace zk::format {

// Operand layouts.
enum class OperandLayout : uint8_t {
  None,
  U8,      // unsigned byte
  S8,      // signed byte
  U16,     // unsigned word
  S16,     // signed word
  U32,     // dword
  Addr16,  // absolute code offset (calls, menus, external functions)
  Rel16,   // jump: signed word, relative to the operand's own offset
  Rel8,    // short jump: signed byte, relative to the operand's own offset
  S16U8,   // signed word frame offset, then a capacity byte
  Str,     // word length, then that many bytes (inline string literal)
  Skip,    // word length, then that many bytes of data to step over
};

// The bytes an operand of this layout takes; for Str and Skip the length
// word, which that many bytes follow.
constexpr int OperandBytes(OperandLayout layout) {
  switch (layout) {
    case OperandLayout::None: return 0;
    case OperandLayout::U8:
    case OperandLayout::S8:
    case OperandLayout::Rel8: return 1;
    case OperandLayout::U16:
    case OperandLayout::S16:
    case OperandLayout::Addr16:
    case OperandLayout::Rel16:
    case OperandLayout::Str:
    case OperandLayout::Skip: return 2;
    case OperandLayout::S16U8: return 3;
    case OperandLayout::U32: return 4;
  }
  return 0;
}

// Whether the length word of the operand counts bytes that follow it.
constexpr bool HasInlineBytes(OperandLayout layout) {
  return layout == OperandLayout::Str || layout == OperandLayout::Skip;
}

// Whether the instruction after this one is reached from it.
enum class Path : uint8_t {
  Goes,  // it is (a conditional jump may jump as well)
  Ends,  // it is not: a return, a halt, an unconditional jump
};

// A stack effect that depends on more than the instruction.
constexpr int kVaries = -1;

// Columns: code, mnemonic, operands, the jump's one-byte short form (NONE:
// not a jump the resolver shortens), the conditional jump's negation (NONE:
// not a conditional jump), the values it takes from the evaluation stack S
// and the values it puts there (kVaries: as many as the call's callee
// takes, the values pushed since EXTARGS, or LOOPBACK's count once it runs
// out), whether the next instruction is reached from it (Goes) or not
// (Ends), and what it does, as docs/instructions.md explains it. The
// accumulator A is not counted.
#define ZK_OPCODES(X)                                      \
  X(144, PUSH0,     None,   NONE, NONE, 0,       1, Goes, "push the integer 0") \
  X(145, PUSH1,     None,   NONE, NONE, 0,       1, Goes, "push the integer 1") \
  X(146, INITLSTR,  S16,    NONE, NONE, 0,       0, Goes, "make the local string at the frame offset empty") \
  X(147, CALLEXT,   Addr16, NONE, NONE, kVaries, 0, Goes, "call the function of a dll or binary block at the offset; its arguments follow EXTARGS") \
  X(149, PARMS,     U16,    NONE, NONE, 0,       0, Goes, "procedure entry: the bytes of its parameters (only when it has any)") \
  X(150, FRAME,     U16,    NONE, NONE, 0,       0, Goes, "procedure entry: the bytes of its local data and temporary strings") \
  X(151, RET,       None,   NONE, NONE, 0,       0, Ends, "return from the procedure; a result is in A") \
  X(152, HALT,      None,   NONE, NONE, 0,       0, Ends, "end the macro (the halt statement)") \
  X(153, CALL,      Addr16, NONE, NONE, kVaries, 0, Goes, "call the procedure at the code offset") \
  X(155, EXTARGS,   None,   NONE, NONE, 0,       0, Goes, "begin the arguments of a CALLEXT") \
  X(156, POP,       None,   NONE, NONE, 1,       0, Goes, "A = a value popped from S (one saved with PUSH)") \
  X(157, PUSH,      None,   NONE, NONE, 0,       1, Goes, "push A onto S") \
  X(158, PUSHBYTE,  None,   NONE, NONE, 0,       1, Goes, "push A as a byte argument") \
  X(159, PUSHINT,   None,   NONE, NONE, 0,       1, Goes, "push A as a 16-bit argument") \
  X(160, PUSHLONG,  None,   NONE, NONE, 0,       1, Goes, "push A as a 32-bit argument (also an address)") \
  X(161, PUSHSTR,   None,   NONE, NONE, 0,       1, Goes, "push the string A as a string argument") \
  X(162, PUSHTMPSTR, S16U8,  NONE, NONE, 0,       1, Goes, "pass the string A through a new temporary string (frame offset, capacity)") \
  X(163, PUSHCSTR,  S16U8,  NONE, NONE, 0,       1, Goes, "pass the string A as NUL-terminated text through a new temporary (frame offset, capacity)") \
  X(164, LDLIT0,    None,   NONE, NONE, 0,       0, Goes, "A = 0") \
  X(165, LDLIT1,    None,   NONE, NONE, 0,       0, Goes, "A = 1") \
  X(166, LDLITBYTE, S8,     NONE, NONE, 0,       0, Goes, "A = the number (-128 to 127)") \
  X(167, LDLITINT,  S16,    NONE, NONE, 0,       0, Goes, "A = the number (-32768 to 32767); also the code offset of a menu, procedure or definition passed to a command") \
  X(168, LDLITLONG, U32,    NONE, NONE, 0,       0, Goes, "A = the 32-bit number") \
  X(169, LDLOCW,    S16,    NONE, NONE, 0,       0, Goes, "A = the local integer at the frame offset") \
  X(170, LDLOCADDR, S16,    NONE, NONE, 0,       0, Goes, "A = the address of the local variable or temporary at the frame offset") \
  X(171, LDLOC,     S8,     NONE, NONE, 0,       0, Goes, "A = the local integer at the frame offset (-128 to 127)") \
  X(172, LDGLOBW,   U16,    NONE, NONE, 0,       0, Goes, "A = the global integer at the address") \
  X(173, LDGLOB,    U8,     NONE, NONE, 0,       0, Goes, "A = the global integer at the address (0 to 255)") \
  X(174, LDGLOBADDR, U16,    NONE, NONE, 0,       0, Goes, "A = the address of the global variable") \
  X(175, LDBYTEIND, None,   NONE, NONE, 0,       0, Goes, "A = the byte at address A") \
  X(176, STRLEN,    None,   NONE, NONE, 0,       0, Goes, "A = the length of the string A") \
  X(178, LDIND,     None,   NONE, NONE, 0,       0, Goes, "A = the integer at address A") \
  X(179, STLOCW,    S16,    NONE, NONE, 0,       0, Goes, "the local integer at the frame offset = A") \
  X(180, STLOC,     S8,     NONE, NONE, 0,       0, Goes, "the local integer at the frame offset (-128 to 127) = A") \
  X(181, STGLOBW,   U16,    NONE, NONE, 0,       0, Goes, "the global integer at the address = A") \
  X(182, STGLOB,    U8,     NONE, NONE, 0,       0, Goes, "the global integer at the address (0 to 255) = A") \
  X(185, STIND,     None,   NONE, NONE, 1,       0, Goes, "pop an address from S; the integer there = A") \
  X(186, LDSTR,     Str,    NONE, NONE, 0,       0, Goes, "A = the string written inline after the instruction") \
  X(188, STSTR,     U8,     NONE, NONE, 1,       0, Goes, "pop a string address from S; copy the string A into it, cut to the capacity; A = that address") \
  X(189, STSTRN,    None,   NONE, NONE, 2,       0, Goes, "as STSTR, with the capacity in A and the string on S (var string parameters)") \
  X(190, CATSTR,    U8,     NONE, NONE, 1,       0, Goes, "pop a string address from S; append the string A to it; A = that address") \
  X(191, STCHR,     U8,     NONE, NONE, 1,       0, Goes, "as STSTR with the character A: the string becomes that one character") \
  X(192, STCHRN,    None,   NONE, NONE, 2,       0, Goes, "as STSTRN with a character") \
  X(193, CATCHR,    U8,     NONE, NONE, 1,       0, Goes, "as CATSTR with the character A") \
  X(194, SUBSTRING, U8,     NONE, NONE, 3,       0, Goes, "take the part of a string that S holds (string, start, count) into the temporary A (capacity)") \
  X(196, STSUB,     U8,     NONE, NONE, 3,       0, Goes, "assign A to a character or a part of a string variable (capacity)") \
  X(197, STSUBN,    None,   NONE, NONE, 4,       0, Goes, "as STSUB for a var string parameter, the capacity in A") \
  X(198, GETVARINT, U8,     NONE, NONE, 0,       0, Goes, "A = the integer editor setting with this number") \
  X(199, GETVARSTR, U8,     NONE, NONE, 0,       0, Goes, "A = the string editor setting with this number") \
  X(200, SETVARINT, U8,     NONE, NONE, 0,       0, Goes, "the integer editor setting with this number = A") \
  X(201, SETVARSTR, U8,     NONE, NONE, 0,       0, Goes, "the string editor setting with this number = A") \
  X(202, TOGGLEVAR, U8,     NONE, NONE, 0,       0, Goes, "switch the flag editor setting with this number") \
  X(203, DUP,       None,   NONE, NONE, 1,       2, Goes, "push a copy of the top of S") \
  X(204, LOOPBACK,  Rel8,   NONE, NONE, kVaries, 0, Goes, "repeat count of a built-in command: count down the count on S, jump back while it is not 0") \
  X(205, SWAP,      None,   NONE, NONE, 1,       1, Goes, "exchange A and the top of S") \
  X(206, JMP,       Rel16,  JMPS, NONE, 0,       0, Ends, "jump") \
  X(207, JT,        Rel16,  JTS,  JF,   0,       0, Goes, "jump when A is not 0") \
  X(208, JF,        Rel16,  JFS,  JT,   0,       0, Goes, "jump when A is 0") \
  X(209, JMPS,      Rel8,   JMPS, NONE, 0,       0, Ends, "jump (short form)") \
  X(210, JTS,       Rel8,   JTS,  JFS,  0,       0, Goes, "jump when A is not 0 (short form)") \
  X(211, JFS,       Rel8,   JFS,  JTS,  0,       0, Goes, "jump when A is 0 (short form)") \
  X(212, MIN,       None,   NONE, NONE, 1,       0, Goes, "A = the smaller of a value popped from S and A") \
  X(213, MAX,       None,   NONE, NONE, 1,       0, Goes, "A = the larger of a value popped from S and A") \
  X(214, INC,       None,   NONE, NONE, 0,       0, Goes, "A = A + 1") \
  X(215, DEC,       None,   NONE, NONE, 0,       0, Goes, "A = A - 1") \
  X(216, TOBOOL,    None,   NONE, NONE, 0,       0, Goes, "A = 1 when A is not 0, else 0") \
  X(217, ABS,       None,   NONE, NONE, 0,       0, Goes, "A = the absolute value of A") \
  X(218, BITNOT,    None,   NONE, NONE, 0,       0, Goes, "A = the bitwise complement of A") \
  X(219, NOT,       None,   NONE, NONE, 0,       0, Goes, "A = 1 when A is 0, else 0") \
  X(220, NEG,       None,   NONE, NONE, 0,       0, Goes, "A = -A") \
  X(221, MUL,       None,   NONE, NONE, 1,       0, Goes, "A = popped * A") \
  X(222, MOD,       None,   NONE, NONE, 1,       0, Goes, "A = popped mod A") \
  X(223, DIV,       None,   NONE, NONE, 1,       0, Goes, "A = popped / A") \
  X(224, ADD,       None,   NONE, NONE, 1,       0, Goes, "A = popped + A") \
  X(225, SUB,       None,   NONE, NONE, 1,       0, Goes, "A = popped - A") \
  X(226, BITAND,    None,   NONE, NONE, 1,       0, Goes, "A = popped and A, bit by bit") \
  X(227, BITXOR,    None,   NONE, NONE, 1,       0, Goes, "A = popped xor A, bit by bit") \
  X(228, BITOR,     None,   NONE, NONE, 1,       0, Goes, "A = popped or A, bit by bit") \
  X(229, SHL,       None,   NONE, NONE, 1,       0, Goes, "A = popped shifted left by A bits") \
  X(230, SHR,       None,   NONE, NONE, 1,       0, Goes, "A = popped shifted right by A bits") \
  X(231, INDEX,     U16,    NONE, NONE, 1,       0, Goes, "pop an integer array's address; A = the address of its element A (array bound)") \
  X(232, INDEXSTR,  U16,    NONE, NONE, 1,       0, Goes, "pop a string's address; A = the address of its character A (capacity)") \
  X(233, LT,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped < A, else 0") \
  X(234, GT,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped > A, else 0") \
  X(235, GE,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped >= A, else 0") \
  X(236, LE,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped <= A, else 0") \
  X(237, SLT,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string sorts before the string A, else 0") \
  X(238, SGT,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string sorts after the string A, else 0") \
  X(239, SLE,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string sorts before the string A or equals it, else 0") \
  X(240, SGE,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string sorts after the string A or equals it, else 0") \
  X(241, EQ,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped = A, else 0") \
  X(242, NE,        None,   NONE, NONE, 1,       0, Goes, "A = 1 when popped differs from A, else 0") \
  X(243, SEQ,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string equals the string A, else 0") \
  X(244, SNE,       None,   NONE, NONE, 1,       0, Goes, "A = 1 when the popped string differs from the string A, else 0") \
  X(245, SKIP,      Skip,   NONE, NONE, 0,       0, Goes, "go on after the data that follows (key tables and other data inside the code)") \
  X(246, MENU,      Addr16, NONE, NONE, 0,       0, Goes, "run the menu at the code offset; A = its result") \
  X(247, MENUARG,   Addr16, NONE, NONE, 0,       0, Goes, "run the menu at the code offset with the string A") \
  X(768, CFGQINT,   None,   NONE, NONE, 1,       0, Goes, "A = the integer setting whose number is popped (QueryInt)") \
  X(769, CFGQSTR,   None,   NONE, NONE, 1,       0, Goes, "A = the string setting whose number is popped (QueryStr)") \
  X(770, CFGSETINT, None,   NONE, NONE, 1,       0, Goes, "the integer setting whose number is popped = A (SetInt)") \
  X(771, CFGSETSTR, None,   NONE, NONE, 1,       0, Goes, "the string setting whose number is popped = A (SetStr)") \
  X(772, CFGTOGINT, None,   NONE, NONE, 1,       0, Goes, "switch the flag setting whose number is popped (ToggleInt)") \
  X(787, FMTSTR,    None,   NONE, NONE, 1,       0, Goes, "format list: A = the string popped, padded to the width A") \
  X(788, FMTINT,    None,   NONE, NONE, 1,       0, Goes, "format list: A = the integer popped, written in the width A") \
  X(799, FMTFIELD4, None,   NONE, NONE, 0,       0, Goes, "format list: the base of the next number is A") \
  X(800, FMTFIELD3, None,   NONE, NONE, 0,       0, Goes, "format list: the fill character of the next item is A")

enum Opcode : int {
  OP_NONE = -1,  // no instruction (the table's NONE)
#define ZK_OPCODE_ENUM(code, name, layout, shortForm, negation, pops, pushes, path, meaning) \
  OP_##name = code,
  ZK_OPCODES(ZK_OPCODE_ENUM)
#undef ZK_OPCODE_ENUM
};

// Opcodes 0 to 143 call the built-in command with that id.
constexpr int kFirstOwnOpcode = OP_PUSH0;  // 144: the compiler's own instructions
// An extended opcode X (from 256 up) is two bytes: the prefix X / 256 +
// kExtPrefixBase (248 to 255), then X mod 256.
constexpr int kFirstExtended = 256;
constexpr int kExtPrefixBase = 247;
constexpr int kFirstPrefix = kExtPrefixBase + 1;

struct OpcodeInfo {
  int code;
  const char* mnemonic;
  OperandLayout layout;
  int pops;    // values taken from S, or kVaries
  int pushes;  // values put on S, or kVaries
  Path path;
  const char* meaning;  // what it does, in a few words
};

// The compiler's own instruction with this code, or nullptr.
const OpcodeInfo* FindOpcode(int code);
// Every row of the table, in its order.
std::span<const OpcodeInfo> AllOpcodes();

// The one-byte form of a jump (a short jump is its own short form), or
// OP_NONE for an instruction that is no jump.
constexpr int ShortForm(int op) {
  switch (op) {
#define ZK_OPCODE_SHORT(code, name, layout, shortForm, negation, pops, pushes, path, meaning) \
  case code: return OP_##shortForm;
    ZK_OPCODES(ZK_OPCODE_SHORT)
#undef ZK_OPCODE_SHORT
  }
  return OP_NONE;
}

// The conditional jump that jumps when this one does not, or OP_NONE.
constexpr int Negation(int op) {
  switch (op) {
#define ZK_OPCODE_NEGATION(code, name, layout, shortForm, negation, pops, pushes, path, meaning) \
  case code: return OP_##negation;
    ZK_OPCODES(ZK_OPCODE_NEGATION)
#undef ZK_OPCODE_NEGATION
  }
  return OP_NONE;
}

constexpr bool IsJump(int op) { return ShortForm(op) != OP_NONE; }
constexpr bool IsShortJump(int op) { return IsJump(op) && ShortForm(op) == op; }
constexpr bool IsConditionalJump(int op) { return Negation(op) != OP_NONE; }

}  // namespace zk::format
