// Many random and damaged sources compiled in one process: whatever the
// input, the compiler ends through its finish step with a message or a file,
// and never crashes, hangs or writes outside its buffers (the sanitizer
// build runs this too).
#include <gtest/gtest.h>

#include <random>

#include "test_util.h"

namespace zk {
namespace {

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

std::string RandomSource(std::mt19937& rng) {
  std::string src;
  if (rng() % 2) src += "integer x, y\nstring s[20]\nregister r\n";
  if (rng() % 2) src += "proc Main()\n";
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
  std::mt19937 rng(20261216);
  for (int round = 0; round < 400; ++round) {
    std::string src = d.Write("r.s", RandomSource(rng));
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    int status = driver::Run(*c, {"zk32", "-q", src});
    EXPECT_GE(status, 0);
    EXPECT_LE(status, 2);
    EXPECT_TRUE(c->finished);
  }
}

TEST(Robustness, LongLinesAndTokens) {
  test::TempDir d;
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
    EXPECT_LE(status, 2);
  }
}

}  // namespace
}  // namespace zk
