// The user-interface parts of a compiled macro file, as the parsers write
// them and the disassembler reads them back: the key area behind the
// description, and the menu, help, data and command-map records placed in
// the code. All numbers little-endian.
#pragma once

#include <cstdint>

namespace zk::format {

// ---- actions ------------------------------------------------------------------

// What a key, a menu item or a command-map entry does: a built-in command
// id below kFirstOwnOpcode (the single call of that command), or
// kCodeActionBase plus a code offset (a procedure, or a binding's own
// routine).
constexpr int32_t kCodeActionBase = 256;

// ---- the key area ---------------------------------------------------------------
//
//   u16  the count of tables
//   then each table: u16 size (with kKeydefTableBit for a keydef table),
//   u16 reserved, and its body: a key list. A key list is a counted name
//   (a length byte and the text), u16 count, then count key codes (u16)
//   and count actions (u32). The action of a prefix key is kSubTableBit
//   plus the offset of its second keys' list from the start of the body.
constexpr int32_t kKeyAreaCountSize = 2;   // the table count in front
constexpr int32_t kKeyTableHeaderSize = 4;  // size and kind, then a reserved word
// A list without keys: four zero bytes (no name, no count, a zero byte).
constexpr int32_t kEmptyKeyListSize = 4;
// The offset of the first (top-level) table in the area.
constexpr int32_t kTopTableOffset = kKeyAreaCountSize;
// Bits of a table's size word.
constexpr uint16_t kTableSizeMask = 0x7FFF;
constexpr uint16_t kKeydefTableBit = 0x8000;  // a keydef table (else the top-level one)
constexpr uint32_t kSubTableBit = 0x80000000u;
// Per entry: a key code (word) and an action (dword).
constexpr int32_t kKeyEntrySize = 6;

// ---- menus and help definitions ---------------------------------------------
//
// Both begin with the record header: marker, flags, item count (a help
// screen's height), width, history number, x, y. A menu goes on with its
// counted name and title, one hotkey byte per item (a menu bar a second
// run of them, upper case), the history routine's offset (u16, with
// MF_HISTORY_ROUTINE), then its items. An item is its flags (u32), the
// closing routine's offset (u16, with MI_CLOSE_ROUTINE), the hotkey's
// position in its text (a byte, 1-based, 0: none), the counted text, then
// as its flags say: a counted help text (MI_HELP); the value routine's
// offset (u16) and the field's width (a signed byte) (MI_VALUE); the
// action (u16) and, when the menu shows keys, the offset of the key text
// (u16, a NUL-terminated compact key text in the code) (MI_ACTION). A help
// definition goes on with its counted title and its packed text.
constexpr uint8_t kMenuMarker = 0xF7;
constexpr uint8_t kHelpMarker = 0x00;
constexpr int32_t kMenuHeaderSize = 10;
constexpr int32_t kMenuFlagsAt = 1;    // u16
constexpr int32_t kMenuCountAt = 3;    // u8
constexpr int32_t kMenuWidthAt = 4;    // u8
constexpr int32_t kMenuHistoryAt = 5;  // u8
constexpr int32_t kMenuXAt = 6;        // u16
constexpr int32_t kMenuYAt = 8;        // u16

// Texts in records carry a length byte.
constexpr int32_t kRecordTextMax = 255;
// A menu holds at most this many items (its count is a byte).
constexpr int32_t kMenuMaxItems = 255;
constexpr int32_t kMenuWidthMax = 255;
// An item without action or value: the words stay unset.
constexpr uint16_t kNoRoutine = 0xFFFF;
// The key text of an item whose action no key performs.
constexpr uint16_t kNoKeyText = 0xFFFF;

enum MenuFlag : uint16_t {
  MF_HISTORY = 0x0001,          // option `history` given
  MF_HISTORY_ROUTINE = 0x0002,  // the history number is computed
  MF_ITEM_HELP = 0x0008,        // an item has a help text
  MF_ESCAPE = 0x0010,           // Escape closes the menu (`noescape` clears)
  MF_MENUBAR = 0x0020,
  MF_NO_X = 0x0040,             // `x` not given
  MF_NO_Y = 0x0080,             // `y` not given
  MF_SHOW_KEYS = 0x0100,        // keys shown beside items (`nokeys` clears)
  MF_CHECKBOXES = 0x0200,
};

enum MenuItemFlag : uint32_t {
  MI_DONT_CLOSE = 0,
  MI_CLOSE_BEFORE = 0x00010000,
  MI_CLOSE_AFTER = 0x00020000,
  MI_CLOSE_ALL_BEFORE = 0x00050000,  // the default of menu items
  MI_CLOSE_ALL_AFTER = 0x00060000,
  MI_DIVIDE = 0x00080000,
  MI_SKIP = 0x00100000,
  MI_HELP = 0x01000000,           // a help text follows the text
  MI_ACTION = 0x02000000,         // an action (and, with MF_SHOW_KEYS, a key text) follows
  MI_VALUE = 0x04000000,          // a value routine and width follow
  MI_VALUE_INTEGER = 0x08000000,  // the value is an integer (else a string)
  MI_CLOSE_ROUTINE = 0x10000000,  // the closing behaviour is computed
};
constexpr uint32_t kItemCloseMask = 0x001F0000;
// The bits that say which fields follow in the item's record. A constant
// closing value is stored among the item's flags as it is (so the state
// bits below the closing ones may be written with it), but never these.
constexpr uint32_t kItemLayoutMask =
    MI_HELP | MI_ACTION | MI_VALUE | MI_VALUE_INTEGER | MI_CLOSE_ROUTINE;

// The words of an item's closing field, in the order of the item flags.
struct CloseKeyword {
  const char* name;
  uint32_t bits;
};
extern const CloseKeyword kCloseKeywords[];
extern const int kCloseKeywordCount;

// ---- data definitions ---------------------------------------------------------
//
// A data definition is its packed text alone (format/text_pack.h), which
// begins with its line count.

// ---- command maps ------------------------------------------------------------
//
// u16 the entry count, the options (u16 each, kCmdMapNoOption when not
// given), then one command byte per entry and one action word per entry.
constexpr int kCmdMapOptionCount = 7;
// The options' names in the order of the record (null-terminated).
extern const char* const kCmdMapOptionNames[kCmdMapOptionCount + 1];
constexpr int kCmdMapFlagsOption = 5;   // a constant, not a code offset
constexpr int kCmdMapKeydefOption = 6;  // the offset of a word holding a key table's offset
constexpr int kCmdMapMaxEntries = 64;
constexpr uint16_t kCmdMapNoOption = 0xFFFF;
constexpr int32_t kCmdMapCommandLimit = 256;  // entry commands are one byte

}  // namespace zk::format
