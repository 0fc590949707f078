// The text of a document: lines as the compiler counts them, positions
// past the end, and incremental edits as editors send them.
#include <gtest/gtest.h>

#include "lsp/text.h"

namespace zk::lsp {
namespace {

TEST(LspText, LinesEndAsTheCompilerCountsThem) {
  // CR LF, a lone CR and a lone LF are one line end each; LF CR is two.
  Text t("a\r\nbb\rccc\nd\n\re");
  ASSERT_EQ(t.LineCount(), 6);
  EXPECT_EQ(t.Line(0), "a");
  EXPECT_EQ(t.Line(1), "bb");
  EXPECT_EQ(t.Line(2), "ccc");
  EXPECT_EQ(t.Line(3), "d");
  EXPECT_EQ(t.Line(4), "");
  EXPECT_EQ(t.Line(5), "e");
  EXPECT_EQ(t.Line(6), "");
  EXPECT_EQ(t.Offset({1, 1}), 4u);
  EXPECT_EQ(t.PositionOf(4), (Pos{1, 1}));
  // Inside a CR LF pair is the end of its line.
  EXPECT_EQ(t.PositionOf(2), (Pos{0, 1}));
  EXPECT_EQ(Text("").LineCount(), 1);
}

TEST(LspText, PositionsPastTheEndAreClamped) {
  Text t("ab\ncd");
  EXPECT_EQ(t.Offset({0, 99}), 2u);    // the end of its line, not the next line
  EXPECT_EQ(t.Offset({7, 0}), 5u);     // the end of the text
  EXPECT_EQ(t.Offset({-3, -3}), 0u);
  EXPECT_EQ(t.PositionOf(99), (Pos{1, 2}));
}

TEST(LspText, IncrementalEdits) {
  Text t("proc Main()\r\n  x = 1\r\nend\r\n");
  // A line joined to the next, an insertion of lines, a deletion over a
  // line end, an edit whose range is given backwards, one past the end.
  t.Replace({{0, 11}, {1, 2}}, " ");
  EXPECT_EQ(t.Bytes(), "proc Main() x = 1\r\nend\r\n");
  t.Replace({{0, 12}, {0, 12}}, "integer x\n  ");
  EXPECT_EQ(t.Bytes(), "proc Main() integer x\n  x = 1\r\nend\r\n");
  EXPECT_EQ(t.LineCount(), 4);
  EXPECT_EQ(t.Line(1), "  x = 1");
  t.Replace({{2, 0}, {1, 7}}, "");
  EXPECT_EQ(t.Bytes(), "proc Main() integer x\n  x = 1end\r\n");
  t.Replace({{40, 0}, {50, 0}}, "// more\n");
  EXPECT_EQ(t.Line(2), "// more");
}

}  // namespace
}  // namespace zk::lsp
