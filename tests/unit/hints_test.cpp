// The hints beside numbered messages: each kind of note on a source that
// shows it, and how the hint lines read under a numbered line.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/compile.h"
#include "test_util.h"

namespace zk {
namespace {

// The notes of the first warning or error a source gives, as
// "(line,col): text" or "text" for a note without a place.
std::vector<std::string> NotesOf(const std::string& source, std::vector<std::string> options = {}) {
  MemorySources sources("/src");
  sources.Add("main.s", source);
  CompileRequest request;
  request.sources = &sources;
  request.names.sourceName = "main.s";
  EXPECT_TRUE(ApplyOptionWords(request, options));
  CompileResult r = Compile(request);
  std::vector<std::string> notes;
  auto m = std::find_if(r.messages.begin(), r.messages.end(),
                        [](const MessageRecord& x) { return x.kind != MessageClass::Note; });
  if (m == r.messages.end()) return {"(no message)"};
  for (const RelatedNote& n : m->notes)
    notes.push_back(n.line > 0 ? "(" + std::to_string(n.line) + "," + std::to_string(n.column) +
                                     "): " + n.text
                               : n.text);
  return notes;
}

using Notes = std::vector<std::string>;

struct Case {
  const char* what;
  std::string source;
  Notes notes;
};

const char kHelper[] = "integer n\nproc Helper(integer a)\nend\nproc Main()\n";

TEST(Hints, EachKindOfNote) {
  const std::string h = kHelper;
  const Case cases[] = {
      {"a block left open at the end of the file",
       "proc Main()\n  while 1\n    if 1\n",
       {"(3,5): 'if' begins here and is not closed", "(2,3): 'while' begins here and is not closed",
        "(1,1): 'proc Main' begins here and is not closed"}},
      {"a keydef left open", "keydef K\n<F1> Exit()\n", {"(1,1): 'keydef K' begins here and is not closed"}},
      {"a conditional section left open", "#if 1\nproc Main() end\n",
       {"(1,1): this conditional section has no '#endif'"}},
      {"a procedure not closed before the next",
       "proc A()\n  integer x\nproc Main()\nend\n",
       {"(1,1): 'proc A' begins here and is not closed before this declaration"}},
      {"too many arguments for a built-in", h + "  Down(1, 2)\nend\n",
       {"(5,3): Down([integer]) -> flag takes 0 to 1 arguments; this call gives 2"}},
      {"too few arguments for a built-in", h + "  n = Length(GetText(1))\nend\n",
       {"(5,14): GetText(integer, integer) -> string takes 2 arguments; this call gives 1"}},
      {"too many arguments for a procedure", h + "  Helper(1, 2)\nend\n",
       {"(5,3): Helper(integer) takes 1 argument; this call gives 2"}},
      {"none where one is needed", h + "  Helper()\nend\n",
       {"(5,3): Helper(integer) takes 1 argument; this call gives 0"}},
      {"a reserved name that is a built-in command", "proc Main()\n  integer inword\nend\n",
       {"'inword' is the built-in command InWord(integer) -> integer: choose another name"}},
      {"a define named like a built-in command", "#define VERSION 3\nproc Main() end\n",
       {"'VERSION' is the built-in command Version() -> integer: choose another name"}},
      {"a name mistyped", h + "  n = Helpr(1)\nend\n", {"did you mean 'Helper' or 'Help'?"}},
      {"a variable mistyped", h + "  n = nn + 1\nend\n", {"did you mean 'n' or 'on'?"}},
      {"'=' for a comparison", h + "  if n = 3\n    n = 1\n  endif\nend\n",
       {"(5,8): to compare, write '=='", "(5,10): the fault is at the end of line 5, after '3'"}},
      {"a procedure named without brackets", h + "  n = Helper\nend\n",
       {"(5,7): 'Helper' is a procedure: a call needs '()', even without arguments"}},
      {"a menu item's command without brackets",
       "proc Stats() end\nmenu M()\n  \"&Stats\", Stats\nend\nproc Main() M() end\n",
       {"(3,13): 'Stats' is a procedure: a call needs '()', even without arguments"}},
      {"return without its value", "integer proc F()\n  return\nend\nproc Main() F() end\n",
       {"(2,3): the fault is at the end of line 2, after 'return'"}},
      {"a division by zero found at the next line", h + "  n = 10 / 0\n  n = 1\nend\n",
       {"(5,12): the fault is at the end of line 5, after '0'"}},
      {"a define without a value", "#define X\nproc Main() end\n",
       {"(1,9): '#define X' has no value on its line: a define needs one, as in '#define X 1'"}},
      {"a type mismatch", h + "  n = \"ab\"\nend\n", {"expected an integer, found a string"}},
  };
  for (const Case& tc : cases) EXPECT_EQ(NotesOf(tc.source), tc.notes) << tc.what;
}

// A procedure's own messages come when its `end` has been read; when the
// file ends right after it, the block is closed all the same.
TEST(Hints, ABlockClosedAtTheEndOfTheFileIsNotCalledOpen) {
  MemorySources sources("/src");
  sources.Add("main.s", "proc Main()\n  integer n\n  n = 1\nend");
  CompileRequest request;
  request.sources = &sources;
  request.names.sourceName = "main.s";
  CompileResult r = Compile(request);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].number, 2);
  EXPECT_TRUE(r.messages[0].notes.empty());
}

// Options are judged where zk32 reads its command line: their messages
// name the option and what it clashes with.
TEST(Hints, OptionsOfTheCommandLine) {
  test::TempDir d;
  std::string src = d.Write("a.s", "proc Main() end\n");
  struct OptionCase {
    const char* option;
    const char* lines;
  };
  const OptionCase cases[] = {
      {"-dLevel=abc", "    note: in the option '-dLevel=abc'\n"},
      {"-dWIN32", "    note: in the option '-dWIN32'\n    note: 'WIN32' is predefined, with the value 1\n"},
  };
  for (const OptionCase& tc : cases) {
    StringConsole out;
    Context run(out);
    driver::Run(run, {"zk32", "-q", "--hints", tc.option, src});
    EXPECT_NE(out.output.find(tc.lines), std::string::npos) << out.output;
  }
}

// Under the numbered line: the source line with a caret under the column
// (tabs kept, so that it lines up), then the notes, with their place when
// they have one and its file when it is another.
TEST(Hints, HowTheLinesRead) {
  MessageRecord m;
  m.fileName = "main.s";
  m.line = 12;
  m.column = 7;
  m.notes = {{"did you mean 'count'?", "", 0, 0},
             {"'proc Main' begins here", "main.s", 3, 1},
             {"declared here", "lib.inc", 40, 9}};
  EXPECT_EQ(base::HintText(m, "\tx = cuont + 1"),
            "       12 | \tx = cuont + 1\n"
            "          | \t     ^\n"
            "    note: did you mean 'count'?\n"
            "    note: (3,1): 'proc Main' begins here\n"
            "    note: lib.inc(40,9): declared here\n");
  m.column = 0;  // a message at no place in the line: no caret
  m.notes.clear();
  EXPECT_EQ(base::HintText(m, "x = 1"), "");
}

// Hints are for people: none unless asked for (or on a terminal), and the
// numbered lines read the same either way.
TEST(Hints, OnlyWhenAskedFor) {
  test::TempDir d;
  std::string src = d.Write("a.s", std::string(kHelper) + "  Down(1, 2)\nend\n");
  std::string plain, hinted, off;
  for (auto [words, out] : {std::pair{std::vector<std::string>{}, &plain},
                            std::pair{std::vector<std::string>{"--hints"}, &hinted},
                            std::pair{std::vector<std::string>{"--hints", "--no-hints"}, &off}}) {
    StringConsole console;
    Context run(console);
    std::vector<std::string> args = {"zk32", "-q"};
    args.insert(args.end(), words.begin(), words.end());
    args.push_back(src);
    driver::Run(run, args);
    *out = console.output;
  }
  EXPECT_EQ(plain, off);
  EXPECT_EQ(plain.find("note:"), std::string::npos) << plain;
  EXPECT_NE(hinted.find("Error   2336  (5,9)      ')' expected\n        5 |   Down(1, 2)\n"),
            std::string::npos)
      << hinted;
  StringConsole terminal("", true);
  Context run(terminal);
  driver::Run(run, {"zk32", "-q", src});
  EXPECT_NE(terminal.output.find("    note: (5,3): Down"), std::string::npos) << terminal.output;
}

}  // namespace
}  // namespace zk
