// The instruction set of the editor's macro interpreter, defined once: the
// emitter, the disassembler and the tests all read this table.
//
// Opcodes 0-143 are built-in command ids; 144-247 are the instructions below;
// 248-255 prefix a two-byte extended opcode X (prefix X / 256 + 247, then
// X mod 256), which calls built-in commands from 256 up and the compiler's
// own extended instructions.
#pragma once

#include <cstdint>

namespace zk::codegen {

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

//  code  mnemonic    operands
#define ZK_OPCODES(X)          \
  X(144, PUSH0, None)          \
  X(145, PUSH1, None)          \
  X(146, INITLSTR, S16)        \
  X(147, CALLEXT, Addr16)      \
  X(149, PARMS, U16)           \
  X(150, FRAME, U16)           \
  X(151, RET, None)            \
  X(152, HALT, None)           \
  X(153, CALL, Addr16)         \
  X(155, EXTARGS, None)        \
  X(156, POP, None)            \
  X(157, PUSH, None)           \
  X(158, PUSHBYTE, None)       \
  X(159, PUSHINT, None)        \
  X(160, PUSHLONG, None)       \
  X(161, PUSHSTR, None)        \
  X(162, PUSHTMPSTR, S16U8)    \
  X(163, PUSHCSTR, S16U8)      \
  X(164, LDLIT0, None)         \
  X(165, LDLIT1, None)         \
  X(166, LDLITBYTE, S8)        \
  X(167, LDLITINT, S16)        \
  X(168, LDLITLONG, U32)       \
  X(169, LDLOCW, S16)          \
  X(170, LDLOCADDR, S16)       \
  X(171, LDLOC, S8)            \
  X(172, LDGLOBW, U16)         \
  X(173, LDGLOB, U8)           \
  X(174, LDGLOBADDR, U16)      \
  X(175, LDBYTEIND, None)      \
  X(176, STRLEN, None)         \
  X(178, LDIND, None)          \
  X(179, STLOCW, S16)          \
  X(180, STLOC, S8)            \
  X(181, STGLOBW, U16)         \
  X(182, STGLOB, U8)           \
  X(185, STIND, None)          \
  X(186, LDSTR, Str)           \
  X(188, STSTR, U8)            \
  X(189, STSTRN, None)         \
  X(190, CATSTR, U8)           \
  X(191, STCHR, U8)            \
  X(192, STCHRN, None)         \
  X(193, CATCHR, U8)           \
  X(194, SUBSTRING, U8)        \
  X(196, STSUB, U8)            \
  X(197, STSUBN, None)         \
  X(198, GETVARINT, U8)        \
  X(199, GETVARSTR, U8)        \
  X(200, SETVARINT, U8)        \
  X(201, SETVARSTR, U8)        \
  X(202, TOGGLEVAR, U8)        \
  X(203, DUP, None)            \
  X(204, LOOPBACK, Rel8)       \
  X(205, SWAP, None)           \
  X(206, JMP, Rel16)           \
  X(207, JT, Rel16)            \
  X(208, JF, Rel16)            \
  X(209, JMPS, Rel8)           \
  X(210, JTS, Rel8)            \
  X(211, JFS, Rel8)            \
  X(212, MIN, None)            \
  X(213, MAX, None)            \
  X(214, INC, None)            \
  X(215, DEC, None)            \
  X(216, TOBOOL, None)         \
  X(217, ABS, None)            \
  X(218, BITNOT, None)         \
  X(219, NOT, None)            \
  X(220, NEG, None)            \
  X(221, MUL, None)            \
  X(222, MOD, None)            \
  X(223, DIV, None)            \
  X(224, ADD, None)            \
  X(225, SUB, None)            \
  X(226, BITAND, None)         \
  X(227, BITXOR, None)         \
  X(228, BITOR, None)          \
  X(229, SHL, None)            \
  X(230, SHR, None)            \
  X(231, INDEX, U16)           \
  X(232, INDEXSTR, U16)        \
  X(233, LT, None)             \
  X(234, GT, None)             \
  X(235, GE, None)             \
  X(236, LE, None)             \
  X(237, SLT, None)            \
  X(238, SGT, None)            \
  X(239, SLE, None)            \
  X(240, SGE, None)            \
  X(241, EQ, None)             \
  X(242, NE, None)             \
  X(243, SEQ, None)            \
  X(244, SNE, None)            \
  X(245, SKIP, Skip)           \
  X(246, MENU, Addr16)         \
  X(247, MENUARG, Addr16)      \
  X(768, CFGQINT, None)        \
  X(769, CFGQSTR, None)        \
  X(770, CFGSETINT, None)      \
  X(771, CFGSETSTR, None)      \
  X(772, CFGTOGINT, None)      \
  X(787, FMTSTR, None)         \
  X(788, FMTINT, None)         \
  X(799, FMTFIELD4, None)      \
  X(800, FMTFIELD3, None)

enum Opcode : int {
#define ZK_OPCODE_ENUM(code, name, layout) OP_##name = code,
  ZK_OPCODES(ZK_OPCODE_ENUM)
#undef ZK_OPCODE_ENUM
};

// Used as the kind of a fixup that patches an absolute address; never emitted.
constexpr int kAbsoluteFixup = 148;
constexpr int kFirstPrefix = 248;

struct OpcodeInfo {
  int code;
  const char* mnemonic;
  OperandLayout layout;
};

// The compiler's own instruction with this code, or nullptr.
const OpcodeInfo* FindOpcode(int code);

}  // namespace zk::codegen
