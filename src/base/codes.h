// Codes shared by the whole compiler: symbol kinds, type codes, modifier
// bits and symbol flags. Their numeric values are part of the interfaces
// (parameter descriptors, debugger records, the built-in table).
#pragma once

#include <cstdint>

namespace zk {

// Symbol kinds.
enum SymbolKind : int32_t {
  SK_NONE = 0,
  SK_LABEL = 1,
  SK_PROC = 2,
  SK_KEYDEF = 5,
  SK_CMDMAP = 6,
  SK_MENU = 7,
  SK_HELPDEF = 8,
  SK_DATADEF = 9,
  SK_DATA = 10,
};

// Type codes: the low byte is the data type; the integer family has bit
// 0x10, the string family bit 0x20.
constexpr int32_t TY_NONE = 0;
constexpr int32_t TY_FLAG = 0x11;
constexpr int32_t TY_INTEGER = 0x12;
constexpr int32_t TY_CHAR = 0x24;
constexpr int32_t TY_STRING = 0x28;
constexpr int32_t TY_REGISTER = 0x100;
constexpr int32_t TY_INT_FAMILY = 0x10;
constexpr int32_t TY_STR_FAMILY = 0x20;

// Modifier bits above the data type.
constexpr int32_t TYM_ARRAY = 0x200;
constexpr int32_t TYM_INDIRECT = 0x400;  // the slot holds the value's address
constexpr int32_t TYM_VAR = 0x800;       // var parameter

// Symbol flags.
constexpr uint32_t SF_CONST = 0x1;
constexpr uint32_t SF_USED = 0x2;
constexpr uint32_t SF_INIT = 0x4;
constexpr uint32_t SF_DEFINED = 0x8;
constexpr uint32_t SF_ASSIGNED = 0x10;
constexpr uint32_t SF_PROTECTED = 0x20;
constexpr uint32_t SF_PUBLIC = 0x40;
constexpr uint32_t SF_EXTERNAL = 0x80;
constexpr uint32_t SF_NOT_PASCAL = 0x100;

// Passing codes: how an argument's value in A becomes an argument. Built-in
// signatures and user procedures share them; bit 15 marks an argument that
// may be left empty, bit 14 one passed through a temporary whose capacity is
// the low byte.
enum PassingCode : int32_t {
  PASS_A = 1,           // the command takes the value from A
  PASS_BYTE = 2,
  PASS_WORD = 3,
  PASS_LONG = 4,
  PASS_STRVAL = 5,
  PASS_CSTRVAL = 6,
  PASS_INT = 7,         // plain push (user procedures: integer)
  PASS_PUSH = 8,        // plain push
  PASS_ANYVAR = 10,
  PASS_STRPTR = 11,
  PASS_STRREF = 12,
  PASS_STRPTRREF = 13,
  PASS_INT_REF = 14,
  PASS_STR = 15,
  PASS_STR_REF = 16,    // the address and the capacity ("strpair")
  PASS_TEMP = 0x4000,
  PASS_EMPTY_OK = 0x8000,
};

}  // namespace zk
