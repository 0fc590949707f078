/*
 * Compiles `menu` and `menubar` blocks into menu records placed in the code, and provides the
 * option parser, text reader and header writer that help screens share. CompileMenu reads the
 * options into MenuOptions and the items into MenuItem values; item commands, values and close
 * routines are compiled as routines ahead of the record. EmitMenuRecord then writes the record and
 * finally patches its header. When keys are to be shown, each menu and each item with an action
 * leave a hint in c.menus.hints. FinishMenus later walks those hints in order, appends key text
 * for each item, points the item's word at it and widens the menu.
 */
#include "decls/menus.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "codegen/calls.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/fixups.h"
#include "codegen/map_records.h"
#include "decls/state.h"
#include "decls/unit.h"
#include "format/keys.h"

namespace zk::decls {

using namespace format;
using namespace frontend;
using base::ReportAt;
using codegen::EmitByte;
using codegen::EmitBytes;
using codegen::EmitDword;
using codegen::EmitWord;


namespace {

// What an option does with its value.
enum class OptionKind : uint8_t {
  Command,    // `= name`: the call becomes the action of items without one
  Title,      // `= constant string`
  ClearFlag,  // no value: clears `flag`
  SetFlag,    // no value: sets `flag`
  Number,     // `= constant` into `field`, which holds `limit` at most
  History,    // optional `= value`: a constant, or a routine computing it
  Keydef,     // `= keydef name`
};

enum class OptionField : uint8_t { None, Width, X, Y, Height };

struct MenuOptionEntry {
  const char* name;
  uint8_t mask;  // MenuOptionMask: where the option may be written
  OptionKind kind;
  OptionField field;
  uint16_t flag;
  int32_t limit;  // Number, History: the mask of the field's bits
};

constexpr uint8_t kMenuOrHelp = MASK_MENU | MASK_HELPDEF;
constexpr uint8_t kMenuOrBar = MASK_MENU | MASK_MENUBAR;
constexpr int32_t kByteLimit = 0xFF;
constexpr int32_t kWordLimit = 0xFFFF;

// Each entry's mask decides which of menus, menu bars and help screens accept it; `height` is
// help-only and sets the count field, while `history` and `keydef` are taken by menus and bars.
const MenuOptionEntry kMenuOptions[] = {
    {"command", MASK_MENU, OptionKind::Command, OptionField::None, 0, 0},
    {"title", kMenuOrHelp, OptionKind::Title, OptionField::None, 0, 0},
    {"noescape", MASK_MENU, OptionKind::ClearFlag, OptionField::None, MF_ESCAPE, 0},
    {"nokeys", MASK_MENU, OptionKind::ClearFlag, OptionField::None, MF_SHOW_KEYS, 0},
    {"width", kMenuOrHelp, OptionKind::Number, OptionField::Width, 0, kByteLimit},
    {"x", kMenuOrHelp, OptionKind::Number, OptionField::X, 0, kWordLimit},
    {"y", kMenuOrHelp, OptionKind::Number, OptionField::Y, 0, kWordLimit},
    {"history", kMenuOrBar, OptionKind::History, OptionField::None, 0, kByteLimit},
    {"height", MASK_HELPDEF, OptionKind::Number, OptionField::Height, 0, kByteLimit},
    {"keydef", kMenuOrBar, OptionKind::Keydef, OptionField::None, 0, 0},
    {"checkboxes", MASK_MENU, OptionKind::SetFlag, OptionField::None, MF_CHECKBOXES, 0},
};

const MenuOptionEntry* FindOption(std::string_view name) {
  for (const MenuOptionEntry& e : kMenuOptions)
    if (base::EqualsNoCase(name, e.name)) return &e;
  return nullptr;
}

int32_t& FieldOf(MenuOptions& o, OptionField f) {
  switch (f) {
    case OptionField::Width: return o.width;
    case OptionField::X: return o.x;
    case OptionField::Y: return o.y;
    case OptionField::Height: return o.count;
    case OptionField::None: break;
  }
  return o.width;
}

int32_t FieldConstant(DeclState& c, int32_t mask) {
  Position at = TokenPosition(c);
  return RecordFieldValue(c, at, codegen::ParseConstant(c), mask);
}

// An integer known now, or else the routine that computes it.
struct ComputedValue {
  bool constant = false;
  int32_t value = 0;
  int32_t routine = 0;
};

ComputedValue NumericOrRoutine(DeclState& c) {
  int32_t start = BeginRoutine(c);
  codegen::Operand op;
  codegen::ParseNumeric(c, op);
  if (op.constant) {
    // A constant drops whatever was emitted for it and carries its value; otherwise the routine
    // stays, and its start offset is returned.
    codegen::SetCodeLength(c, start);
    return {true, op.value, 0};
  }
  EndRoutine(c);
  return {false, 0, start};
}

// The action of the call (or expression) compiled as a routine.
RoutineAction CommandRoutine(DeclState& c, bool nameOnly) {
  int32_t start = BeginRoutine(c);
  if (nameOnly) {
    codegen::CompileCallByName(c);
  } else {
    codegen::Operand op;
    codegen::ParseExpression(c, op);
    codegen::ReleaseOperand(op);
  }
  return ReduceAction(c, start, EndRoutine(c));
}

struct MenuItem {
  uint32_t flags = 0;
  int32_t closeRoutine = 0;
  int hotkey = 0;
  int hotkeyPosition = 0;
  std::string text;
  std::string help;
  int32_t valueRoutine = kNoRoutine;
  int32_t valueWidth = 0;
  int32_t action = kNoRoutine;
  int32_t codeLength = 0;
  bool selectable = true;
};

// The text of an item with its hotkey; a text longer than its length byte
// is cut (and a hotkey beyond the cut dropped).
bool ReadItemText(DeclState& c, MenuItem& item) {
  Position at = TokenPosition(c);
  bool constant = false;
  // Cutting waits until the hotkey markers are gone, since they shorten the text: `&Open` becomes
  // `Open`, with hotkey 'O' at position 1.
  std::string raw = ReadRecordText(c, &constant, false);
  if (!constant) return false;
  HotkeyText h = ProcessHotkeys(raw);
  if (h.text.size() > static_cast<size_t>(kRecordTextMax)) {
    ReportAt(c, msg::kStringTruncated, at);
    h.text.resize(kRecordTextMax);
    // Positions count from 1, so a hotkey on the last character kept survives.
    if (h.position > kRecordTextMax) h.hotkey = h.position = 0;
  }
  item.text = h.text;
  item.hotkey = h.hotkey;
  item.hotkeyPosition = h.position;
  return true;
}

void ReadItemHelp(DeclState& c, MenuItem& item, MenuOptions& o) {
  item.help = ReadRecordText(c);
  item.flags |= MI_HELP;
  o.flags |= MF_ITEM_HELP;
}

// `"text", Menu [,, "help"]`: the item opens a menu.
void ParseBarItem(DeclState& c, MenuItem& item, MenuOptions& o) {
  ExpectToken(c, TK_COMMA);
  Symbol* menu = ExpectSymbolOfKind(c, "Menu", SK_MENU);
  int32_t start = BeginRoutine(c);
  // A bar item always opens a menu, so its action is the reduced OP_MENU call.
  codegen::EmitMenuCall(c, *menu, format::OP_MENU);
  NextToken(c);
  RoutineAction a = ReduceAction(c, start, EndRoutine(c));
  item.action = a.action;
  item.codeLength = a.codeLength;
  item.flags |= MI_ACTION;
  if (c.lex.token.kind == TK_COMMA) {
    NextToken(c);
    ExpectToken(c, TK_COMMA);
    ReadItemHelp(c, item, o);
  }
}

// `[value : width]`: a string or number shown beside the text.
void ParseValueField(DeclState& c, MenuItem& item) {
  NextToken(c);
  int32_t start = BeginRoutine(c);
  codegen::Operand op;
  int32_t type = codegen::ParseStringOrNumeric(c, op);
  codegen::ReleaseOperand(op);
  EndRoutine(c);
  item.valueRoutine = start;
  item.flags |= MI_VALUE;
  if (!(type & TY_STR_FAMILY)) item.flags |= MI_VALUE_INTEGER;
  ExpectToken(c, TK_COLON);
  // The width is kept in a signed byte.
  Position at = TokenPosition(c);
  item.valueWidth = codegen::ParseConstant(c);
  if (item.valueWidth < INT8_MIN || item.valueWidth > INT8_MAX) {
    ReportAt(c, msg::kValueOutOfRange, at);
    // For example, 200 is reported and stored as 127. Negative widths are kept, and the menu width
    // uses their size.
    item.valueWidth = std::clamp(item.valueWidth, INT8_MIN, INT8_MAX);
  }
  ExpectToken(c, TK_RBRACKET);
}

uint32_t ParseCloseField(DeclState& c, MenuItem& item) {
  if (c.lex.token.kind == TK_IDENT) {
    for (int i = 0; i < kCloseKeywordCount; ++i) {
      if (base::EqualsNoCase(c.lex.token.text, kCloseKeywords[i].name)) {
        NextToken(c);
        return kCloseKeywords[i].bits;
      }
    }
  }
  Position at = TokenPosition(c);
  ComputedValue v = NumericOrRoutine(c);
  if (v.constant) {
    uint32_t bits = static_cast<uint32_t>(v.value);
    // A constant may not set layout bits: they are reported and cleared, and the other bits are
    // kept.
    if (bits & kItemLayoutMask) {
      ReportAt(c, msg::kValueOutOfRange, at);
      bits &= ~kItemLayoutMask;
    }
    return bits;
  }
  item.flags |= MI_CLOSE_ROUTINE;
  item.closeRoutine = v.routine;
  // The stored bits say MI_DONT_CLOSE, and the routine's offset is written beside the flags.
  return MI_DONT_CLOSE;
}

// `"text" [value] [, command [, close [, "help"]]]`, each field may be
// left empty.
void ParseMenuItem(DeclState& c, MenuItem& item, MenuOptions& o) {
  if (c.lex.token.kind == TK_LBRACKET) ParseValueField(c, item);
  enum Field { kCommand, kClose, kHelp, kFieldCount };
  uint32_t close = MI_CLOSE_ALL_BEFORE;
  for (int field = kCommand; field < kFieldCount && c.lex.token.kind == TK_COMMA; ++field) {
    NextToken(c);
    // An empty field (`,,` or a comma before `end`) keeps its default and moves on to the next
    // field; `"Quit",,2` sets only the close field.
    if (c.lex.token.kind == TK_COMMA || c.lex.token.kind == TK_END) continue;
    if (field == kCommand) {
      RoutineAction a = CommandRoutine(c, false);
      item.action = a.action;
      item.codeLength = a.codeLength;
      item.flags |= MI_ACTION;
    } else if (field == kClose) {
      close = ParseCloseField(c, item);
    } else {
      ReadItemHelp(c, item, o);
    }
  }
  item.flags |= close;
  // Skipped items and dividers cannot be chosen, so their hotkey is dropped.
  if (close & (MI_SKIP | MI_DIVIDE)) {
    item.hotkey = item.hotkeyPosition = 0;
    item.selectable = false;
  }
}

// The items up to `end`; false when none can be chosen.
bool ParseItems(DeclState& c, bool bar, MenuOptions& o, std::vector<MenuItem>& items) {
  bool selectable = false;
  while (c.lex.token.kind != TK_END) {
    if (c.lex.token.kind == TK_HASH) {
      codegen::CompileDirective(c);
      continue;
    }
    // This is reported only when the count first reaches kMenuMaxItems; items past it are still
    // parsed and kept.
    if (static_cast<int32_t>(items.size()) == kMenuMaxItems)
      ReportAtToken(c, msg::kTooManyMenuOptions);
    MenuItem item;
    if (!ReadItemText(c, item)) break;
    if (bar)
      ParseBarItem(c, item, o);
    else
      ParseMenuItem(c, item, o);
    // The menu's `command` option fills in the action of any item that set none.
    if (!(item.flags & MI_ACTION) && o.hasCommand) {
      item.action = o.command.action;
      item.codeLength = o.command.codeLength;
      item.flags |= MI_ACTION;
    }
    selectable = selectable || item.selectable;
    items.push_back(std::move(item));
  }
  return selectable;
}

void EmitText(DeclState& c, const std::string& text) {
  EmitByte(c, static_cast<int32_t>(text.size()));
  EmitBytes(c, static_cast<int32_t>(text.size()), text.data());
}

// The record at the current offset; returns the width its items need.
int32_t EmitMenuRecord(DeclState& c, const std::string& name, MenuOptions& o,
                       const std::vector<MenuItem>& items) {
  const bool bar = (o.flags & MF_MENUBAR) != 0;
  const bool showKeys = (o.flags & MF_SHOW_KEYS) != 0;
  const int32_t n = static_cast<int32_t>(items.size());
  int32_t at = c.code.length;
  for (int32_t i = 0; i < kMenuHeaderSize; ++i) EmitByte(c, 0);
  EmitText(c, name);
  EmitText(c, o.title);
  int32_t hotkeys = c.code.length;
  // The hotkey bytes are reserved now and filled per item below: one lower-case byte per item and,
  // for a bar, a second row of upper-case bytes after the first.
  for (int32_t i = 0; i < (bar ? 2 * n : n); ++i) EmitByte(c, 0);
  if (o.flags & MF_HISTORY_ROUTINE) EmitWord(c, o.historyRoutine);
  // The menu's hint records where the record starts; FinishMenus uses it to find the width byte
  // and the keydef to search.
  if (showKeys) c.menus.hints.push_back({true, 0, at, o.keydef, 0, 0});
  int32_t width = o.width;
  for (int32_t i = 0; i < n; ++i) {
    const MenuItem& item = items[static_cast<size_t>(i)];
    c.code.At(hotkeys + i) = static_cast<uint8_t>(base::ToLower(item.hotkey));
    if (bar) c.code.At(hotkeys + n + i) = static_cast<uint8_t>(base::ToUpper(item.hotkey));
    EmitDword(c, static_cast<int32_t>(item.flags));
    if (item.flags & MI_CLOSE_ROUTINE) EmitWord(c, item.closeRoutine);
    EmitByte(c, item.hotkeyPosition);
    EmitText(c, item.text);
    if (item.flags & MI_HELP) EmitText(c, item.help);
    if (item.flags & MI_VALUE) {
      EmitWord(c, item.valueRoutine);
      EmitByte(c, item.valueWidth);
    }
    // Each item needs its text length, kItemMargin and, with checkboxes, kCheckboxWidth. A bar
    // lays items side by side, so their widths add to the `width` option; a menu takes the widest
    // item, counting the value field's size plus kFieldGap. `Open` with value width -10 needs 4 +
    // kItemMargin + 10 + kFieldGap.
    int32_t w = static_cast<int32_t>(item.text.size()) + kItemMargin +
                ((o.flags & MF_CHECKBOXES) ? kCheckboxWidth : 0);
    if (bar) {
      width += w;
    } else {
      if (item.flags & MI_VALUE) w += std::abs(item.valueWidth) + kFieldGap;
      width = std::max(width, w);
    }
    if (item.flags & MI_ACTION) {
      EmitWord(c, item.action);
      if (showKeys) {
        // The word after the action is a key-text placeholder that FinishMenus patches; the hint
        // keeps its offset and the width the item needs so far.
        c.menus.hints.push_back({false, w, c.code.length, o.keydef, item.action, item.codeLength});
        EmitWord(c, kNoKeyText);
      }
    }
  }
  MenuOptions header = o;
  header.count = n;
  // The header holds at most kMenuWidthMax, but the full width is returned so that CompileMenu can
  // warn.
  header.width = std::min(width, kMenuWidthMax);
  WriteRecordHeader(c, at, kMenuMarker, header);
  return width;
}

}  // namespace

HotkeyText ProcessHotkeys(const std::string& text) {
  HotkeyText r;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // `\&` puts a literal `&` in the text and makes it the hotkey; `&&` is a literal `&` with no
    // hotkey; `&x` makes x the hotkey; a lone `&` at the end stays as it is. The last marker wins,
    // so `Save &As` gives `Save As` with hotkey 'A' at position 6.
    if (ch == '\\' && next == '&') {
      r.text += '&';
      r.hotkey = '&';
      r.position = static_cast<int>(r.text.size());
      ++i;
    } else if (ch == '&' && next == '&') {
      r.text += '&';
      ++i;
    } else if (ch == '&' && i + 1 < text.size()) {
      r.text += next;
      r.hotkey = static_cast<unsigned char>(next);
      r.position = static_cast<int>(r.text.size());
      ++i;
    } else {
      r.text += ch;
    }
  }
  return r;
}

std::string ReadRecordText(DeclState& c, bool* constant, bool cut) {
  Position at = TokenPosition(c);
  int32_t mark = c.code.length;
  codegen::Operand op;
  codegen::ParseConstString(c, op);
  if (constant) *constant = op.constant != 0;
  std::string text = op.constant ? op.text : std::string();
  codegen::ReleaseOperand(op);
  // Any code the expression emitted is taken back, so only its constant value survives; a string
  // that is not constant yields empty text.
  RemoveRoutine(c, mark);
  if (cut && text.size() > static_cast<size_t>(kRecordTextMax)) {
    ReportAt(c, msg::kStringTruncated, at);
    text.resize(kRecordTextMax);
  }
  return text;
}

void WriteRecordHeader(DeclState& c, int32_t at, uint8_t marker, const MenuOptions& o) {
  // Fields are patched in place at fixed offsets from `at`, so the caller must already have
  // emitted the zeroed header. Byte fields keep only the low 8 bits.
  c.code.At(at) = marker;
  c.code.PatchWord(at + kMenuFlagsAt, o.flags);
  c.code.At(at + kMenuCountAt) = static_cast<uint8_t>(o.count);
  c.code.At(at + kMenuWidthAt) = static_cast<uint8_t>(o.width);
  c.code.At(at + kMenuHistoryAt) = static_cast<uint8_t>(o.history);
  c.code.PatchWord(at + kMenuXAt, o.x);
  c.code.PatchWord(at + kMenuYAt, o.y);
}

void ParseMenuOptions(DeclState& c, int mask, MenuOptions& o) {
  for (;;) {
    int k = c.lex.token.kind;
    if (k == TK_HASH) {
      codegen::CompileDirective(c);
      continue;
    }
    // Options end at the first token that cannot name one, normally the first item's text or
    // `end`; `keydef` is a token kind of its own, so it is accepted here too.
    if (k != TK_IDENT && k != TK_PROC && k != TK_KEYDEF) break;
    const MenuOptionEntry* e = FindOption(c.lex.token.text);
    // An option that is unknown, or not allowed under this mask, is reported and its name skipped.
    if (!e || !(e->mask & mask)) {
      ReportAtToken(c, msg::kUnknownMenuOption, {std::string(c.lex.token.text)});
      NextToken(c);
      continue;
    }
    NextToken(c);
    // Flag options take no value, and `history` without `=` turns history on with a count of 1.
    bool valueless = e->kind == OptionKind::ClearFlag || e->kind == OptionKind::SetFlag ||
                     (e->kind == OptionKind::History && c.lex.token.kind != TK_EQUALS);
    if (!valueless) ExpectToken(c, TK_EQUALS);
    switch (e->kind) {
      case OptionKind::Command:
        o.command = CommandRoutine(c, true);
        o.hasCommand = true;
        break;
      case OptionKind::Title: o.title = ReadRecordText(c); break;
      case OptionKind::ClearFlag: o.flags = static_cast<uint16_t>(o.flags & ~e->flag); break;
      case OptionKind::SetFlag: o.flags |= e->flag; break;
      case OptionKind::Number: FieldOf(o, e->field) = FieldConstant(c, e->limit); break;
      case OptionKind::History: {
        o.flags |= MF_HISTORY;
        if (valueless) {
          o.history = 1;
          break;
        }
        Position at = TokenPosition(c);
        ComputedValue v = NumericOrRoutine(c);
        // A computed number leaves the stored one as it was: the editor
        // asks the routine.
        if (v.constant) {
          o.history = RecordFieldValue(c, at, v.value, e->limit);
        } else {
          o.flags |= MF_HISTORY_ROUTINE;
          o.historyRoutine = v.routine;
        }
        break;
      }
      case OptionKind::Keydef:
        o.keydef = ExpectSymbolOfKind(c, "KeyDef", SK_KEYDEF);
        NextToken(c);
        break;
      default: base::InternalError(c, msg::kInvalidMenuOption); break;
    }
  }
  // A position left at 0 is flagged as unset; bars start at 1 for x and y, so only an explicit 0
  // flags them.
  if (o.x == 0) o.flags |= MF_NO_X;
  if (o.y == 0) o.flags |= MF_NO_Y;
}

Symbol* DeclareMenu(DeclState& c) {
  Symbol* s = DeclareRoutine(c, TY_INTEGER, SK_MENU);
  ExpectToken(c, TK_LPAREN);
  ExpectToken(c, TK_RPAREN);
  return s;
}

void CompileMenu(DeclState& c) {
  Position keyword = TokenPosition(c);
  int32_t start = c.code.length;
  c.unit.declContext = CTX_MENU;
  c.unit.publicMode = c.options.bindingSource;
  const bool bar = c.lex.token.kind == TK_MENUBAR;
  NextToken(c);
  std::string name(c.lex.token.text);
  frontend::OpenBlock open(c, (bar ? "menubar " : "menu ") + name, keyword);
  base::ProgressDot(c);
  Symbol* s = DeclareMenu(c);

  MenuOptions o;
  o.flags = bar ? kMenuBarInitialFlags : kMenuInitialFlags;
  if (bar) o.history = o.x = o.y = 1;
  ParseMenuOptions(c, bar ? MASK_MENUBAR : MASK_MENU, o);
  std::vector<MenuItem> items;
  bool selectable = ParseItems(c, bar, o, items);
  ExpectEnd(c, name);
  // A menu with no items, or with only skips and dividers, is reported but still emitted.
  if (!selectable) ReportAt(c, msg::kNoSelectableOptions, keyword);

  // Forward references to the menu now resolve to the record, which starts after the routines its
  // items compiled.
  codegen::ResolvePlaceholder(c.globalFixups, s->address, c.code.length);
  s->address = c.code.length;
  s->flags |= SF_DEFINED | SF_ASSIGNED;
  int32_t width = EmitMenuRecord(c, name, o, items);
  if (width > kMenuWidthWarning) ReportAt(c, msg::kMenuTooWide, keyword);
  c.unit.publicMode = false;
  codegen::AddMapLine(c, MAP_MENU, name, c.code.length - start,
                      c.body.frame.paramBytes + c.body.frame.localBytes);
}

void FinishMenus(DeclState& c) {
  int32_t before = c.code.length;
  int32_t widthAt = -1;
  int32_t width = 0;
  const KeyList* keys = nullptr;
  auto storeWidth = [&] {
    if (widthAt >= 0) c.code.At(widthAt) = static_cast<uint8_t>(std::min(width, kMenuWidthMax));
  };
  for (const MenuHint& h : c.menus.hints) {
    if (h.isMenu) {
      storeWidth();
      // A menu hint starts a new group: the previous menu's width is stored, and this menu's key
      // list is its keydef's or, without a keydef, the top table.
      widthAt = h.position + kMenuWidthAt;
      width = c.code.At(widthAt);
      keys = h.keydef ? KeydefKeys(c.keys, *h.keydef) : &c.keys.topKeys;
      continue;
    }
    // A keydef that was never defined has no list, so its menu's items get no key text.
    if (!keys) continue;
    KeyPair k = FindKeyForCode(c, h.codeLength, h.action, *keys);
    if (k.first == KEY_NONE) continue;
    std::string text;
    int32_t length = KeySequenceText(k.first, k.second, text);
    if (length == 0) continue;
    // The placeholder word now points at the zero-terminated key text appended to the code.
    c.code.PatchWord(h.position, c.code.length);
    EmitBytes(c, static_cast<int32_t>(text.size()), text.data());
    EmitByte(c, 0);
    // An item needing 12 columns with key text of length 6 makes the menu at least 6 + 12 +
    // kFieldGap wide.
    width = std::max(width, length + h.itemWidth + kFieldGap);
  }
  storeWidth();
  codegen::AddMapTotal(c, MAP_MENU, c.code.length - before);
}

}  // namespace zk::decls
