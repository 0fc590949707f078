// Menus and menu bars: records placed in the code, with their items'
// commands, values and closing behaviour compiled as small routines, and,
// after the unit, the key bound to each item's action shown beside it. The
// option list is shared with help definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decls/keydefs.h"

namespace zk::decls {

// The record header, shared by menus and help definitions: marker, flags,
// item count (a help screen's height), width, history number, x, y.
constexpr uint8_t kMenuMarker = 0xF7;
constexpr uint8_t kHelpMarker = 0x00;
constexpr int32_t kMenuHeaderSize = 10;
constexpr int32_t kMenuFlagsAt = 1;
constexpr int32_t kMenuCountAt = 3;
constexpr int32_t kMenuWidthAt = 4;
constexpr int32_t kMenuHistoryAt = 5;
constexpr int32_t kMenuXAt = 6;
constexpr int32_t kMenuYAt = 8;

// Texts in records carry a length byte.
constexpr int32_t kRecordTextMax = 255;
// A menu holds at most this many items (its count is a byte).
constexpr int32_t kMenuMaxItems = 255;
// Wider menus may not fit the screen (a note).
constexpr int32_t kMenuWidthWarning = 200;
constexpr int32_t kMenuWidthMax = 255;
// An item's display width: its text and a margin on each side, and room
// for a check mark; a value field and a key text keep a gap of their own.
constexpr int32_t kItemMargin = 2;
constexpr int32_t kCheckboxWidth = 2;
constexpr int32_t kFieldGap = 3;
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
constexpr uint16_t kMenuInitialFlags = MF_ESCAPE | MF_SHOW_KEYS;   // 0x0110
constexpr uint16_t kMenuBarInitialFlags = MF_ESCAPE | MF_MENUBAR;  // 0x0030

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

// Where an option may be written.
enum MenuOptionMask : uint8_t {
  MASK_MENU = 1,
  MASK_MENUBAR = 2,
  MASK_HELPDEF = 4,
};

// What the options of a menu, menu bar or help definition set.
struct MenuOptions {
  uint16_t flags = 0;
  int32_t count = 0;  // help definitions: the height
  int32_t width = 0;
  int32_t history = 0;
  int32_t x = 0;
  int32_t y = 0;
  std::string title;
  bool hasCommand = false;
  RoutineAction command;       // `command`: the action of items without one
  int32_t historyRoutine = 0;  // with MF_HISTORY_ROUTINE
  Symbol* keydef = nullptr;    // `keydef`: the table searched for key texts
};

// A record kept until the end of the unit, when the keys of the items are
// looked up: one per menu that shows keys, then one per item with an
// action. `position` is the menu record's offset, or the item's key text
// field; `width` the item's display width.
struct MenuHint {
  bool isMenu = false;
  int32_t itemWidth = 0;
  int32_t position = 0;
  Symbol* keydef = nullptr;
  int32_t action = 0;
  int32_t codeLength = 0;
};

struct MenuState {
  std::vector<MenuHint> hints;
};

// An item text after its hotkey marks are taken out: `&c` makes c the
// hotkey, `&&` is one `&`, `\&` a `&` that is the hotkey. The last mark
// wins; position is 1-based in `text`, 0 without a hotkey.
struct HotkeyText {
  std::string text;
  int hotkey = 0;
  int position = 0;
};
HotkeyText ProcessHotkeys(const std::string& text);

}  // namespace zk::decls

namespace zk::codegen {
struct ParseState;
}

namespace zk::decls {

using codegen::ParseState;

// At `menu` or `menubar`.
void CompileMenu(ParseState& c);
// `name ( )`: declares a menu (also after `forward`).
Symbol* DeclareMenu(ParseState& c);
// The options before the items (mask: where they are written).
void ParseMenuOptions(ParseState& c, int mask, MenuOptions& o);
// The 10-byte header at `at`.
void WriteRecordHeader(ParseState& c, int32_t at, uint8_t marker, const MenuOptions& o);
// A constant string for a record: its code is not kept, and (with `cut`)
// a text longer than a length byte holds is cut with a warning. `constant`
// tells whether a constant string was found.
std::string ReadRecordText(ParseState& c, bool* constant = nullptr, bool cut = true);
// After the global references are patched: the key texts of the items.
void FinishMenus(ParseState& c);

}  // namespace zk::decls
