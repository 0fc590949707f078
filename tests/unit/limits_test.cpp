// Limits of a compiled macro: jumps over more than 32K of code and code
// beyond the buffer are reported, and no file is written.
#include <gtest/gtest.h>

#include "test_util.h"

namespace zk {
namespace {

using test::TempDir;

struct Result {
  int status;
  std::string out;
};

Result CompileText(const TempDir& d, const std::string& text) {
  std::string src = d.Write("big.s", text);
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  int status = driver::Run(*c, {"zk32", "-q", src});
  return {status, out.output};
}

std::string Repeated(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST(Limits, JumpOverMoreThan32KIsReportedAtTheJump) {
  TempDir d;
  // 11,000 three-byte calls put the end of the if 33,000 bytes away.
  Result r = CompileText(d, "integer x\nproc Main()\n  if x\n" +
                                Repeated("    Left(3)\n", 11000) + "  endif\nend\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error   2347  (4,5)      Range of loop or goto > 32k, please reduce size"),
            std::string::npos)
      << r.out.substr(0, 400);
  EXPECT_FALSE(base::FileExists(d.path() + "/big.mac"));
}

TEST(Limits, BackwardJumpBeyond32KIsReportedWhenEmitted) {
  TempDir d;
  Result r = CompileText(d, "integer x\nproc Main()\n  while x\n" +
                                Repeated("    Left(3)\n", 11000) + "  endwhile\nend\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Range of loop or goto > 32k, please reduce size"), std::string::npos);
}

TEST(Limits, CodeBeyondTheBufferIsMacroTooLong) {
  TempDir d;
  Result r = CompileText(d, "proc Main()\n" + Repeated("  Left(3)\n", 22000) + "end\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error   2332  (21834,9)  Macro too long"), std::string::npos)
      << r.out.substr(0, 400);
}

// Frame offsets are signed words: the first parameter of a long list and a
// temporary below large locals must stay within reach, else the code would
// address a wrapped, wrong slot.
TEST(Limits, FrameDataBeyondAWordIsReported) {
  auto params = [](int n) {
    std::string s = "#warning AssignedButNeverUsed 0\nproc P(";
    for (int i = 0; i < n; ++i) s += "integer a" + std::to_string(i) + ", ";
    return s + "integer last)\n  a0 = last\nend\n";
  };
  // 126 strings of 257 bytes and one of `size` + 2, then a temporary of 257.
  auto temps = [](int size) {
    std::string s = "proc Main()\n";
    for (int i = 0; i < 126; ++i) s += "  string s" + std::to_string(i) + "[255]\n";
    s += "  string u[" + std::to_string(size) + "]\n  s0 = \"a\"\n  s1 = s0\n  u = s0 + s1\n";
    return s + "  Message(u)\nend\n";
  };
  const struct {
    std::string text;
    bool refused;
  } cases[] = {
      {params(8188), false},  // the first parameter at offset 32764
      {params(8189), true},   // at 32768
      {temps(126), false},    // the temporary at -32767
      {temps(127), true},     // at -32768
  };
  for (const auto& k : cases) {
    TempDir d;
    Result r = CompileText(d, k.text);
    bool refused = r.out.find("Local data exceeds 32767 bytes") != std::string::npos;
    EXPECT_EQ(refused, k.refused) << r.out.substr(0, 400);
    EXPECT_EQ(r.status == 2, k.refused) << r.out.substr(0, 400);
  }
}

// Temporaries lie below the locals; an offset beyond a signed word would
// wrap round to another slot. The first temporary beyond it is named.
TEST(Limits, TemporariesBeyondTheFrameAreReportedWhereTaken) {
  TempDir d;
  Result r = CompileText(d, "proc Main()\n  integer x = 1\n  string s[5] = \"\"\n  s = \"\"\n" +
                                Repeated("  + str(x)\n", 140) + "end\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error   2347  (131,9)    Local data exceeds 32767 bytes"), std::string::npos)
      << r.out.substr(0, 400);
  EXPECT_FALSE(base::FileExists(d.path() + "/big.mac"));
}

TEST(Limits, AFoldedTemporaryNeedsNoRoomInTheFrame) {
  TempDir d;
  // 32,643 bytes of locals: a temporary of 257 bytes would not fit.
  std::string text = "proc Main()\n  integer x = 1\n  string s[255]\n";
  for (int i = 0; i < 126; ++i) text += "  string t" + std::to_string(i) + "[255]\n";
  Result r = CompileText(d, text + "  s = \"a\" + \"bc\"\n  Message(s)\nend\n");
  EXPECT_EQ(r.out.find("Local data"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_TRUE(base::FileExists(d.path() + "/big.mac"));
}

}  // namespace
}  // namespace zk
