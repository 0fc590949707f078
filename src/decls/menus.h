// Menus and menu bars: records placed in the code, with their items'
// commands, values and closing behaviour compiled as small routines, and,
// after the unit, the key bound to each item's action shown beside it. The
// option list is shared with help definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decls/keydefs.h"
#include "format/records.h"

namespace zk::decls {

// Wider menus may not fit the screen (a note).
constexpr int32_t kMenuWidthWarning = 200;
// An item's display width: its text and a margin on each side, and room
// for a check mark; a value field and a key text keep a gap of their own.
constexpr int32_t kItemMargin = 2;
constexpr int32_t kCheckboxWidth = 2;
constexpr int32_t kFieldGap = 3;

constexpr uint16_t kMenuInitialFlags = format::MF_ESCAPE | format::MF_SHOW_KEYS;   // 0x0110
constexpr uint16_t kMenuBarInitialFlags = format::MF_ESCAPE | format::MF_MENUBAR;  // 0x0030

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

namespace zk::decls {

struct DeclState;

// At `menu` or `menubar`.
void CompileMenu(DeclState& c);
// `name ( )`: declares a menu (also after `forward`).
Symbol* DeclareMenu(DeclState& c);
// The options before the items (mask: where they are written).
void ParseMenuOptions(DeclState& c, int mask, MenuOptions& o);
// The 10-byte header at `at`.
void WriteRecordHeader(DeclState& c, int32_t at, uint8_t marker, const MenuOptions& o);
// A constant string for a record: its code is not kept, and (with `cut`)
// a text longer than a length byte holds is cut with a warning. `constant`
// tells whether a constant string was found.
std::string ReadRecordText(DeclState& c, bool* constant = nullptr, bool cut = true);
// After the global references are patched: the key texts of the items.
void FinishMenus(DeclState& c);

}  // namespace zk::decls
