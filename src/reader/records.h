// Readable forms of the user-interface parts of a compiled macro file: the
// key area, and the menu, help, data and command-map records placed in the
// code. Used by the disassembler; each decoder checks what it reads and
// says so when the bytes do not hold what they should.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zk::reader {

// Code that a table or record names: a key's or an item's routine, a
// menu's history routine, a command map's option or entry.
struct RoutineRef {
  uint32_t offset = 0;
  std::string name;
};

// The text shown for an action (a built-in command id, or 256 plus a code
// offset): the command's name, the procedure's name, or "code XXXX".
using ActionNamer = std::function<std::string(int32_t action)>;

// The key area: each table with its keys by name and their actions.
struct KeyAreaListing {
  bool ok = false;
  std::string text;  // lines of the listing (or the reason it is damaged)
  std::vector<RoutineRef> routines;
};
KeyAreaListing ListKeyArea(const uint8_t* area, size_t size, const ActionNamer& namer);

enum class RecordKind { Menu, Help, Data, CmdMap };
const char* RecordKindName(RecordKind kind);

struct DecodedRecord {
  bool ok = false;
  RecordKind kind = RecordKind::Menu;
  size_t start = 0;
  size_t end = 0;    // behind the record
  std::string name;  // a menu's name
  std::string text;  // the listing's lines, the first one without its offset
  std::string why;   // when not ok
  std::vector<RoutineRef> routines;
  // Texts the record points at (the key texts of menu items): offset, end
  // and how they read.
  struct Text {
    size_t start;
    size_t end;
    std::string text;
  };
  std::vector<Text> texts;
};

// Decodes the record of `kind` at `at` in the code block.
DecodedRecord DecodeRecord(RecordKind kind, const uint8_t* code, size_t size, size_t at,
                           const ActionNamer& namer);

// A compact key text (a shift-state byte, then the key's name) as read.
std::string CompactTextName(const std::string& compact);

// Listing helpers: a number in lower-case hex of at least `width` digits,
// and bytes as a quoted text with escapes for what does not print.
std::string Hex(uint32_t v, int width);
std::string Printable(const uint8_t* p, size_t n);
std::string Printable(const std::string& s);

}  // namespace zk::reader
