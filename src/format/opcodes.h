// The instruction set of the editor's macro interpreter, defined once: the
// emitter, the disassembler and the test interpreter all read this table.
//
// Opcodes 0-143 are built-in command ids; 144-247 are the instructions below;
// 248-255 prefix a two-byte extended opcode X (prefix X / 256 + 247, then
// X mod 256), which calls built-in commands from 256 up and the compiler's
// own extended instructions.
#pragma once

#include <cstdint>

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

// Columns: code, mnemonic, operands, the jump's one-byte short form (NONE:
// not a jump the resolver shortens), the conditional jump's negation (NONE:
// not a conditional jump).
#define ZK_OPCODES(X)                             \
  X(144, PUSH0,      None,   NONE, NONE)          \
  X(145, PUSH1,      None,   NONE, NONE)          \
  X(146, INITLSTR,   S16,    NONE, NONE)          \
  X(147, CALLEXT,    Addr16, NONE, NONE)          \
  X(149, PARMS,      U16,    NONE, NONE)          \
  X(150, FRAME,      U16,    NONE, NONE)          \
  X(151, RET,        None,   NONE, NONE)          \
  X(152, HALT,       None,   NONE, NONE)          \
  X(153, CALL,       Addr16, NONE, NONE)          \
  X(155, EXTARGS,    None,   NONE, NONE)          \
  X(156, POP,        None,   NONE, NONE)          \
  X(157, PUSH,       None,   NONE, NONE)          \
  X(158, PUSHBYTE,   None,   NONE, NONE)          \
  X(159, PUSHINT,    None,   NONE, NONE)          \
  X(160, PUSHLONG,   None,   NONE, NONE)          \
  X(161, PUSHSTR,    None,   NONE, NONE)          \
  X(162, PUSHTMPSTR, S16U8,  NONE, NONE)          \
  X(163, PUSHCSTR,   S16U8,  NONE, NONE)          \
  X(164, LDLIT0,     None,   NONE, NONE)          \
  X(165, LDLIT1,     None,   NONE, NONE)          \
  X(166, LDLITBYTE,  S8,     NONE, NONE)          \
  X(167, LDLITINT,   S16,    NONE, NONE)          \
  X(168, LDLITLONG,  U32,    NONE, NONE)          \
  X(169, LDLOCW,     S16,    NONE, NONE)          \
  X(170, LDLOCADDR,  S16,    NONE, NONE)          \
  X(171, LDLOC,      S8,     NONE, NONE)          \
  X(172, LDGLOBW,    U16,    NONE, NONE)          \
  X(173, LDGLOB,     U8,     NONE, NONE)          \
  X(174, LDGLOBADDR, U16,    NONE, NONE)          \
  X(175, LDBYTEIND,  None,   NONE, NONE)          \
  X(176, STRLEN,     None,   NONE, NONE)          \
  X(178, LDIND,      None,   NONE, NONE)          \
  X(179, STLOCW,     S16,    NONE, NONE)          \
  X(180, STLOC,      S8,     NONE, NONE)          \
  X(181, STGLOBW,    U16,    NONE, NONE)          \
  X(182, STGLOB,     U8,     NONE, NONE)          \
  X(185, STIND,      None,   NONE, NONE)          \
  X(186, LDSTR,      Str,    NONE, NONE)          \
  X(188, STSTR,      U8,     NONE, NONE)          \
  X(189, STSTRN,     None,   NONE, NONE)          \
  X(190, CATSTR,     U8,     NONE, NONE)          \
  X(191, STCHR,      U8,     NONE, NONE)          \
  X(192, STCHRN,     None,   NONE, NONE)          \
  X(193, CATCHR,     U8,     NONE, NONE)          \
  X(194, SUBSTRING,  U8,     NONE, NONE)          \
  X(196, STSUB,      U8,     NONE, NONE)          \
  X(197, STSUBN,     None,   NONE, NONE)          \
  X(198, GETVARINT,  U8,     NONE, NONE)          \
  X(199, GETVARSTR,  U8,     NONE, NONE)          \
  X(200, SETVARINT,  U8,     NONE, NONE)          \
  X(201, SETVARSTR,  U8,     NONE, NONE)          \
  X(202, TOGGLEVAR,  U8,     NONE, NONE)          \
  X(203, DUP,        None,   NONE, NONE)          \
  X(204, LOOPBACK,   Rel8,   NONE, NONE)          \
  X(205, SWAP,       None,   NONE, NONE)          \
  X(206, JMP,        Rel16,  JMPS, NONE)          \
  X(207, JT,         Rel16,  JTS,  JF)            \
  X(208, JF,         Rel16,  JFS,  JT)            \
  X(209, JMPS,       Rel8,   JMPS, NONE)          \
  X(210, JTS,        Rel8,   JTS,  JFS)           \
  X(211, JFS,        Rel8,   JFS,  JTS)           \
  X(212, MIN,        None,   NONE, NONE)          \
  X(213, MAX,        None,   NONE, NONE)          \
  X(214, INC,        None,   NONE, NONE)          \
  X(215, DEC,        None,   NONE, NONE)          \
  X(216, TOBOOL,     None,   NONE, NONE)          \
  X(217, ABS,        None,   NONE, NONE)          \
  X(218, BITNOT,     None,   NONE, NONE)          \
  X(219, NOT,        None,   NONE, NONE)          \
  X(220, NEG,        None,   NONE, NONE)          \
  X(221, MUL,        None,   NONE, NONE)          \
  X(222, MOD,        None,   NONE, NONE)          \
  X(223, DIV,        None,   NONE, NONE)          \
  X(224, ADD,        None,   NONE, NONE)          \
  X(225, SUB,        None,   NONE, NONE)          \
  X(226, BITAND,     None,   NONE, NONE)          \
  X(227, BITXOR,     None,   NONE, NONE)          \
  X(228, BITOR,      None,   NONE, NONE)          \
  X(229, SHL,        None,   NONE, NONE)          \
  X(230, SHR,        None,   NONE, NONE)          \
  X(231, INDEX,      U16,    NONE, NONE)          \
  X(232, INDEXSTR,   U16,    NONE, NONE)          \
  X(233, LT,         None,   NONE, NONE)          \
  X(234, GT,         None,   NONE, NONE)          \
  X(235, GE,         None,   NONE, NONE)          \
  X(236, LE,         None,   NONE, NONE)          \
  X(237, SLT,        None,   NONE, NONE)          \
  X(238, SGT,        None,   NONE, NONE)          \
  X(239, SLE,        None,   NONE, NONE)          \
  X(240, SGE,        None,   NONE, NONE)          \
  X(241, EQ,         None,   NONE, NONE)          \
  X(242, NE,         None,   NONE, NONE)          \
  X(243, SEQ,        None,   NONE, NONE)          \
  X(244, SNE,        None,   NONE, NONE)          \
  X(245, SKIP,       Skip,   NONE, NONE)          \
  X(246, MENU,       Addr16, NONE, NONE)          \
  X(247, MENUARG,    Addr16, NONE, NONE)          \
  X(768, CFGQINT,    None,   NONE, NONE)          \
  X(769, CFGQSTR,    None,   NONE, NONE)          \
  X(770, CFGSETINT,  None,   NONE, NONE)          \
  X(771, CFGSETSTR,  None,   NONE, NONE)          \
  X(772, CFGTOGINT,  None,   NONE, NONE)          \
  X(787, FMTSTR,     None,   NONE, NONE)          \
  X(788, FMTINT,     None,   NONE, NONE)          \
  X(799, FMTFIELD4,  None,   NONE, NONE)          \
  X(800, FMTFIELD3,  None,   NONE, NONE)

enum Opcode : int {
  OP_NONE = -1,  // no instruction (the table's NONE)
#define ZK_OPCODE_ENUM(code, name, layout, shortForm, negation) OP_##name = code,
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
};

// The compiler's own instruction with this code, or nullptr.
const OpcodeInfo* FindOpcode(int code);

// The one-byte form of a jump (a short jump is its own short form), or
// OP_NONE for an instruction that is no jump.
constexpr int ShortForm(int op) {
  switch (op) {
#define ZK_OPCODE_SHORT(code, name, layout, shortForm, negation) \
  case code: return OP_##shortForm;
    ZK_OPCODES(ZK_OPCODE_SHORT)
#undef ZK_OPCODE_SHORT
  }
  return OP_NONE;
}

// The conditional jump that jumps when this one does not, or OP_NONE.
constexpr int Negation(int op) {
  switch (op) {
#define ZK_OPCODE_NEGATION(code, name, layout, shortForm, negation) \
  case code: return OP_##negation;
    ZK_OPCODES(ZK_OPCODE_NEGATION)
#undef ZK_OPCODE_NEGATION
  }
  return OP_NONE;
}

constexpr bool IsJump(int op) { return ShortForm(op) != OP_NONE; }
constexpr bool IsShortJump(int op) { return IsJump(op) && ShortForm(op) == op; }

}  // namespace zk::format
