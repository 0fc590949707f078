// The layout of sources (src/layout): what it changes and what it keeps,
// its refusals, and the edits and diffs it gives. Whether a layout changes
// the compiled file is the proof's (layout_proof_test.cpp).
#include <gtest/gtest.h>

#include "layout/diff.h"
#include "layout/layout.h"

namespace zk::layout {
namespace {

// One layout example: the text given and the exact text Layout must return. SCOPED_TRACE shows the
// name when the case fails.
struct Case {
  const char* name;
  const char* before;
  const char* after;
};

// The expected texts use the default two-blank step. Several cases pin rules that are easy to
// break. Key literals such as '<Ctrl  K>' keep their inner blanks. Comments keep their text and
// their trailing column. '$' lines, strings and letter case stay as written. Text between 'zkfmt:
// off' and 'zkfmt: on' is copied untouched, to the end of the source when never turned back on.
const Case kCases[] = {
    {"blocks indent, closing words dedent",
     "proc Main()\ninteger i\nif i\nwhile i\ni = i - 1\nendwhile\nelseif i < 0\nloop\nbreak\n"
     "endloop\nelse\nrepeat\ni = 1\nuntil i\nendif\nfor i = 1 to 3\ndo 2 times\nDown()\nenddo\n"
     "endfor\nend\n",
     "proc Main()\n  integer i\n  if i\n    while i\n      i = i - 1\n    endwhile\n"
     "  elseif i < 0\n    loop\n      break\n    endloop\n  else\n    repeat\n      i = 1\n"
     "    until i\n  endif\n  for i = 1 to 3\n    do 2 times\n      Down()\n    enddo\n"
     "  endfor\nend\n"},
    {"case arms",
     "proc P(integer x)\ncase x\nwhen 1, 2\nHalt\nwhen 3..5\nx = 0\notherwise\nx = 1\nendcase\nend\n",
     "proc P(integer x)\n  case x\n    when 1, 2\n      Halt\n    when 3..5\n      x = 0\n"
     "    otherwise\n      x = 1\n  endcase\nend\n"},
    {"a block opened and closed on one line",
     "proc A() end\nproc B()\nif 1 Halt endif\nend\n",
     "proc A() end\nproc B()\n  if 1 Halt endif\nend\n"},
    {"declarations with bodies, forward and external ones without",
     "forward proc Later()\nforward keydef K\ndll \"user32\"\nproc Beep(integer a)\nend\n"
     "menu M()\ntitle = \"M\"\n\"&A\", Halt\nend\nhelpdef H\n\"line\"\nend\nconfig\nTabWidth = 4\n"
     "endconfig\n",
     "forward proc Later()\nforward keydef K\ndll \"user32\"\n  proc Beep(integer a)\nend\n"
     "menu M()\n  title = \"M\"\n  \"&A\", Halt\nend\nhelpdef H\n  \"line\"\nend\nconfig\n"
     "  TabWidth = 4\nendconfig\n"},
    {"blanks: around operators, after commas, none in brackets or before a call",
     "proc P( integer a,string  s )\na=-a*( a+1 )-~a mod 2\ns=s[ 1..a ]+Str (a)+chr( 65 )\n"
     "a = a<>1 and not a==2 or a in 1 , 2\nMessage( \"x\" ;a:4 )\nreturn ( a )\nend\n",
     "proc P(integer a, string s)\n  a = -a * (a + 1) - ~a mod 2\n  s = s[1..a] + Str(a) + chr(65)\n"
     "  a = a <> 1 and not a == 2 or a in 1, 2\n  Message(\"x\"; a:4)\n  return (a)\nend\n"},
    {"a sign after a word that takes a value",
     "#define Low   -1\nproc P()\ninteger i\nfor i=10 downto -5\nendfor\nend\n",
     "#define Low -1\nproc P()\n  integer i\n  for i = 10 downto -5\n  endfor\nend\n"},
    {"key literals are one token; key tables line up",
     "<F1>  Halt\n<Ctrl  K>   <B>   BegLine()\n<Alt X> SaveFile()\nExit()\n\nkeydef K\n"
     "<Enter> x = <Ctrl  K>\n<HelpLine>   \"help\"\nend\n#define Key <Alt  K>\n",
     "<F1>          Halt\n<Ctrl  K> <B> BegLine()\n<Alt X>       SaveFile()\n"
     "              Exit()\n\nkeydef K\n  <Enter>    x = <Ctrl  K>\n  <HelpLine> \"help\"\nend\n"
     "#define Key <Alt  K>\n"},
    {"a key without a statement on its line",
     "<F9>\nHalt\n<F2> Halt\n",
     "<F9>\n  Halt\n<F2> Halt\n"},
    {"a less-than is no key",
     "proc P(integer a, integer b)\nif a<b and b>a\nHalt\nendif\nend\n",
     "proc P(integer a, integer b)\n  if a < b and b > a\n    Halt\n  endif\nend\n"},
    {"cmdmap entries line up",
     "cmdmap C\nflags = 1\n[BegLine] BegWindow()\n[EndLine]  EndWindow()\nBegLine()\nend\n",
     "cmdmap C\n  flags = 1\n  [BegLine] BegWindow()\n  [EndLine] EndWindow()\n"
     "            BegLine()\nend\n"},
    {"continued lines: in brackets under the bracket, else one step deeper",
     "proc P()\nMessage(\"a\";\n\"b\")\nx = 1 +\n2\nFoo(\n1,\n2\n)\nend\nconstant\nA = 1,\nB\n",
     "proc P()\n  Message(\"a\";\n          \"b\")\n  x = 1 +\n    2\n  Foo(\n    1,\n    2\n  )\nend\n"
     "constant\n  A = 1,\n  B\n"},
    {"#if sections indent; an include guard does not",
     "#ifndef G\n#define G 1\n#ifdef WIN32\ninteger w\n#else\ninteger u\n#endif\n#endif\n",
     "#ifndef G\n#define G 1\n#ifdef WIN32\n  integer w\n#else\n  integer u\n#endif\n#endif\n"},
    {"branches that open the same block",
     "#ifdef A\nproc R(integer a)\n#else\nproc R()\n#endif\nHalt\nend\n",
     "#ifdef A\n  proc R(integer a)\n#else\n  proc R()\n#endif\n  Halt\nend\n"},
    {"`#` stays apart from its name as written",
     "# if 1\n#define  X   1\n# endif\n",
     "# if 1\n  #define X 1\n# endif\n"},
    {"comments keep their text; trailing ones their column",
     "integer a   // a\ninteger bbbbbbbbbbbbbb // b\nproc P()\n      // inside\n  Halt /* x */ Halt\n"
     "    /* two\n       lines */\nend\n",
     "integer a   // a\ninteger bbbbbbbbbbbbbb // b\nproc P()\n  // inside\n  Halt /* x */ Halt\n"
     "  /* two\n     lines */\nend\n"},
    {"a comment before a closing word stays with the lines it was written with",
     "proc P()\n  Halt\n  // last\nend\nproc Q()\n  Halt\n// Q ends\nend\n",
     "proc P()\n  Halt\n  // last\nend\nproc Q()\n  Halt\n// Q ends\nend\n"},
    {"blank lines: one at most, none at the ends; no blanks at line ends",
     "\n\n proc P()   \n\n\n\n  Halt\t\nend\n\n\n",
     "proc P()\n\n  Halt\nend\n"},
    {"$ lines, strings and letter case stay",
     "$  Title   with  blanks  \nPROC Main()\nMESSAGE(\"a  ,b\" , 'c  \"d\"')\nEnd\n",
     "$  Title   with  blanks  \nPROC Main()\n  MESSAGE(\"a  ,b\", 'c  \"d\"')\nEnd\n"},
    {"zkfmt: off and on",
     "proc P()\n// zkfmt: off\n  x=1   \n      y=2\n// zkfmt: on\nz=3\nend\n",
     "proc P()\n// zkfmt: off\n  x=1   \n      y=2\n// zkfmt: on\n  z = 3\nend\n"},
    {"zkfmt: off to the end",
     "proc P()\n/* zkfmt: off */\n  x=1\nend",
     "proc P()\n/* zkfmt: off */\n  x=1\nend\n"},
    {"CR LF line ends stay CR LF; a final line end is added",
     "proc P()\r\nHalt\nend",
     "proc P()\r\n  Halt\r\nend\r\n"},
    {"an empty source stays empty", "", ""},
    {"only blank lines", "\n  \n\n", ""},
};

TEST(Layout, LaysOutAndIsStable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case is laid out twice. Laying out the first result again must give it back unchanged,
    // so a rule that moves text on every pass fails here even when the first output matches.
    LayoutResult r = Layout(c.before);
    ASSERT_FALSE(r.refused) << r.messageText;
    EXPECT_EQ(r.text, c.after);
    LayoutResult again = Layout(r.text);
    EXPECT_EQ(again.text, r.text) << "a second layout changes it";
  }
}

TEST(Layout, IndentWidthIsAnOption) {
  Style style;
  // With a step of 4, one level of nesting is 4 blanks and two levels are 8.
  style.indent = 4;
  EXPECT_EQ(Layout("proc P()\nif 1\nHalt\nendif\nend\n", style).text,
            "proc P()\n    if 1\n        Halt\n    endif\nend\n");
}

TEST(Layout, DeepBlocksStopAtTheDeepestIndentation) {
  // 100 nested ifs inside a proc would reach 101 levels. The test measures the leading blanks of
  // every output line and expects the widest to be kLevelMax steps of 2, so nesting past kLevelMax
  // indents no further.
  std::string text = "proc P()\n";
  for (int i = 0; i < 100; ++i) text += "if 1\n";
  for (int i = 0; i < 100; ++i) text += "endif\n";
  text += "end\n";
  LayoutResult r = Layout(text);
  size_t widest = 0;
  // Walks the line starts: next is the line end, and the loop moves past it. The blank count is
  // the first non-blank's offset from the line start.
  for (size_t at = 0, next; at < r.text.size(); at = next + 1) {
    next = r.text.find('\n', at);
    widest = std::max(widest, r.text.find_first_not_of(' ', at) - at);
  }
  EXPECT_EQ(widest, static_cast<size_t>(kLevelMax * 2));
}

// The compiler's lexical errors refuse a source, with the compiler's
// message; inside an `#if` section, which may be a false branch, the line
// is only kept as written.
TEST(Layout, LexicalErrorsRefuse) {
  struct Refusal {
    const char* source;
    int number;
  };
  // Each source holds one lexical error, paired with the number the first reported message must
  // carry.
  const Refusal kRefusals[] = {
      {"proc P()\n  Message(\"abc)\nend\n", 330},
      {"proc P()\n  x = 12abc\nend\n", 205},
      {"proc P()\n  x = _NoSuchName_\nend\n", 203},
      {"proc P()\n  x = 1 ? 2\nend\n", 346},
      {"proc P()\n/* never closed\nend\n", 326},
  };
  for (const Refusal& f : kRefusals) {
    SCOPED_TRACE(f.source);
    // A refused layout returns the source unchanged, and its message text begins with a 'File:'
    // line naming the file given to Layout.
    LayoutResult r = Layout(f.source, {}, "bad.s");
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.text, f.source);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages[0].number, f.number);
    EXPECT_EQ(r.messageText.rfind("File: bad.s\n", 0), 0u) << r.messageText;
  }
  LayoutResult r = Layout("proc P()\n  x = 1\n  Message(\"abc)\nend\n", {}, "bad.s");
  EXPECT_NE(r.messageText.find("Error   2330  (3,11)     String not terminated"),
            std::string::npos)
      << r.messageText;

  // Inside an #ifdef section the unterminated string and the '?' do not refuse the source. Those
  // lines are copied as written, the clean 'y=1' still gets blanks and indentation, and the #
  // lines are indented one step.
  r = Layout("proc P()\n#ifdef NEVER\n  x  =  \"abc\n x  =  1 ? 2\n   y=1\n#endif\nend\n");
  EXPECT_FALSE(r.refused) << r.messageText;
  EXPECT_EQ(r.text,
            "proc P()\n  #ifdef NEVER\n  x  =  \"abc\n x  =  1 ? 2\n    y = 1\n  #endif\nend\n");
}

TEST(Layout, LineMapFollowsDroppedBlankLines) {
  LayoutResult r = Layout("\nproc P()\n\n\n\nend\n");
  EXPECT_EQ(r.lineMap, (std::vector<int>{-1, 0, 1, -1, -1, 2}));
}

TEST(Layout, EditsCoverOnlyTheChangedLinesOfTheRange) {
  const std::string src = "proc P()\nHalt\n  Halt\nHalt\nend";
  LayoutResult r = Layout(src);
  std::vector<LineEdit> all = LayoutEdits(src, r, 0, 1000);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].startLine, 1);
  EXPECT_EQ(all[0].endLine, 2);
  EXPECT_EQ(all[0].endCharacter, 0);
  EXPECT_EQ(all[0].newText, "  Halt\n");
  // The last line has no line end: the edit ends at its end.
  EXPECT_EQ(all[1].startLine, 3);
  EXPECT_EQ(all[1].endLine, 4);
  EXPECT_EQ(all[1].endCharacter, 3);
  EXPECT_EQ(all[1].newText, "  Halt\nend\n");

  std::vector<LineEdit> range = LayoutEdits(src, r, 2, 3);
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0].startLine, 3);
  EXPECT_EQ(range[0].endLine, 4);
  EXPECT_EQ(range[0].endCharacter, 0);
  EXPECT_EQ(range[0].newText, "  Halt\n");

  // Dropped blank lines are replaced by nothing; characters count in bytes.
  const std::string blanks = "proc P()\n\n\n\nend // \xc3\xa9\xf0\x9f\x98\x80";
  r = Layout(blanks);
  range = LayoutEdits(blanks, r, 0, 10);
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0].startLine, 2);
  EXPECT_EQ(range[0].endLine, 4);
  EXPECT_EQ(range[0].endCharacter, 13);
  EXPECT_EQ(range[0].newText, "end // \xc3\xa9\xf0\x9f\x98\x80\n");

  // The unterminated string refuses the source, so no edits are given.
  EXPECT_TRUE(LayoutEdits("x = \"a\n", Layout("x = \"a\n"), 0, 10).empty());
}

TEST(Layout, DiffIsUnified) {
  const std::string src = "proc P()\nHalt\nend";
  std::string diff = UnifiedDiff(src, Layout(src), "p.s");
  EXPECT_EQ(diff,
            "--- a/p.s\n+++ b/p.s\n@@ -1,3 +1,3 @@\n proc P()\n-Halt\n-end\n"
            "\\ No newline at end of file\n+  Halt\n+end\n");
  EXPECT_EQ(UnifiedDiff("end\n", Layout("end\n"), "p.s"), "");

  // Changes far apart make hunks of their own, with three lines around.
  std::string two = "proc P()\nHalt\n";
  for (int i = 0; i < 16; ++i) two += "  Halt\n";
  two += "Halt\nend\n";
  diff = UnifiedDiff(two, Layout(two), "p.s");
  EXPECT_EQ(diff,
            "--- a/p.s\n+++ b/p.s\n@@ -1,5 +1,5 @@\n proc P()\n-Halt\n+  Halt\n   Halt\n   Halt\n"
            "   Halt\n@@ -16,5 +16,5 @@\n   Halt\n   Halt\n   Halt\n-Halt\n+  Halt\n end\n");
}

}  // namespace
}  // namespace zk::layout
