/*
 * Decodes the key area and the menu, help, data and command-map records of the code block into
 * listing text, and collects the routines they name as RoutineRefs. KeyAreaReader walks the area
 * in order: a table count, then tables, each with a size-and-flag word and a key list. A key list
 * holds 16-bit keys followed by 32-bit actions, and a prefix key points at a nested second-key
 * list. DecodeRecord dispatches on the record kind. Each decoder reads through ByteReader, marks
 * the record damaged with a reason on the first failed read, and sets where the record ends. Hex,
 * Printable and CompactTextName are the shared formatting helpers.
 */
#include "reader/records.h"

#include <algorithm>
#include <cstdio>

#include "format/keys.h"
#include "format/records.h"
#include "format/text_pack.h"
#include "reader/byte_reader.h"

namespace zk::reader {

using namespace format;

namespace {

// A key's name filled out to its column; a name as wide as the column or
// wider still gets one blank, so that it never runs into what follows.
std::string Padded(std::string s, size_t width) {
  // With width 16, "F1" gets 14 blanks and a 16-character name gets one.
  s.resize(std::max(s.size() + 1, width), ' ');
  return s;
}

// ---- the key area --------------------------------------------------------------

class KeyAreaReader {
 public:
  // The namer is kept by reference, so the reader must not outlive it; ListKeyArea uses it within
  // one call.
  KeyAreaReader(const uint8_t* area, size_t size, const ActionNamer& namer)
      : area_(area), size_(size), namer_(namer) {}

  KeyAreaListing List() {
    KeyAreaListing r;
    ByteReader b(area_, size_, 0);
    // The area starts with a 16-bit table count; the tables follow from kKeyAreaCountSize on.
    uint32_t tables = b.U16();
    if (b.failed()) return Damaged(r, "the key area is shorter than its table count");
    size_t at = kKeyAreaCountSize;
    for (uint32_t t = 1; t <= tables; ++t) {
      ByteReader h(area_, size_, at);
      // This word holds the table's size under kTableSizeMask and the keydef bit; the next word is
      // read past.
      uint32_t word = h.U16();
      h.U16();
      size_t tableSize = word & kTableSizeMask;
      // A table too small for its header plus an empty key list, or one that runs past the area,
      // stops the listing; the earlier tables stay in the text.
      if (h.failed() || tableSize < kKeyTableHeaderSize + kEmptyKeyListSize || at + tableSize > size_)
        return Damaged(r, "key table " + std::to_string(t) + " runs past the key area");
      bool keydef = (word & kKeydefTableBit) != 0;
      // Routines from keydef tables get "keydef <offset> " in front of their names, so keys of
      // different tables stay apart.
      table_ = keydef ? "keydef " + Hex(static_cast<uint32_t>(at), 4) + " " : "";
      text_ += "  table " + std::to_string(t) + " at " + Hex(static_cast<uint32_t>(at), 4) + ": " +
               (keydef ? "keydef" : "top-level") + ", " + std::to_string(tableSize) + " bytes\n";
      size_t body = at + kKeyTableHeaderSize;
      // The body offset is passed both as where to read and as the base that prefix-key offsets
      // are counted from.
      if (!Body(body, at + tableSize, body, nullptr)) return Damaged(r, why_);
      at += tableSize;
    }
    // Leftover bytes count as damage, so the count and table sizes must cover the area exactly.
    if (at != size_) return Damaged(r, std::to_string(size_ - at) + " bytes after the last key table");
    r.ok = true;
    r.text = text_;
    r.routines = routines_;
    return r;
  }

 private:
  KeyAreaListing& Damaged(KeyAreaListing& r, const std::string& why) {
    r.ok = false;
    r.text = text_ + "error: " + why + "\n";
    return r;
  }

  // Reads one key list: a counted name, a 16-bit count, count keys, then count actions. With
  // prefix set it is a second-key list: its keys are named after the prefix key, and it may not
  // hold prefix keys itself, so nesting stops at two levels.
  bool Body(size_t at, size_t limit, size_t tableBody, const uint16_t* prefix) {
    ByteReader b(area_, limit, at);
    std::string name = b.Counted();
    uint32_t count = b.U16();
    if (b.failed()) return Fail("a key list runs past its table");
    if (count == 0) {
      // An empty second-key list prints nothing; an empty top list prints "(no keys)".
      if (!prefix) text_ += "    (no keys)\n";
      return true;
    }
    size_t keys = b.pos();
    size_t actions = keys + 2 * count;
    // For count 3 with keys at 10, the actions start at 16 and must end by 28 within the limit.
    if (actions + 4 * count > limit) return Fail("a key list runs past its table");
    for (uint32_t i = 0; i < count; ++i) {
      ByteReader k(area_, limit, keys + 2 * i);
      ByteReader a(area_, limit, actions + 4 * i);
      uint16_t key = static_cast<uint16_t>(k.U16());
      uint32_t action = a.U32();
      std::string seq = prefix ? KeySequenceName(*prefix, key) : KeySequenceName(key, KEY_NONE);
      if (action & kSubTableBit) {
        if (prefix) return Fail("a second-key list holds a prefix key");
        // The sub-table offset is relative to the table body, with the sub-table bit masked off.
        size_t sub = tableBody + (action & ~kSubTableBit);
        if (sub >= limit) return Fail("a prefix key's second keys lie outside its table");
        std::string subName = SubName(sub, limit);
        text_ += "    " + Padded(seq, 16) + "prefix" +
                 (subName.empty() ? "" : " named " + Printable(subName)) + "\n";
        if (!Body(sub, limit, tableBody, &key)) return false;
        continue;
      }
      int32_t value = static_cast<int32_t>(action);
      text_ += "    " + Padded(seq, 16) + namer_(value) + "\n";
      // Actions at or above kCodeActionBase are code: the value minus the base is the code offset
      // of the routine.
      if (value >= kCodeActionBase)
        routines_.push_back({static_cast<uint32_t>(value - kCodeActionBase), table_ + "key " + seq});
    }
    return true;
  }

  // The name a second-key list carries: the prefix key's compact text.
  std::string SubName(size_t at, size_t limit) {
    ByteReader b(area_, limit, at);
    std::string name = b.Counted();
    // A trailing NUL on the stored name is dropped before it is read as compact text.
    if (!name.empty() && name.back() == '\0') name.pop_back();
    return CompactTextName(name);
  }

  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }

  const uint8_t* area_;
  size_t size_;
  const ActionNamer& namer_;
  std::string text_;
  std::string table_;
  // Set by Fail and read by List to report why a key list is damaged.
  std::string why_;
  std::vector<RoutineRef> routines_;
};

// ---- records in the code ------------------------------------------------------

struct FlagName {
  uint16_t flag;
  const char* name;
};
const FlagName kMenuFlagNames[] = {
    {MF_HISTORY, "history"}, {MF_HISTORY_ROUTINE, "history-routine"}, {MF_ITEM_HELP, "item-help"},
    {MF_ESCAPE, "escape"},   {MF_MENUBAR, "menubar"},                 {MF_NO_X, "no-x"},
    {MF_NO_Y, "no-y"},       {MF_SHOW_KEYS, "keys"},                  {MF_CHECKBOXES, "checkboxes"},
};

std::string FlagNames(uint32_t flags) {
  std::string out;
  for (const FlagName& f : kMenuFlagNames)
    if (flags & f.flag) out += std::string(" ") + f.name;
  // The names follow the table's order: history and escape set give " (history escape)"; no named
  // bits give nothing.
  return out.empty() ? "" : " (" + out.substr(1) + ")";
}

std::string CloseName(uint32_t flags) {
  // An item with a close routine shows the routine instead, so it gets no keyword here.
  if (flags & MI_CLOSE_ROUTINE) return "";
  uint32_t bits = flags & kItemCloseMask;
  for (int i = 0; i < kCloseKeywordCount; ++i)
    if (kCloseKeywords[i].bits == bits) return kCloseKeywords[i].name;
  // Bits that match no keyword are shown raw in hex.
  return "close " + Hex(bits, 8);
}

std::string RoutineName(uint32_t offset) { return "code " + Hex(offset, 4); }

// The header shared by menus and help definitions.
struct RecordHeader {
  uint32_t marker, flags, count, width, history, x, y;
};

// The header at the reader's position; the reader is left behind it.
RecordHeader ReadHeader(ByteReader& b) {
  size_t at = b.pos();
  // Each field is read by seeking from the header's start, so the fields can be read in any order;
  // a read past the end leaves the reader failed for the caller to check.
  auto field = [&](int32_t offset, bool word) {
    b.Seek(at + static_cast<size_t>(offset));
    return word ? b.U16() : b.U8();
  };
  RecordHeader h{};
  h.marker = field(0, false);
  h.flags = field(kMenuFlagsAt, true);
  h.count = field(kMenuCountAt, false);
  h.width = field(kMenuWidthAt, false);
  h.history = field(kMenuHistoryAt, false);
  h.x = field(kMenuXAt, true);
  h.y = field(kMenuYAt, true);
  // The reader always ends at kMenuHeaderSize past the start, whatever was read.
  b.Seek(at + static_cast<size_t>(kMenuHeaderSize));
  return h;
}

std::string HeaderFields(const RecordHeader& h, const char* count) {
  return "  flags " + Hex(h.flags, 4) + FlagNames(h.flags) + "  " + count + " " +
         std::to_string(h.count) + "  width " + std::to_string(h.width) + "  x " +
         std::to_string(h.x) + "  y " + std::to_string(h.y);
}

DecodedRecord& Bad(DecodedRecord& r, const std::string& why) {
  r.ok = false;
  r.why = why;
  return r;
}

void DecodeMenu(DecodedRecord& r, const uint8_t* code, size_t size, const ActionNamer& namer) {
  ByteReader b(code, size, r.start);
  RecordHeader h = ReadHeader(b);
  if (b.failed() || h.marker != kMenuMarker) return void(Bad(r, "no menu marker"));
  r.name = b.Counted();
  std::string title = b.Counted();
  const bool bar = (h.flags & MF_MENUBAR) != 0;
  // The hotkeys are count bytes after the title; a menu bar has a second row of count bytes, shown
  // after a slash.
  std::string hotkeys = b.Text(h.count);
  std::string upper = bar ? b.Text(h.count) : "";
  if (b.failed()) return void(Bad(r, "the menu runs past the code"));
  r.text = std::string(bar ? "menubar " : "menu ") + Printable(r.name) + HeaderFields(h, "items") +
           "  history " + std::to_string(h.history);
  if (!title.empty()) r.text += "  title " + Printable(title);
  r.text += "\n";
  if (h.flags & MF_HISTORY_ROUTINE) {
    uint32_t routine = b.U16();
    r.text += "          history " + RoutineName(routine) + "\n";
    r.routines.push_back({routine, "menu " + r.name + " history"});
  }
  // Each item is 32-bit flags, a 16-bit close routine only with MI_CLOSE_ROUTINE, a position byte
  // and a counted text. Then, as the flags say, come a help text, a value routine with a width,
  // and an action with a key-text offset, in that order.
  for (uint32_t i = 1; i <= h.count; ++i) {
    std::string item = "menu " + r.name + " item " + std::to_string(i);
    uint32_t flags = b.U32();
    uint32_t close = (flags & MI_CLOSE_ROUTINE) ? b.U16() : 0;
    uint32_t position = b.U8();
    std::string text = b.Counted();
    std::string line = "          " + std::to_string(i) + "  " + Printable(text) + "  flags " +
                       Hex(flags, 8);
    // A nonzero position marks a hotkey; item i uses byte i-1 of each hotkey row.
    if (position) {
      line += "  hotkey " + Printable(hotkeys.substr(i - 1, 1));
      if (bar) line += "/" + Printable(upper.substr(i - 1, 1));
      line += " at " + std::to_string(position);
    }
    std::string closeName = CloseName(flags);
    if (!closeName.empty()) line += "  " + closeName;
    if (flags & MI_CLOSE_ROUTINE) {
      line += "  close " + RoutineName(close);
      r.routines.push_back({close, item + " close"});
    }
    if (flags & MI_HELP) line += "  help " + Printable(b.Counted());
    if (flags & MI_VALUE) {
      uint32_t routine = b.U16();
      // The width byte is signed, so 0xff reads as -1.
      int width = static_cast<int8_t>(b.U8());
      line += "  value " + RoutineName(routine) + " width " + std::to_string(width) +
              ((flags & MI_VALUE_INTEGER) ? " integer" : " string");
      r.routines.push_back({routine, item + " value"});
    }
    if (flags & MI_ACTION) {
      int32_t action = static_cast<int32_t>(b.U16());
      line += "  action " + namer(action);
      if (action >= kCodeActionBase)
        r.routines.push_back({static_cast<uint32_t>(action - kCodeActionBase), item});
      if (h.flags & MF_SHOW_KEYS) {
        uint32_t keyText = b.U16();
        if (keyText != kNoKeyText) {
          // A key text is a NUL-ended compact text elsewhere in the code; its span up to and
          // including the NUL is kept in texts.
          size_t end = keyText;
          while (end < size && code[end] != 0) ++end;
          if (end >= size) return void(Bad(r, "a key text runs past the code"));
          std::string compact(reinterpret_cast<const char*>(code + keyText), end - keyText);
          line += "  key " + Printable(CompactTextName(compact));
          r.texts.push_back({keyText, end + 1, "key text " + Printable(CompactTextName(compact))});
        }
      }
    }
    // Failure is checked once per item after all its reads; the item's line is dropped and the
    // menu marked damaged.
    if (b.failed()) return void(Bad(r, "the menu runs past the code"));
    r.text += line + "\n";
  }
  r.end = b.pos();
  r.ok = true;
}

// Packed lines at the reader's position.
bool PackedLines(DecodedRecord& r, const uint8_t* code, size_t size, size_t at, size_t& end) {
  std::vector<std::string> lines;
  size_t used = 0;
  // Unpacks from `at` to the end of the code; the bytes it used fix where the record ends.
  if (!UnpackText(code + at, size - at, lines, used)) return false;
  for (const std::string& line : lines) r.text += "          " + Printable(line) + "\n";
  end = at + used;
  return true;
}

void DecodeHelp(DecodedRecord& r, const uint8_t* code, size_t size) {
  ByteReader b(code, size, r.start);
  RecordHeader h = ReadHeader(b);
  std::string title = b.Counted();
  // The title is read before the check, so a failed read and a wrong marker are caught together.
  if (b.failed() || h.marker != kHelpMarker) return void(Bad(r, "no help marker"));
  r.text = "helpdef" + HeaderFields(h, "height");
  if (!title.empty()) r.text += "  title " + Printable(title);
  r.text += "\n";
  if (!PackedLines(r, code, size, b.pos(), r.end)) return void(Bad(r, "damaged packed text"));
  r.ok = true;
}

void DecodeData(DecodedRecord& r, const uint8_t* code, size_t size) {
  if (r.start + 2 > size) return void(Bad(r, "the data runs past the code"));
  // The little-endian line count is listed, but PackedLines is given the record's start, count
  // included, not the byte after it.
  uint32_t lines = code[r.start] | (code[r.start + 1] << 8);
  r.text = "datadef  " + std::to_string(lines) + " lines\n";
  if (!PackedLines(r, code, size, r.start, r.end)) return void(Bad(r, "damaged packed text"));
  r.ok = true;
}

void DecodeCmdMap(DecodedRecord& r, const uint8_t* code, size_t size, const ActionNamer& namer) {
  ByteReader b(code, size, r.start);
  uint32_t count = b.U16();
  // A count above kCmdMapMaxEntries means the bytes are not a command map.
  if (b.failed() || count > static_cast<uint32_t>(kCmdMapMaxEntries))
    return void(Bad(r, "not a command map"));
  r.text = "cmdmap  " + std::to_string(count) + " entries";
  // A fixed number of 16-bit option words follow: the flags option is always shown, others only
  // when not kCmdMapNoOption, and every shown option except keydef names a routine.
  for (int i = 0; i < kCmdMapOptionCount; ++i) {
    uint32_t v = b.U16();
    const std::string option = kCmdMapOptionNames[i];
    if (i == kCmdMapFlagsOption) {
      r.text += "  flags " + Hex(v, 4);
    } else if (v != kCmdMapNoOption) {
      r.text += "  " + option + " " + Hex(v, 4);
      if (i != kCmdMapKeydefOption) r.routines.push_back({v, "cmdmap " + option});
    }
  }
  r.text += "\n";
  // Then come count command bytes and count 16-bit actions, paired by index; the loop stops at the
  // first failed read.
  std::string commands = b.Text(count);
  for (uint32_t i = 0; i < count && !b.failed(); ++i) {
    int32_t action = static_cast<int32_t>(b.U16());
    // The command byte is named through the namer like a built-in command id.
    int command = static_cast<unsigned char>(commands[i]);
    std::string name = namer(command);
    r.text += "          [" + name + "]  " + namer(action) + "\n";
    if (action >= kCodeActionBase)
      r.routines.push_back({static_cast<uint32_t>(action - kCodeActionBase), "cmdmap [" + name + "]"});
  }
  if (b.failed()) return void(Bad(r, "the command map runs past the code"));
  r.end = b.pos();
  r.ok = true;
}

}  // namespace

std::string Hex(uint32_t v, int width) {
  char buf[16];
  // Pads to width but keeps every digit: Hex(0x12345, 4) gives "12345".
  std::snprintf(buf, sizeof buf, "%0*x", width, v);
  return buf;
}

std::string Printable(const uint8_t* p, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    uint8_t ch = p[i];
    // Quote and backslash are escaped; other bytes outside 32..126 become \xNN, so byte 10 gives
    // \x0a.
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch >= 32 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      out += "\\x" + Hex(ch, 2);
    }
  }
  return out + "\"";
}

std::string Printable(const std::string& s) {
  return Printable(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::string CompactTextName(const std::string& compact) {
  // A leading byte from 1 to 7 is a shift state, named and followed by a blank and the rest of the
  // key name.
  if (!compact.empty() && compact[0] >= 1 && compact[0] <= 7)
    return std::string(ShiftStateName(compact[0])) + " " + compact.substr(1);
  return compact;
}

KeyAreaListing ListKeyArea(const uint8_t* area, size_t size, const ActionNamer& namer) {
  // An empty key area is valid and lists nothing.
  if (size == 0) return {true, "", {}};
  return KeyAreaReader(area, size, namer).List();
}

const char* RecordKindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::Menu: return "menu";
    case RecordKind::Help: return "help";
    case RecordKind::Data: return "data";
    case RecordKind::CmdMap: return "cmdmap";
  }
  return "";
}

DecodedRecord DecodeRecord(RecordKind kind, const uint8_t* code, size_t size, size_t at,
                           const ActionNamer& namer) {
  DecodedRecord r;
  r.kind = kind;
  r.start = at;
  // An offset past the code fails before any decoder runs; each decoder sets ok and end itself.
  if (at >= size) return Bad(r, "offset " + Hex(static_cast<uint32_t>(at), 4) + " is past the code");
  switch (kind) {
    case RecordKind::Menu: DecodeMenu(r, code, size, namer); break;
    case RecordKind::Help: DecodeHelp(r, code, size); break;
    case RecordKind::Data: DecodeData(r, code, size); break;
    case RecordKind::CmdMap: DecodeCmdMap(r, code, size, namer); break;
  }
  return r;
}

}  // namespace zk::reader
