// The editor's built-in commands: one row per command, sorted by name
// without regard to case (checked when zk32 is built, as is the hash index
// through which the parsers find names). The parsers compile calls by the
// rows, the disassembler names the commands of the code by them and zkdoc
// documents them.
#pragma once

#include <cstdint>

namespace zk::format {

// Low five bits of BuiltinEntry::kind.
enum BuiltinKind : uint8_t {
  BK_PLAIN = 0,      // plain command
  BK_HAS_PLUS = 1,   // the next row ("Name+") takes the arguments
  BK_QUERY = 2,      // Query(editor variable)
  BK_TOGGLE = 3,     // Toggle(editor variable)
  BK_SET = 4,        // Set(editor variable, value)
  BK_QUERYINT = 5,   // QueryInt(index)
  BK_QUERYSTR = 6,   // QueryStr(index)
  BK_SETINT = 7,     // SetInt(index, value)
  BK_SETSTR = 8,     // SetStr(index, value)
  BK_TOGGLEINT = 9,  // ToggleInt(index)
  BK_FORMAT = 10,    // takes a format list
};
constexpr uint8_t BK_KIND_MASK = 0x1f;
// Bit of BuiltinEntry::kind: the command accepts a repeat count.
constexpr uint8_t BK_REPEAT = 0x40;

// Ids of commands the compiler itself emits or treats specially; their rows
// in the table use these names.
enum BuiltinId : int16_t {
  BI_WRITE = 274,      // a format list's text, written
  BI_WRITELINE = 275,  // Write, then a line end
  BI_STR = 780,        // the str operator
  BI_KEYNAME = 833,    // the keyname operator
  BI_CHRSET = 854,     // chrset() of a value known only at run time
  // String results of commands from this id up come back by pointer and the
  // caller copies them into its temporary with STSTR; commands below it
  // fill the caller's temporary themselves.
  BI_STRING_BY_POINTER = 1024,
};

struct BuiltinEntry {
  uint8_t internalOnly;     // 1: only a built-in in internal mode
  const char* name;         // as written in sources (case kept)
  int32_t resultType;       // TY_NONE, TY_FLAG, TY_INTEGER, TY_CHAR, TY_STRING
  uint8_t resultCapacity;   // string results: capacity of the receiving temporary
  int16_t id;               // opcode; -1 no instruction; 0 not callable as a command
  uint8_t kind;             // BuiltinKind | BK_REPEAT
  uint8_t optionalCount;    // trailing arguments that may be left out
  // Parameter signature, left to right, as "kind:passing" words separated by
  // one blank (for example "str:tmp255 int:word"), or nullptr for none.
  //   kinds:   int chr str cstr proc reg var varint varstr keydef cmdmap menu
  //            menuint datadef helpdef
  //   passing: A byte word long strval cstrval push anyvar strptr strref
  //            strptrref strpair tmpN (N = temporary capacity); a trailing
  //            '?' marks an argument that may be left empty.
  const char* signature;
  const char* advice;       // commands missing on this platform: text after
                            // error 227 (possibly empty); nullptr otherwise
};

constexpr int kBuiltinCount = 801;
// The rows themselves are in format/builtin_table.h.

// The first row with this id, or nullptr. (Several rows share id 0: those
// the call compiler expands itself, and Unknown.)
const BuiltinEntry* BuiltinById(int id);

}  // namespace zk::format
