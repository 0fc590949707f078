// Codes shared by the whole compiler: symbol kinds, type codes, modifier
// bits, symbol flags, argument kinds and passing codes. Their numeric values
// are part of the interfaces (parameter descriptors, debugger records, the
// built-in table).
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
constexpr int32_t TY_FAMILY_MASK = TY_INT_FAMILY | TY_STR_FAMILY;
// A type without its modifier bits: the family and the type's number.
constexpr int32_t TY_BASE_MASK = 0x3f;

// Modifier bits above the data type.
constexpr int32_t TYM_ARRAY = 0x200;
constexpr int32_t TYM_INDIRECT = 0x400;  // the slot holds the value's address
constexpr int32_t TYM_VAR = 0x800;       // var parameter

// The type words of var parameters: the slot holds the variable's address.
constexpr int32_t TY_VAR_INTEGER = TYM_VAR | TYM_INDIRECT | TY_INTEGER;  // 0x0c12
constexpr int32_t TY_VAR_STRING = TYM_VAR | TYM_INDIRECT | TY_STRING;    // 0x0c28
// A string parameter passed by value: the slot holds the string's address.
constexpr int32_t TY_STRING_PARAM = TYM_INDIRECT | TY_STRING;            // 0x0428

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
// Flag sets.
constexpr uint32_t SF_SET = SF_INIT | SF_DEFINED | SF_ASSIGNED;     // 0x1c: holds its value
constexpr uint32_t SF_MEMBER = SF_USED | SF_SET;                    // 0x1e: register member
constexpr uint32_t SF_CONSTANT = SF_CONST | SF_MEMBER;              // 0x1f: named constant
constexpr uint32_t SF_IMPORTED = SF_EXTERNAL | SF_USED | SF_DEFINED | SF_ASSIGNED;  // 0x9a

// Argument kinds of built-in signatures, and the type words of procedure
// parameters: a type code with its modifier bits, or a kind of named code
// object in the top nibble. A parameter of a named-object kind carries
// TYM_INDIRECT as well (its slot holds the object's offset).
constexpr int32_t TY_PROC_FAMILY = 0x40;  // procedure arguments (ARG_PROC)
constexpr int32_t ARG_INT = TY_INTEGER;
constexpr int32_t ARG_CHR = TY_CHAR;
constexpr int32_t ARG_STR = TY_STRING;
constexpr int32_t ARG_CSTR = TY_STRING_PARAM;
constexpr int32_t ARG_PROC = TY_PROC_FAMILY | 0x02;  // 0x0042
constexpr int32_t ARG_REG = TY_REGISTER;
constexpr int32_t ARG_VAR = TYM_VAR;  // an integer or string variable
constexpr int32_t ARG_VARINT = TY_VAR_INTEGER;
constexpr int32_t ARG_VARSTR = TY_VAR_STRING;
constexpr int32_t ARG_KEYDEF = 0x3000;
constexpr int32_t ARG_CMDMAP = 0x4000;
constexpr int32_t ARG_MENU = 0x5000;
constexpr int32_t ARG_MENUINT = ARG_MENU | TY_VAR_INTEGER;  // 0x5c12: a menu or an integer
constexpr int32_t ARG_DATADEF = 0x6000;
constexpr int32_t ARG_HELPDEF = 0x7000;
constexpr int32_t ARG_KEYDEF_PARAM = ARG_KEYDEF | TYM_INDIRECT;    // 0x3400
constexpr int32_t ARG_CMDMAP_PARAM = ARG_CMDMAP | TYM_INDIRECT;    // 0x4400
constexpr int32_t ARG_DATADEF_PARAM = ARG_DATADEF | TYM_INDIRECT;  // 0x6400
constexpr int32_t ARG_HELPDEF_PARAM = ARG_HELPDEF | TYM_INDIRECT;  // 0x7400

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
constexpr int32_t PASS_TEMP_CAPACITY = 0xff;  // the capacity of a PASS_TEMP code

// The compiler's internal version: in the banner, the compiled macro file's
// header and the predefined symbol INTERNAL_VERSION.
constexpr uint16_t kInternalVersion = 12425;

// Sizes of the machine's values.
constexpr int32_t kIntSize = 4;      // bytes of an integer, and of a frame slot
constexpr int32_t kIntBits = 32;
constexpr int32_t kStringMax = 255;  // characters a string holds at most
constexpr int32_t kCharMax = 255;    // the largest character code

}  // namespace zk
