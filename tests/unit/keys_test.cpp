/*
 * Tests the key-name conversions of format/keys.h in both directions, and the frontend's key
 * literal reader. ParseKeyText turns text into a 16-bit code and marks a failure with the
 * kKeyUnknown status bit. KeyNameOf, CompactKeyText and KeySequenceText turn codes back into text.
 * KeyFromLiteral runs inside a compile context from the test Harness, where it also writes notes
 * and errors and can take a declared symbol's value.
 */
#include "format/keys.h"

#include <gtest/gtest.h>

#include "frontend/key_literal.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace format;
using frontend::KeyFromLiteral;
using test::Harness;

// Each case pairs a text with the code its parse must give, with no kKeyUnknown bit. A lone letter
// keeps its case ('a' gives 0x0061, 'A' gives 0x0041). Blanks around the text are dropped. A 0x
// number is taken as the code itself. 'Shift' or 'Alt' alone is a key of its own.
TEST(KeyNames, TextToCode) {
  struct Case {
    const char* text;
    uint16_t code;
  };
  const Case cases[] = {
      {"Shift a", 0x0041},   {"Shift 1", 0x0021},     {"Shift !", 0x0121},
      {"a", 0x0061},         {"A", 0x0041},           {"Ctrl A", 0x0261},
      {"AltShift X", 0x0578}, {"Enter", 0x100D},      {"GreyEnter", 0x900D},
      {"Grey*", 0x802A},     {"KeyPad5", 0x2035},     {"Spacebar", 0x0020},
      {"Ctrl Spacebar", 0x0220}, {"Shift", 0x1110},   {"Alt", 0x1412},
      {"0x0261", 0x0261},    {"5", 0x0035},           {"F1", 0x1070},
      {"CtrlAlt F1", 0x1670}, {"  Escape ", 0x101B},  {"Shift Tab", 0x1109},
  };
  for (const Case& tc : cases) {
    KeyParse p = ParseKeyText(tc.text);
    EXPECT_EQ(p.status & kKeyUnknown, 0) << tc.text;
    EXPECT_EQ(p.code, tc.code) << tc.text;
  }
  // Every text here must set kKeyUnknown. 'Ctrl' alone fails although 'Shift' and 'Alt' alone
  // parse above. 'Alt Shift X' fails although 'AltShift X' parses, so joined modifiers must be one
  // word.
  for (const char* bad : {"KeyPadEnter", "Grey5", "Ctrl", "12x", "Alt Shift X", "NoSuchKey",
                          "Enter Enter", ""}) {
    EXPECT_NE(ParseKeyText(bad).status & kKeyUnknown, 0) << bad;
  }
}

TEST(KeyNames, CodeToName) {
  struct Case {
    uint16_t code;
    const char* name;
    bool named;
  };
  // named is what KeyNameOf returns: true when a name was found, false when it fell back to
  // lowercase hex without leading zeros, as '0x5' for 0x0005. 0x00FF is named by its own byte.
  const Case cases[] = {
      {0x0261, "Ctrl A", true}, {0x900D, "GreyEnter", true}, {0x2035, "KeyPad5", true},
      {0x1070, "F1", true},     {0x1110, "Shift", true},     {0x1412, "Alt", true},
      {0x0020, "Spacebar", true}, {0x1000, "Break", true},   {0x0041, "A", true},
      {0x0005, "0x5", false},   {0x1190, "Shift NumLock", true}, {0x802A, "Grey*", true},
      // Key numbers without a name and bits no name sets are numbers.
      {0xFFFF, "0xffff", false}, {0x1030, "0x1030", false},    {0x1088, "0x1088", false},
      {0x0861, "0x861", false},  {0x4041, "0x4041", false},    {0x00FF, "\xff", true},
  };
  for (const Case& tc : cases) {
    std::string name;
    EXPECT_EQ(KeyNameOf(tc.code, name), tc.named) << std::hex << tc.code;
    EXPECT_EQ(name, tc.name) << std::hex << tc.code;
  }
}

TEST(KeyNames, CompactTextAndSequences) {
  std::string out;
  // The returned count is the length of the spelled-out text, not of the bytes written: 0x0261
  // counts 6 but writes only two bytes.
  EXPECT_EQ(CompactKeyText(0x1070, out), 2);
  EXPECT_EQ(out, "F1");
  out.clear();
  EXPECT_EQ(CompactKeyText(0x0261, out), 6);  // "Ctrl" + blank + "A"
  EXPECT_EQ(out, std::string("\x02") + "A");
  out.clear();
  EXPECT_EQ(KeySequenceText(0x026B, 0x0262, out), 8);  // Ctrl K B
  EXPECT_EQ(out, std::string("\x02") + "K B");
  out.clear();
  EXPECT_EQ(KeySequenceText(0x026B, 0x1070, out), 9);
  EXPECT_EQ(out, std::string("\x02") + "K F1");
  out.clear();
  // A code with no name gives an empty sequence text and a count of 0.
  EXPECT_EQ(KeySequenceText(0x0005, KEY_NONE, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(IsHelpLineKey(0x100E));
  EXPECT_TRUE(IsHelpLineKey(0x110E));
  EXPECT_FALSE(IsHelpLineKey(0x100D));
}

TEST(KeyNames, LiteralMessagesAndConstants) {
  {
    // Each block has its own Harness. The first token is read so that KeyFromLiteral has a current
    // position to report at, (1,1).
    Harness h;
    h.Open("x");
    h.Next();
    uint16_t code = 0;
    EXPECT_TRUE(KeyFromLiteral(*h.c, "0x0261", code));
    EXPECT_EQ(code, 0x0261);
    EXPECT_NE(h.out().find("Note    0005  (1,1)      KOR name for key <0x0261> is <Ctrl A>"),
              std::string::npos)
        << h.out();
  }
  {
    Harness h;
    h.Open("x y");
    h.Next();
    uint16_t code = 0;
    // The error names the word at which the parse broke, here 'Shift', not the whole text.
    EXPECT_FALSE(KeyFromLiteral(*h.c, "Alt Shift X", code));
    EXPECT_NE(h.out().find("Error   2213  (1,1)      unknown key 'Shift' in <Alt Shift X>"),
              std::string::npos)
        << h.out();
    EXPECT_EQ(h.tok().text, "y");  // one token is skipped
    EXPECT_FALSE(KeyFromLiteral(*h.c, "Nope", code));
    EXPECT_NE(h.out().find("unknown key <Nope>"), std::string::npos);
    // A text made only of blanks is refused as well.
    EXPECT_FALSE(KeyFromLiteral(*h.c, "   ", code));
  }
  {
    Harness h;
    h.Open("x");
    h.Next();
    bool found = false;
    // A global data symbol named MyKey makes the literal resolve to the value stored on the
    // symbol, 0x1234, instead of to a parsed key name. Its kind, flags and value are set by hand
    // after insertion.
    Symbol* k = frontend::InsertSymbol(*h.c, found, {0, 1, 1}, 1, h.c->sym.global, "MyKey");
    k->kind = SK_DATA;
    k->flags = 0x1f;
    k->value = 0x1234;
    uint16_t code = 0;
    EXPECT_TRUE(KeyFromLiteral(*h.c, "MyKey", code));
    EXPECT_EQ(code, 0x1234);
  }
}

}  // namespace
}  // namespace zk
