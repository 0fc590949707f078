// Many random and damaged sources compiled in one process: whatever the
// input, the compiler ends through its finish step with a message or a file,
// and never crashes, hangs or writes outside its buffers (the sanitizer
// build runs this too).
#include <gtest/gtest.h>

#include <random>

#include "test_util.h"

namespace zk {
namespace {

// Tokens drawn at random to build sources: keywords, built-in names, literals, operators, whole
// preprocessor and description lines that carry their own newline, comments and key names, so any
// pair of them can meet in any order.
const char* const kWords[] = {
    "proc", "end", "integer", "string", "constant", "register", "if", "elseif", "else",
    "endif", "while", "endwhile", "repeat", "until", "loop", "endloop", "for", "to",
    "downto", "by", "endfor", "do", "times", "enddo", "case", "when", "otherwise",
    "endcase", "goto", "return", "halt", "break", "continue", "and", "or", "not", "in",
    "iif", "abs", "chr", "asc", "length", "sizeof", "str", "min", "max", "keyname",
    "color", "chrset", "tabset", "forward", "public", "protected", "dll", "binary",
    "var", "Main", "x", "y", "s", "r", "r.ax", "Left", "Write", "Message", "SubStr",
    "AbandonFile", "Format", "Addr", "1", "0", "255", "0x7fffffff", "10h", "\"abc\"",
    "'q'", "\"\"", "(", ")", "[", "]", ",", ";", ":", "..", "=", "==", "<>", "<", ">",
    "<=", ">=", "+", "-", "*", "/", "mod", "shl", "shr", "&", "^", "|", "~", "\n",
    "#define D 1\n", "#ifdef D\n", "#else\n", "#endif\n", "#if 1\n", "$ text\n",
    "<F1>", "_INSERT_", "_bad_", "/* c */", "// c\n",
};

// Each of the three framing parts (declarations, the Main header, the closing end) appears with
// chance one half, so many sources are unfinished or have statements outside any procedure.
std::string RandomSource(std::mt19937& rng) {
  std::string src;
  if (rng() % 2) src += "integer x, y\nstring s[20]\nregister r\n";
  if (rng() % 2) src += "proc Main()\n";
  // From 0 to 59 tokens, each followed by a space so neighbours stay separate tokens.
  int n = static_cast<int>(rng() % 60);
  for (int i = 0; i < n; ++i) {
    src += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    src += ' ';
  }
  if (rng() % 2) src += "\nend\n";
  return src;
}

TEST(Robustness, RandomSourcesAlwaysFinish) {
  test::TempDir d;
  // A fixed seed makes the 400 sources the same on every run, so a failing round repeats.
  std::mt19937 rng(20261216);
  for (int round = 0; round < 400; ++round) {
    // The same file name is rewritten each round, so the directory holds one source at a time.
    std::string src = d.Write("r.s", RandomSource(rng));
    StringConsole out;
    // A fresh Context per run keeps any state of one compile from reaching the next.
    auto c = std::make_unique<Context>(out);
    int status = driver::Run(*c, {"zk32", "-q", src});
    EXPECT_GE(status, 0);
    EXPECT_LE(status, 2);
    // Ending through the finish step is required whatever the status, not only on success.
    EXPECT_TRUE(c->finished);
  }
}

TEST(Robustness, LongLinesAndTokens) {
  test::TempDir d;
  // Each case goes past a limit in its own place: a string literal longer than its 255-character
  // variable, a long procedure name, a long declared name, long description lines, a long key
  // name, and long runs of open parentheses or unary minus.
  const std::string cases[] = {
      "proc Main() string s[255] s = \"" + std::string(1100, 'a') + "\" end",
      "proc " + std::string(300, 'n') + "() end",
      "integer " + std::string(2000, 'v') + "\n",
      "$ " + std::string(3000, 'd') + "\n$ " + std::string(400, 'e') + "\nproc Main() end",
      "proc Main() x = <" + std::string(1500, 'k') + "> end",
      std::string(5000, '(') + "\n",
      "proc Main() integer i i = " + std::string(3000, '-') + "1 end",
  };
  for (const std::string& text : cases) {
    std::string src = d.Write("l.s", text);
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    int status = driver::Run(*c, {"zk32", "-q", src});
    // Only a status in range is checked; whether a case compiles or fails is left open.
    EXPECT_LE(status, 2);
  }
}

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  // Reserving the full size first keeps the repeated appends from regrowing the buffer for the
  // 100000-piece cases.
  out.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Nesting far deeper than the stack holds ends with a message, through the
// finish step (the stale compiled file goes, as after any failed compile).
TEST(Robustness, DeepNestingEndsWithAMessage) {
  test::TempDir d;
  const std::string head = "proc Main() integer i, j j = 1\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // Every case nests 10000 to 100000 levels deep, twenty times or more the bound of 500; the head
  // declares i and j so that the nesting is the only fault.
  const Case cases[] = {
      {"parentheses", head + "i = " + Repeat("(", 100000) + "j" + Repeat(")", 100000) + " end\n"},
      {"unary minus", head + "i = " + Repeat("-", 100000) + "j end\n"},
      {"not", head + "i = " + Repeat("not ", 100000) + "j end\n"},
      {"abs", head + "i = " + Repeat("abs(", 50000) + "j" + Repeat(")", 50000) + " end\n"},
      {"calls", head + "i = " + Repeat("AdjPtr(j, ", 20000) + "j" + Repeat(")", 20000) + " end\n"},
      {"right operands", head + "i = " + Repeat("j + (", 50000) + "j" + Repeat(")", 50000) + " end\n"},
      {"if", head + Repeat("if j > 0\n", 10000) + Repeat("endif\n", 10000) + "end\n"},
      {"while", head + Repeat("while j > 0\n", 10000) + Repeat("endwhile\n", 10000) + "end\n"},
      {"loop", "proc Main()\n" + Repeat("loop\n", 100000) + "break\n" + Repeat("endloop\n", 100000) + "end\n"},
      {"repeat", head + Repeat("repeat\n", 100000) + Repeat("until j\n", 100000) + "end\n"},
      {"constant expression", "#if " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "\n#endif\n"},
  };
  for (const Case& tc : cases) {
    std::string src = d.Write("deep.s", tc.text);
    // A stale compiled file is written before each run so that its removal by the finish step can
    // be seen.
    std::string mac = d.Write("deep.mac", "stale");
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 2) << tc.what;
    EXPECT_NE(out.output.find("Nesting exceeds 500 levels"), std::string::npos)
        << tc.what << "\n" << out.output.substr(0, 400);
    EXPECT_FALSE(base::FileExists(mac)) << tc.what;
  }
}

// Real sources stay far from the bound, and a long elseif chain is no
// nesting at all.
TEST(Robustness, NestingBelowTheBoundCompiles) {
  test::TempDir d;
  std::string chain = "proc Main() integer i, j j = 1\nif j == 0 i = 0\n";
  // k runs from 1 to 1499, giving 1499 elseif arms after the if; each arm sits beside the last
  // rather than inside it, so the depth stays at one.
  for (int k = 1; k < 1500; ++k) chain += "elseif j == " + std::to_string(k) + " i = 1\n";
  chain += "else i = 2 endif\nend\n";
  // 450 parentheses and 200 loops stay below the 500-level bound, so each of these must compile
  // with status 0.
  const std::string cases[] = {
      "proc Main() integer i, j j = 1 i = " + Repeat("(", 450) + "j" + Repeat(")", 450) + " end\n",
      "proc Main() integer i, j j = 1\n" + Repeat("while j > 0\n", 200) + "j = 0\n" +
          Repeat("endwhile\n", 200) + "end\n",
      chain,
  };
  for (const std::string& text : cases) {
    std::string src = d.Write("ok.s", text);
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 0) << out.output.substr(0, 400);
  }
}

}  // namespace
}  // namespace zk
