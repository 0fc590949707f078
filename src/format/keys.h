// Key names: the 16-bit key codes the compiler shares with the editor, the
// conversion of key literals such as <CtrlAlt F1> into codes, and the
// reverse mapping from a code to its name. Lexical data: the parsers read
// key literals with it, the key tables and menus store its codes and
// texts, and the disassembler names keys by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::format {

constexpr uint16_t KEY_VIRTUAL = 0x1000;
constexpr uint16_t KEY_KEYPAD = 0x2000;
constexpr uint16_t KEY_GREY = 0x8000;
constexpr uint16_t KEY_NONE = 0xFFFF;
constexpr uint16_t kShiftMask = 0x0700;
// Bits that no key name produces; a code with one of them has no name.
constexpr uint16_t kUnnamedKeyBits = 0x4800;

// ParseKeyText status bits.
constexpr int kKeyUnknown = 0x100;
constexpr int kKeyNumeric = 0x200;
constexpr int kKeyBlameValid = 0x400;
constexpr int kKeyShiftWord = 0x800;

struct KeyParse {
  uint16_t code;
  int status;  // the bits above; bits 0-7: offset of the word to blame
};

// Characters of a key literal that are looked at; the rest is ignored.
constexpr size_t kKeyTextMax = 255;

// One key literal's text to a code; no messages.
KeyParse ParseKeyText(const std::string& text, uint16_t code = KEY_NONE);
// The word of `text` that a parse with kKeyBlameValid blames (empty when
// none begins at the offset it names).
std::string BlamedKeyWord(const std::string& text, const KeyParse& p);
// The name of a key code; false when the result is only a hex number.
bool KeyNameOf(uint16_t code, std::string& out);
// The compact form used by menus and key tables: a leading byte 1..7 for
// the shift state, then the name. Returns the display length (0: none).
int CompactKeyText(uint16_t code, std::string& out);
int KeySequenceText(uint16_t first, uint16_t second, std::string& out);
// One key or a two-key sequence by name, as people write it: "Ctrl K B",
// "Ctrl K F1", "Alt X".
std::string KeySequenceName(uint16_t first, uint16_t second);
bool IsHelpLineKey(uint16_t code);
// The name of a shift state 1..7.
const char* ShiftStateName(int index);
constexpr int kShiftStateCount = 7;

// The key names a literal may use after its shift state, in key-number
// order, with the prefixes each may take.
struct NamedKey {
  const char* name;
  bool grey;    // may be written GreyName
  bool keypad;  // may be written KeyPadName
};
std::vector<NamedKey> NamedKeys();

}  // namespace zk::format
