/*
 * Translates between key literal text and 16-bit key codes. Two name tables give key numbers 1-47
 * and 91-145 their names and Grey/KeyPad flags. KeyFromName builds a code from a shift state in
 * bits 8-10, the flag bits shifted into the high byte, and either a character or KEY_VIRTUAL plus
 * the key number. ParseKeyText reads an optional shift word and a key word and records which word
 * to blame, which BlamedKeyWord finds by splitting the same text again. KeyNameOf maps a code back
 * to a name, and the compact and sequence forms build on it.
 */
#include "format/keys.h"

#include <vector>

#include "base/text.h"

namespace zk::format {

using base::EqualsNoCase;

namespace {

// One slot of a name table; its key number is the table's first number plus its index.
struct KeyNameEntry {
  const char* name;
  uint8_t flags;  // 0x80: may take the prefix Grey; 0x20: KeyPad
};

// Key numbers 1 to 47; an empty name is a slot that never matches.
const KeyNameEntry kTableOne[] = {
    {"LeftBtn", 0},        {"RightBtn", 0},        {"LeftRightBtn", 0},
    {"CenterBtn", 0},      {"XButton1", 0},        {"XButton2", 0},
    {"LeftCenterBtn", 0},  {"Backspace", 0},       {"Tab", 0},
    {"RightCenterBtn", 0}, {"LeftRightCenterBtn", 0}, {"CenterCursor", 0x80},
    {"Enter", 0x80},       {"HelpLine", 0},        {"PrtSc", 0},
    {"Shift", 0},          {"Control", 0},         {"Alt", 0},
    {"Pause", 0},          {"CapsLock", 0},        {"WheelUp", 0},
    {"WheelDown", 0},      {"WheelLeft", 0},       {"WheelRight", 0},
    {"", 0},               {"", 0},                {"Escape", 0},
    {"", 0},               {"", 0},                {"", 0},
    {"", 0},               {"Spacebar", 0},        {"PgUp", 0x80},
    {"PgDn", 0x80},        {"End", 0x80},          {"Home", 0x80},
    {"CursorLeft", 0x80},  {"CursorUp", 0x80},     {"CursorRight", 0x80},
    {"CursorDown", 0x80},  {"SELECT", 0},          {"PRINT", 0},
    {"EXECUTE", 0},        {"SNAPSHOT", 0},        {"Ins", 0x80},
    {"Del", 0x80},         {"HELP", 0x80},
};
// The counts come from the arrays, so the 47 entries of kTableOne cover numbers 1-47 and the 55 of
// kTableTwo cover 91-145.
constexpr int kTableOneFirst = 1;
constexpr int kTableOneCount = sizeof kTableOne / sizeof kTableOne[0];

// Key numbers 91 to 145.
const KeyNameEntry kTableTwo[] = {
    {"LeftWindowsKey", 0}, {"RightWindowsKey", 0}, {"ApplicationsKey", 0},
    {"", 0},    {"", 0},
    {"0", 0x20}, {"1", 0x20}, {"2", 0x20}, {"3", 0x20}, {"4", 0x20},
    {"5", 0x20}, {"6", 0x20}, {"7", 0x20}, {"8", 0x20}, {"9", 0x20},
    {"*", 0x80}, {"+", 0x80}, {"SEPARATOR", 0x80}, {"-", 0x80}, {".", 0x20}, {"/", 0x80},
    {"F1", 0},  {"F2", 0},  {"F3", 0},  {"F4", 0},  {"F5", 0},  {"F6", 0},
    {"F7", 0},  {"F8", 0},  {"F9", 0},  {"F10", 0}, {"F11", 0}, {"F12", 0},
    {"F13", 0}, {"F14", 0}, {"F15", 0}, {"F16", 0}, {"F17", 0}, {"F18", 0},
    {"F19", 0}, {"F20", 0}, {"F21", 0}, {"F22", 0}, {"F23", 0}, {"F24", 0},
    {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0},
    {"NumLock", 0}, {"ScrollLock", 0},
};
constexpr int kTableTwoFirst = 91;
constexpr int kTableTwoCount = sizeof kTableTwo / sizeof kTableTwo[0];

// Indexed by the shift bits: 1 Shift, 2 Ctrl, 4 Alt and their sums; index 0 is no shift.
const char* const kShiftNames[8] = {"",    "Shift",    "Ctrl",     "CtrlShift",
                                    "Alt", "AltShift", "CtrlAlt", "CtrlAltShift"};

// Unshifted characters and their shifted partners.
const char kShiftPairs[][2] = {{'`', '~'}, {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'},
                               {'5', '%'}, {'6', '^'}, {'7', '&'}, {'8', '*'}, {'9', '('},
                               {'0', ')'}, {'-', '_'}, {'=', '+'}, {'\\', '|'}, {'[', '{'},
                               {']', '}'}, {';', ':'}, {'\'', '"'}, {',', '<'}, {'.', '>'},
                               {'/', '?'}};

// Numbers 48-90 and those past either table give nullptr; an empty slot gives an entry whose name
// is empty.
const KeyNameEntry* EntryOf(int number) {
  if (number >= kTableOneFirst && number < kTableOneFirst + kTableOneCount)
    return &kTableOne[number - kTableOneFirst];
  if (number >= kTableTwoFirst && number < kTableTwoFirst + kTableTwoCount)
    return &kTableTwo[number - kTableTwoFirst];
  return nullptr;
}

// The key number of a name, or 0.
int NumberOf(const std::string& name) {
  // Empty slots are skipped so they never match; the comparison ignores case, and the first match
  // in key-number order wins.
  if (name.empty()) return 0;
  for (int i = 0; i < kTableOneCount; ++i)
    if (kTableOne[i].name[0] && EqualsNoCase(kTableOne[i].name, name)) return kTableOneFirst + i;
  for (int i = 0; i < kTableTwoCount; ++i)
    if (kTableTwo[i].name[0] && EqualsNoCase(kTableTwo[i].name, name)) return kTableTwoFirst + i;
  return 0;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= n && EqualsNoCase(s.substr(0, n), prefix);
}

// With Ctrl or Alt (bits 0x06) the character is lowered, so Ctrl A and Ctrl a both give 0x0261.
// With Shift alone a letter or a kShiftPairs character becomes its shifted form and the shift is
// dropped: Shift 2 gives '@' = 0x0040. A character with no shifted form keeps Shift, as space
// does: 0x0120.
uint16_t SingleCharacterKey(int shift, int ch) {
  if (shift & 0x06) {
    ch = base::ToLower(ch);
  } else if (shift == 1) {
    int shifted = 0;
    if (base::IsLetter(ch)) {
      shifted = base::ToUpper(ch);
    } else {
      for (const auto& pair : kShiftPairs)
        if (pair[0] == ch) shifted = static_cast<unsigned char>(pair[1]);
    }
    if (shifted) {
      ch = shifted;
      shift = 0;
    }
  }
  return static_cast<uint16_t>((shift << 8) | (ch & 0xff));
}

// A one-character word goes straight to SingleCharacterKey, so the Grey and KeyPad prefixes only
// apply to longer words.
uint16_t KeyFromName(int shift, const std::string& word) {
  if (word.empty()) return KEY_NONE;
  if (word.size() == 1) return SingleCharacterKey(shift, static_cast<unsigned char>(word[0]));
  int prefix = 0;
  std::string rest = word;
  // The prefix is stripped and must then be allowed by the entry's flags, else the result is
  // KEY_NONE; "GreyEnter" gives 0x8000 | KEY_VIRTUAL | 13 = 0x900D.
  if (StartsWithNoCase(word, "Grey")) {
    prefix = 0x80;
    rest = word.substr(4);
  } else if (StartsWithNoCase(word, "KeyPad")) {
    prefix = 0x20;
    rest = word.substr(6);
  }
  int number = NumberOf(rest);
  if (number == 0) return KEY_NONE;
  // Never null here: the number came from NumberOf, which only returns numbers of named slots.
  const KeyNameEntry* e = EntryOf(number);
  uint16_t high = 0;
  if (prefix) {
    if (!(e->flags & prefix)) return KEY_NONE;
    high = static_cast<uint16_t>(e->flags << 8);
  }
  // One-character names (the keypad digits and operators) become character codes: "KeyPad5" gives
  // 0x2000 | '5' = 0x2035. Unlike SingleCharacterKey, the shift is kept as given.
  if (e->name[1] == '\0')
    return static_cast<uint16_t>(high | (shift << 8) | static_cast<unsigned char>(e->name[0]));
  // Spacebar is named from the table but coded as the space character, with the usual shift
  // handling.
  if (EqualsNoCase(e->name, "Spacebar")) return static_cast<uint16_t>(high | SingleCharacterKey(shift, ' '));
  // "Alt F1": F1 is number 112 = 0x70, so the code is 0x1000 | 0x0400 | 0x70 = 0x1470.
  return static_cast<uint16_t>(high | KEY_VIRTUAL | (shift << 8) | number);
}

struct Word {
  std::string text;
  size_t offset;
};

// Words are split on spaces and tabs; offsets count from the start of the text, which is cut to
// kKeyTextMax characters.
std::vector<Word> SplitKeyWords(const std::string& text) {
  std::string copy = text.substr(0, kKeyTextMax);
  std::vector<Word> words;
  size_t i = 0;
  while (i < copy.size()) {
    while (i < copy.size() && (copy[i] == ' ' || copy[i] == '\t')) ++i;
    size_t j = i;
    while (j < copy.size() && copy[j] != ' ' && copy[j] != '\t') ++j;
    if (j > i) words.push_back({copy.substr(i, j - i), i});
    i = j;
  }
  return words;
}

}  // namespace

// The index is masked to 0-7, so 0 and 8 both give the empty name.
const char* ShiftStateName(int index) { return kShiftNames[index & 7]; }

// Empty slots are left out; table one comes before table two, which keeps key-number order.
std::vector<NamedKey> NamedKeys() {
  std::vector<NamedKey> keys;
  auto add = [&keys](const KeyNameEntry& e) {
    if (e.name[0]) keys.push_back({e.name, (e.flags & 0x80) != 0, (e.flags & 0x20) != 0});
  };
  for (const KeyNameEntry& e : kTableOne) add(e);
  for (const KeyNameEntry& e : kTableTwo) add(e);
  return keys;
}

KeyParse ParseKeyText(const std::string& text, uint16_t code) {
  std::vector<Word> words = SplitKeyWords(text);
  if (words.empty()) return {code, kKeyUnknown};
  KeyParse r{code, 0};
  size_t keyWord = 0;
  const std::string& first = words[0].text;
  // A first word of two or more characters that begins with a digit is a number, truncated to 16
  // bits; a lone digit such as "5" is a key name. Unread characters after the number also mark it
  // unknown.
  if (base::IsDigit(static_cast<unsigned char>(first[0])) && first.size() > 1) {
    int used = 0;
    int32_t value = base::StrToInt(0, first, &used);
    r.code = static_cast<uint16_t>(value & 0xffff);
    r.status = kKeyNumeric;
    if (used != static_cast<int>(first.size())) r.status |= kKeyUnknown;
  } else {
    int shift = 0;
    // Only a word beginning with c, a or s in either case can be a shift name; index 0 is skipped
    // because its name is empty.
    if (std::string("casCAS").find(first[0]) != std::string::npos) {
      for (int i = 1; i < 8; ++i) {
        if (EqualsNoCase(first, kShiftNames[i])) {
          shift = i;
          break;
        }
      }
    }
    // A shift word with nothing after it is looked up as a key name itself, keeping its shift:
    // "Alt" alone gives 0x1412, and "Ctrl", which no table names, gives KEY_NONE.
    if (shift && words.size() > 1) {
      keyWord = 1;
      r.status |= kKeyShiftWord;
    }
    r.code = KeyFromName(shift, words[keyWord].text);
    if (r.code == KEY_NONE) r.status |= kKeyUnknown;
  }
  // Words after the key word count as an error too: 0x500 sets kKeyUnknown and kKeyBlameValid, and
  // the low byte is the key word's offset. For "Ctrl K B" the blame falls on "K" at offset 5.
  if (words.size() > keyWord + 1 || (r.status & kKeyUnknown))
    r.status |= 0x500 | static_cast<int>(words[keyWord].offset & 0xff);
  return r;
}

// The match uses only the low byte of the status; the function does not check kKeyBlameValid.
std::string BlamedKeyWord(const std::string& text, const KeyParse& p) {
  for (const Word& w : SplitKeyWords(text))
    if (w.offset == static_cast<size_t>(p.status & 0xff)) return w.text;
  return "";
}

bool KeyNameOf(uint16_t code, std::string& out) {
  out.clear();
  const uint16_t asGiven = code;
  // The codes a lone "Alt" or "Shift" parses to are named without their redundant shift, as plain
  // "Alt" and "Shift"; asGiven keeps the code for the hex fallback.
  if (code == 0x1412) code = 0x1012;
  if (code == 0x1110) code = 0x1010;
  int shift = (code & kShiftMask) >> 8;
  int byte = code & 0xff;
  const KeyNameEntry* e = EntryOf(byte);
  // A key number without a name (an empty slot or outside both tables) is
  // no character either: such codes, and those with bits no name sets, are
  // shown as the number they are.
  const bool unnamedNumber = (code & KEY_VIRTUAL) && byte != 0 && !(e && e->name[0]);
  if ((code & kUnnamedKeyBits) || unnamedNumber) {
    out = "0x" + base::IntToStr(asGiven, 16);
    return false;
  }
  if (shift) out += std::string(kShiftNames[shift]) + " ";
  if (code & KEY_GREY) {
    // Grey is always written for a character code, but for a virtual key only when its entry
    // allows it.
    if (!(code & KEY_VIRTUAL) || (e && (e->flags & 0x80))) out += "Grey";
  } else if (code & KEY_KEYPAD) {
    out += "KeyPad";
  }
  // Virtual keys and the space character take their table name: 0x0120 gives "Shift Spacebar".
  if (((code & KEY_VIRTUAL) || byte == ' ') && e && e->name[0]) {
    out += e->name;
    return true;
  }
  // A letter after any prefix is shown in upper case, so 0x0261 gives "Ctrl A"; a bare letter
  // keeps its case.
  if (byte >= 0x20) {
    int ch = byte;
    if (!out.empty() && base::IsLetter(ch)) ch = base::ToUpper(ch);
    out += static_cast<char>(ch);
    return true;
  }
  // Key number 0 with KEY_VIRTUAL is Break; control characters below 0x20 without KEY_VIRTUAL fall
  // through to the hex form.
  if (byte == 0 && (code & KEY_VIRTUAL)) {
    out += "Break";
    return true;
  }
  out = "0x" + base::IntToStr(asGiven, 16);
  return false;
}

// The shift is written as one byte 1-7 before the name, but the length counts its full name and a
// space: Alt F1 (0x1470) writes "\x04F1" and returns 6, the length of "Alt F1". Nothing is written
// when the name is only hex.
int CompactKeyText(uint16_t code, std::string& out) {
  std::string name;
  int shift = (code & kShiftMask) >> 8;
  if (!KeyNameOf(static_cast<uint16_t>(code & ~kShiftMask), name)) return 0;
  if (name.size() == 1) name = base::UpperCase(name);
  int length = static_cast<int>(name.size());
  if (shift) {
    out += static_cast<char>(shift);
    length += static_cast<int>(std::char_traits<char>::length(kShiftNames[shift])) + 1;
  }
  out += name;
  return length;
}

// On failure all of `out` is cleared, not only the part this call would have added.
int KeySequenceText(uint16_t first, uint16_t second, std::string& out) {
  std::string text;
  int length = CompactKeyText(first, text);
  if (length == 0) {
    out.clear();
    return 0;
  }
  if (second != KEY_NONE) {
    text += ' ';
    int more;
    // Two Ctrl letters show as "Ctrl K B": the second key is only its upper-case letter and adds 1
    // to the length, 6 + 1 + 1 = 8.
    bool ctrlLetters = (first >> 8) == 0x02 && (second >> 8) == 0x02 &&
                       base::IsLetter(first & 0xff) && base::IsLetter(second & 0xff);
    if (ctrlLetters) {
      text += static_cast<char>(base::ToUpper(second & 0xff));
      more = 1;
    } else {
      more = CompactKeyText(second, text);
    }
    if (more == 0) {
      out.clear();
      return 0;
    }
    length += 1 + more;
  }
  out += text;
  return length;
}

// KeyNameOf's result is ignored, so a code without a name appears in hex within the text.
std::string KeySequenceName(uint16_t first, uint16_t second) {
  std::string text;
  KeyNameOf(first, text);
  if (second == KEY_NONE) return text;
  std::string more;
  KeyNameOf(second, more);
  bool ctrlLetters = (first >> 8) == 0x02 && (second >> 8) == 0x02 &&
                     base::IsLetter(first & 0xff) && base::IsLetter(second & 0xff);
  if (ctrlLetters) more = std::string(1, static_cast<char>(base::ToUpper(second & 0xff)));
  return text + " " + more;
}

// 0x100E is KEY_VIRTUAL with key number 14, HelpLine; any shift state matches.
bool IsHelpLineKey(uint16_t code) { return (code & ~kShiftMask) == 0x100E; }

}  // namespace zk::format
