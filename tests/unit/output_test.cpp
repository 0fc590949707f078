#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "format/text_pack.h"
#include "reader/disassembler.h"
#include "test_util.h"

namespace zk {
namespace {

using test::TempDir;

std::vector<uint8_t> Compile(const TempDir& d, const std::string& source) {
  std::string src = d.Write("t.s", source);
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  driver::Run(*c, {"zk32", "-q", src});
  std::ifstream in(d.path() + "/t.mac", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

TEST(PackText, TheWorkedExample) {
  format::PackedText p = format::PackText({"aaaa", "ab"});
  std::vector<uint8_t> expected = {2, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0x40, 0x2f, 0x00, 0x02, 0x01};
  EXPECT_EQ(p.bytes, expected);
  EXPECT_EQ(p.maxLength, 4);
  EXPECT_TRUE(format::PackText({}).bytes.empty());
}

TEST(PackText, RunsAndUncodedCharacters) {
  // 15 distinct characters: 'o' (the 15th by count, then code) has no code.
  std::string line = "bbbbccccddddeeeeffffgggghhhhiiiijjjjkkkkllllmmmmnnnnoo";
  line += std::string(20, 'z');
  format::PackedText p = format::PackText({line, "aa"});
  std::vector<std::string> back;
  size_t used = 0;
  ASSERT_TRUE(format::UnpackText(p.bytes.data(), p.bytes.size(), back, used));
  EXPECT_EQ(used, p.bytes.size());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], line);
  EXPECT_EQ(back[1], "aa");
  // Lines are cut at 255 characters.
  format::PackedText longLine = format::PackText({std::string(300, 'x')});
  ASSERT_TRUE(format::UnpackText(longLine.bytes.data(), longLine.bytes.size(), back, used));
  EXPECT_EQ(back[0].size(), 255u);
  EXPECT_EQ(longLine.maxLength, 255);
}

TEST(PackText, TwoEqualCodedCharactersAreTwoNibbles) {
  // "xx" with x coded: two single nibbles; "\x01\x01" (coded too: fewer than
  // 14 characters occur) reads back.
  std::vector<std::string> lines = {"xx"};
  for (int ch = 'A'; ch < 'A' + 13; ++ch) lines.push_back(std::string(3, static_cast<char>(ch)));
  format::PackedText p = format::PackText(lines);
  // 'x' (count 2) is the last of the 14 chosen: its code is 14, nibble 13.
  EXPECT_EQ(p.bytes[2 + 13], 'x');
  EXPECT_EQ(p.bytes[16], 0x20);  // length 2: nibbles 0, 2
  EXPECT_EQ(p.bytes[17], 0xdd);  // x, x
  format::PackedText q = format::PackText({std::string(2, '\x01') + std::string(10, 'a')});
  std::vector<std::string> back;
  size_t used = 0;
  ASSERT_TRUE(format::UnpackText(q.bytes.data(), q.bytes.size(), back, used));
  EXPECT_EQ(back[0], std::string(2, '\x01') + std::string(10, 'a'));
}

// The coding, nibble by nibble (the first of a byte in its low half): the
// choice of the frequent characters with ties going to the lower code, a
// run only where it saves (three equal coded characters, two uncoded), a
// run of 20 as 17 and 3.
TEST(PackText, NibblesOfRunsAndTies) {
  struct Case {
    std::vector<std::string> lines;
    std::string frequent;  // 14 characters
    std::vector<int> nibbles;
  };
  const std::string abc = "abcdefghijklmn";
  std::vector<int> thrice = {2, 10};  // length 42
  for (int k = 0; k < 3; ++k)
    for (int n = 0; n < 14; ++n) thrice.push_back(n);
  for (int n : {0, 2, 15, 0, 14, 6, 15, 0}) thrice.push_back(n);  // "oo", then the pad
  const Case cases[] = {
      // x, y, z and q tie at 2 after a; b (1) comes last. "zz" and "qq" are
      // coded pairs: single nibbles.
      {{"zzyyxx", std::string(20, 'a'), "ba", "qq"},
       std::string("aqxyzb") + std::string(8, '\0'),
       {0, 6, 4, 4, 3, 3, 2, 2, 1, 4, 15, 15, 0, 15, 1, 0, 0, 2, 5, 0, 0, 2, 1, 1}},
      // o is the fifteenth character: uncoded, so two of it are a run.
      {{abc + abc + abc, "oo"}, abc, thrice},
  };
  for (const Case& tc : cases) {
    std::vector<uint8_t> expected = {static_cast<uint8_t>(tc.lines.size()), 0};
    expected.insert(expected.end(), tc.frequent.begin(), tc.frequent.end());
    for (size_t i = 0; i < tc.nibbles.size(); i += 2)
      expected.push_back(static_cast<uint8_t>(tc.nibbles[i] | (tc.nibbles[i + 1] << 4)));
    format::PackedText p = format::PackText(tc.lines);
    EXPECT_EQ(p.bytes, expected) << tc.lines[0];
    std::vector<std::string> back;
    size_t used = 0;
    ASSERT_TRUE(format::UnpackText(p.bytes.data(), p.bytes.size(), back, used));
    EXPECT_EQ(back, tc.lines);
    EXPECT_EQ(used, p.bytes.size());
  }
}

TEST(Disassembler, NeverCrashesOnDamagedFiles) {
  TempDir d;
  std::vector<uint8_t> file = Compile(d,
                                      "$ title\n$ more text\n"
                                      "dll \"<k.dll>\" proc Beep() end\n"
                                      "public proc P() end\nproc Main() end\n");
  ASSERT_GT(file.size(), 50u);
  bool ok = false;
  std::string listing = reader::ListMacroFile(file, ok);
  EXPECT_TRUE(ok) << listing;
  for (size_t n = 0; n < file.size(); ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    reader::ListMacroFile(cut, ok);
    EXPECT_FALSE(ok) << n;
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bad = file;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    reader::ListMacroFile(bad, ok);
    reader::ListProcedureOps(bad, "P", ok);
    reader::ListProcedure(bad, "#1", ok);
    reader::ListSizes(bad, ok);
  }
  std::vector<uint8_t> noise(300);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  reader::ListCode(noise.data(), noise.size());
}

TEST(Disassembler, OpsOfAProcedureThatIsNotThere) {
  TempDir d;
  std::vector<uint8_t> file = Compile(d, "public proc P() end\nproc Main() P() end\n");
  bool ok = true;
  EXPECT_EQ(reader::ListProcedureOps(file, "Q", ok), "error: no procedure 'Q'; the file shows P Main\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(reader::ListProcedureOps(file, "#2", ok), "  CALL P\n  RET\n");
  EXPECT_TRUE(ok);
}

TEST(Disassembler, ListsOperandsAndTargets) {
  const uint8_t code[] = {0x01, 0xf8, 0x12, 0xa6, 0xfe, 0xd1, 0x02, 0xce, 0xfd, 0xff,
                          0xba, 0x02, 0x00, 'h', 'i', 0x9a, 0xa2, 0xfe, 0xff, 0x20,
                          0xba, 0x03, 0x00, 'a', 'b', 'c', 0xba, 0x04, 0x00, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(reader::ListCode(code, sizeof code),
            "  0000  01                  Left\n"
            "  0001  f8 12               Write\n"
            "  0003  a6 fe               LDLITBYTE -2\n"
            "  0005  d1 02               JMPS +2 -> 0008\n"
            "  0007  ce fd ff            JMP -3 -> 0005\n"
            "  000a  ba 02 00 68 69      LDSTR \"hi\"\n"
            "  000f  9a                  db 9a\n"
            "  0010  a2 fe ff 20         PUSHTMPSTR -2, 32\n"
            "  0014  ba 03 00 61 62 63   LDSTR \"abc\"\n"
            "  001a  ba 04 00 61 62 ..   LDSTR \"abcd\"\n");
}

// The inline data that SKIP steps over is shown as data, in hex and as
// text, not decoded as instructions.
TEST(Disassembler, SkippedDataIsData) {
  const uint8_t code[] = {0xf5, 0x03, 0x00, 0xba, 'b', 'c', 0x97};
  EXPECT_EQ(reader::ListCode(code, sizeof code),
            "  0000  f5 03 00            SKIP 3 bytes\n"
            "  0003  data ba 62 63                                         .bc\n"
            "  0006  97                  RET\n");
}

// Every procedure the file names starts with a label line, and a call
// shows the name of the procedure it reaches.
TEST(Disassembler, LabelsAndCalledNames) {
  TempDir d;
  std::vector<uint8_t> file = Compile(d, "public proc P() end\nproc Q() end\nproc Main() P() Q() end\n");
  bool ok = false;
  std::string listing = reader::ListMacroFile(file, ok);
  EXPECT_TRUE(ok) << listing;
  EXPECT_NE(listing.find("\nP:\n  0000  97 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nMain:\n  0002  99 00 00            CALL 0000 P\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("CALL 0001\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("#2:"), std::string::npos) << listing;
}

}  // namespace
}  // namespace zk
