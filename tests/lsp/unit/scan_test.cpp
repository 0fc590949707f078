// The tolerant reading of a text: what makes a key literal, a comment, a
// description line and a directive, as the compiler's lexer decides it;
// and the outline's include lines and items when an `end` is missing.
#include <gtest/gtest.h>

#include "lsp/outline.h"
#include "lsp/scan.h"

namespace zk::lsp {
namespace {

std::vector<std::string> Kinds(std::string_view text) {
  static const char* const names[] = {"word", "number", "string", "key", "directive",
                                      "description", "comment", "op", "invalid"};
  std::vector<std::string> out;
  for (const Token& t : Scan(text))
    out.push_back(std::string(names[static_cast<int>(t.kind)]) + ":" + std::string(TokenText(text, t)));
  return out;
}

TEST(LspScan, TokensAsTheLexerMakesThem) {
  // A `<` that starts a line (comments do not count) opens a key; <>> is
  // the key >; inside a line `<` compares, unless an operand begins there.
  EXPECT_EQ(Kinds("  /* c */ <Ctrl K> <B> x\n<>> a < b, k == <F1>"),
            (std::vector<std::string>{"comment:/* c */", "key:<Ctrl K>", "key:<B>", "word:x",
                                      "key:<>>", "word:a", "op:<", "word:b", "op:,", "word:k",
                                      "op:==", "key:<F1>"}));
  EXPECT_EQ(Kinds("$ a description\nx = 'it''s' // note\n#include [\"a.inc\"] 12ab @"),
            (std::vector<std::string>{"description:$ a description", "word:x", "op:=",
                                      "string:'it'", "string:'s'", "comment:// note",
                                      "directive:#include", "op:[", "string:\"a.inc\"", "op:]",
                                      "number:12ab", "invalid:@"}));
  std::vector<Token> t = Scan("\"open\n/* never\nclosed");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_FALSE(t[0].closed);
  EXPECT_FALSE(t[1].closed);
  EXPECT_EQ(t[1].endLine, 2);
}

TEST(LspOutline, IncludesAndAMissingEnd) {
  std::string text =
      "#include \"a.inc\"\n"
      "#INCLUDE [\"sub\\b.inc\"]\n"
      "// #include \"not.inc\"\n"
      "proc First()\n"
      "  if x\n"
      "proc Second()\n"
      "end\n";
  Outline o = ReadOutline(text, Scan(text));
  ASSERT_EQ(o.includes.size(), 2u);
  EXPECT_EQ(o.includes[0].name, "a.inc");
  EXPECT_FALSE(o.includes[0].mainDirectory);
  EXPECT_EQ(o.includes[1].name, "sub\\b.inc");
  EXPECT_TRUE(o.includes[1].mainDirectory);
  // First has lost its `end`: it ends where Second begins.
  ASSERT_EQ(o.items.size(), 2u);
  EXPECT_EQ(o.items[0].name, "First");
  EXPECT_EQ(o.items[0].range.end, (Pos{4, 6}));
  EXPECT_EQ(o.items[1].name, "Second");
  EXPECT_EQ(o.items[1].range, (Range{{5, 0}, {6, 3}}));
}

}  // namespace
}  // namespace zk::lsp
