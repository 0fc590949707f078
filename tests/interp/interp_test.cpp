// The reference interpreter: its reports on code that no correct
// compilation produces, compiled programs run to their due results, and the
// end-to-end fixtures of the compiler run without a stack imbalance.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "format/opcodes.h"
#include "interp.h"

namespace zk::interp {
namespace {


// Wraps bare bytecode in an image with no publics and every entry at -1, which is enough for
// Machine::Call at a code offset.
MacImage Image(std::vector<uint8_t> code) {
  MacImage image;
  image.code = std::move(code);
  return image;
}

// Each case is a few bytes that no correct compilation produces, run from offset 0. The test
// checks both the outcome and a phrase that the report must contain.
TEST(Interp, StopsWithAClearReport) {
  const uint8_t kUnknownExt = 252;  // with 255: id 1535, past every built-in
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    Outcome outcome;
    const char* words;  // part of the report
  } cases[] = {
      {"a value left at the return", {format::OP_PUSH, format::OP_RET}, Outcome::StackImbalance, "1 values of its own"},
      {"a value taken that was never pushed", {format::OP_POP, format::OP_RET}, Outcome::StackImbalance, "never pushed"},
      {"an operand that was never pushed",
       {format::OP_LDLIT1, format::OP_ADD, format::OP_RET},
       Outcome::StackImbalance,
       "ADD takes 1 values"},
      {"a parameter that was never pushed",
       {format::OP_CALL, 4, 0, format::OP_RET, format::OP_PARMS, 4, 0, format::OP_RET},
       Outcome::StackImbalance,
       "takes 1 arguments"},
      {"a jump past the end", {format::OP_JMP, 0xe8, 0x03}, Outcome::JumpOutside, "outside the code"},
      {"a short jump before the start", {format::OP_JMPS, 0xf0}, Outcome::JumpOutside, "outside the code"},
      {"a call outside the code", {format::OP_CALL, 0x00, 0x10, format::OP_RET}, Outcome::JumpOutside, "outside the code"},
      {"a byte that is no instruction", {154}, Outcome::UnknownInstruction, "no instruction"},
      {"an id that is no built-in", {kUnknownExt, 255}, Outcome::UnknownInstruction, "not in the table"},
      {"an endless loop", {format::OP_JMPS, 0xff}, Outcome::StepLimit, "steps"},
      {"endless recursion", {format::OP_CALL, 0, 0}, Outcome::CallDepth, "nested calls"},
      {"a read outside the machine",
       {format::OP_LDLITLONG, 0xff, 0xff, 0xff, 0x7f, format::OP_LDIND, format::OP_RET},
       Outcome::BadAccess,
       "access"},
      {"a division by zero", {format::OP_PUSH1, format::OP_LDLIT0, format::OP_DIV, format::OP_RET}, Outcome::BadArithmetic, "zero"},
      {"code that runs off its end", {format::OP_LDLIT0}, Outcome::JumpOutside, "past the end"},
  };
  // Operands are little-endian: 0xe8,0x03 is 1000 and 0x00,0x10 is 4096, both beyond the code.
  // 0xff,0xff,0xff,0x7f is 2147483647. Short jump offsets are signed bytes, so 0xf0 is -16 and
  // 0xff is -1. CALL takes an absolute offset: CALL 4,0 lands on PARMS 4,0, which wants 4 bytes,
  // one argument, though nothing was pushed. CALL 0,0 calls itself until the depth limit stops it.
  for (const Case& c : cases) {
    Machine m(Image(c.code));
    // A low limit makes the endless-loop case stop after 10000 steps instead of the default.
    m.stepLimit = 10000;
    RunResult r = m.Call(0);
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << OutcomeName(r.outcome) << " " << r.detail;
    EXPECT_NE(r.detail.find(c.words), std::string::npos) << c.what << ": " << r.detail;
  }
}

TEST(Interp, RunsFramesParametersAndStrings) {
  // t: push 7 and the address of a local string, call f, keep its result.
  // f(integer a, var string s): s = "ab" + its old text; return a + 1.
  std::vector<uint8_t> code = {
      format::OP_FRAME, 12, 0,                                 // 0: t
      format::OP_INITLSTR, 0xf4, 0xff,                         // the string at -12 (capacity 10)
      format::OP_LDLITBYTE, 7, format::OP_PUSH,                    //
      format::OP_LDLOCADDR, 0xf4, 0xff, format::OP_PUSH,           //
      format::OP_CALL, 17, 0,                                  //
      format::OP_RET,                                          //
      format::OP_PARMS, 8, 0,                                  // 17: f; a at 16, s at 12
      format::OP_FRAME, 0, 1,                                  // a temporary at -256
      format::OP_LDLOCADDR, 0x00, 0xff, format::OP_PUSH,           //
      format::OP_LDSTR, 2, 0, 'a', 'b', format::OP_STSTR, 255,     // temp = "ab"
      format::OP_PUSH, format::OP_LDLOC, 12, format::OP_CATSTR, 255,   // temp += s
      format::OP_PUSH, format::OP_LDLOC, 12, format::OP_SWAP,          //
      format::OP_STSTR, 10,                                    // s = temp
      format::OP_LDLOC, 16, format::OP_INC, format::OP_RET,            // return a + 1
  };
  // CALL 17,0 lands exactly on PARMS, after the 17 bytes of t. FRAME 12,0 reserves the
  // 10-character string plus its length word at -12. f's temporary uses the 256 bytes from FRAME
  // 0,1.
  Machine m(Image(code));
  RunResult r = m.Call(0);
  ASSERT_TRUE(r.ok()) << r.detail;
  // 7 passed as a, plus one.
  EXPECT_EQ(r.a, 8);
}

TEST(Interp, ReadsTheCompiledFile) {
  MacImage image;
  std::string error;
  // Text with no valid header must be refused with this exact message.
  EXPECT_FALSE(LoadMacro("not a compiled file at all, not at all, not at all..", image, error));
  EXPECT_EQ(error, "not a compiled macro file");
  // A file with no description, no keys, the publics of the file format's
  // example (Foo at 0x0123, no Main) and 0x124 bytes of code.
  std::string bytes = "\xff\xffQuorx\x89\x30";
  bytes += '\0';
  for (int k = 0; k < 4; ++k) bytes += std::string("\xff\xff\xff\xff", 4);
  // A 16-bit value is written low byte first. A 32-bit value is written as its low half, then its
  // high half.
  auto u16 = [&](int v) { bytes += static_cast<char>(v & 0xff), bytes += static_cast<char>(v >> 8); };
  auto i32 = [&](int v) { u16(v & 0xffff), u16((v >> 16) & 0xffff); };
  u16(0), i32(0), u16(43), i32(0), u16(0x124), i32(43), u16(0), i32(0);
  u16(43), u16(2);
  // The first public has address 0xffff and kind 1; the end-to-end test skips publics of kind 1.
  // Foo has kind 0 and address 0x123.
  u16(8 + 12), u16(0xffff), bytes += '\1', bytes += std::string(8, '\0'), bytes += '\x08', bytes += "++main++";
  u16(3 + 12), u16(0x123), bytes += '\0', bytes += std::string(8, '\0'), bytes += '\x03', bytes += "Foo";
  bytes += std::string(0x123, '\0');
  // The 0x123 zero bytes put this RET exactly at Foo's address, which makes the code 0x124 bytes
  // long.
  bytes += static_cast<char>(format::OP_RET);
  ASSERT_TRUE(LoadMacro(bytes, image, error)) << error;
  EXPECT_EQ(image.code.size(), 0x124u);
  // Looked up in a different letter case, to show that case is ignored.
  EXPECT_EQ(image.FindPublic("FOO"), 0x123);
  EXPECT_EQ(image.entries[0], -1);
  EXPECT_TRUE(Machine(image).Call(image.FindPublic("foo")).ok());
}

// Each fixture is compiled and run by RunFixture. The fixture passes when RunFixture returns empty
// text.
TEST(Interp, ProgramsRunAsDue) {
  std::vector<Fixture> fixtures = LoadFixtures(ZK_INTERP_DIR "/programs");
  ASSERT_FALSE(fixtures.empty());
  for (const Fixture& f : fixtures) {
    std::string diff = RunFixture(ZK32_BINARY, f);
    EXPECT_EQ(diff, "") << f.path << "\n" << f.source;
  }
}

// ---- the compiler's end-to-end fixtures ----

std::string ReadAll(const std::string& path) {
  // An unreadable file gives empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Single quotes for sh. Each embedded quote becomes '\'' (close, escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string out = "'";
  for (char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// The command-line words of an `args:` line; '...' keeps blanks.
std::string ShellArgs(const std::string& text) {
  // The trailing blank flushes the last word. `any` lets '' produce an empty word. For example, -o
  // 'a b' x gives " '-o' 'a b' 'x'": every word starts with a blank so the result can follow the
  // binary directly.
  std::string out, cur;
  bool any = false, quoted = false;
  for (char ch : text + " ") {
    if (ch == '\'') {
      quoted = !quoted;
      any = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (any) out += " " + Quote(cur);
      cur.clear();
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  return out;
}

// Runs the case's command and leaves its files in `dir`.
void RunCase(const std::string& path, const std::string& dir) {
  // A "=== file name" line starts a section whose lines are written to dir/name; a line starting
  // with "=== " and any other kind ends it and is ignored. An "args:" line counts only before the
  // first such line. Every body line is stored with a trailing newline.
  std::istringstream in(ReadAll(path));
  std::string line, args, file, body;
  bool inFile = false, header = true;
  auto flush = [&] {
    if (inFile) {
      std::string target = dir + "/" + file;
      // Creates the file's parent directories first, so names with subdirectories can be written.
      std::system(("mkdir -p " + Quote(target.substr(0, target.rfind('/')))).c_str());
      std::ofstream(target, std::ios::binary) << body;
    }
    body.clear();
  };
  while (std::getline(in, line)) {
    // rfind with position 0 only matches at the start, so this tests for the prefix.
    if (line.rfind("=== ", 0) == 0) {
      flush();
      header = false;
      std::istringstream words(line.substr(4));
      std::string kind;
      words >> kind >> file;
      inFile = kind == "file";
      continue;
    }
    if (inFile) body += line + "\n";
    else if (header && line.rfind("args:", 0) == 0) args = line.substr(5);
  }
  flush();
  // The compiler's exit status and output are ignored. Only the .mac files it leaves in dir
  // matter.
  std::system(("cd " + Quote(dir) + " && " + Quote(ZK32_BINARY) + ShellArgs(args) +
               " >/dev/null 2>&1 </dev/null")
                  .c_str());
}

// For each .test case, the compiler runs in a fresh directory and every reachable procedure of
// each loaded output is called. Only a stack imbalance, a jump outside the code or a bad access
// fail. Step limits, halts, arithmetic stops and deep recursion are accepted.
TEST(Interp, EndToEndFixturesKeepTheStackBalanced) {
  std::vector<std::string> cases;
  if (DIR* d = opendir(ZK_E2E_DIR)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".test") == 0) cases.push_back(n);
    }
    closedir(d);
  }
  ASSERT_FALSE(cases.empty());
  int ran = 0, unknown = 0;
  for (const std::string& name : cases) {
    // mkdtemp replaces the XXXXXX in tmpl with the name it creates.
    char tmpl[] = "/tmp/zk32-interp-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    RunCase(std::string(ZK_E2E_DIR) + "/" + name, dir);
    std::vector<std::string> outputs;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mac") == 0) outputs.push_back(n);
      }
      closedir(d);
    }
    for (const std::string& out : outputs) {
      MacImage image;
      std::string error;
      // Output that does not load as a compiled file is skipped, not failed.
      if (!LoadMacroFile(dir + "/" + out, image, error)) continue;
      // The procedures a caller can reach: the entry points and the publics.
      std::vector<std::pair<std::string, int>> entries;
      // Only the first three entries are called; the MainMenu entry is never called.
      const char* kEntryNames[] = {"Main", "WhenLoaded", "WhenPurged"};
      for (int k = 0; k < 3; ++k)
        if (image.entries[k] >= 0) entries.push_back({kEntryNames[k], image.entries[k]});
      for (const PublicEntry& p : image.publics)
        if (p.kind != 1) entries.push_back({p.name, p.address});
      for (const auto& [proc, address] : entries) {
        Machine m(image);
        m.stepLimit = 200000;
        // Public procedures of internal sources may take parameters: zeros.
        int paramBytes = 0;
        // The PARMS operand counts parameter bytes, little-endian and 4 per argument. PARMS 8,0
        // gets two zero arguments. The bound check keeps both operand bytes inside the code.
        if (address + 2 < static_cast<int>(image.code.size()) && image.code[static_cast<size_t>(address)] == format::OP_PARMS)
          paramBytes = image.code[static_cast<size_t>(address) + 1] | image.code[static_cast<size_t>(address) + 2] << 8;
        RunResult r = m.Call(address, std::vector<int32_t>(static_cast<size_t>(paramBytes / 4), 0));
        // Procedures using an instruction or built-in the interpreter lacks are counted apart.
        // They fail neither the test nor the final count.
        if (r.outcome == Outcome::UnknownInstruction) {
          ++unknown;  // uses what the interpreter does not know
          continue;
        }
        ++ran;
        EXPECT_NE(r.outcome, Outcome::StackImbalance) << name << " " << out << " " << proc << ": " << r.detail;
        EXPECT_NE(r.outcome, Outcome::JumpOutside) << name << " " << out << " " << proc << ": " << r.detail;
        EXPECT_NE(r.outcome, Outcome::BadAccess) << name << " " << out << " " << proc << ": " << r.detail;
      }
    }
    std::system(("rm -rf " + Quote(dir)).c_str());
  }
  std::printf("end-to-end fixtures: %d procedures run, %d left out for instructions the interpreter does not know\n",
              ran, unknown);
  // A floor on procedures actually run, so that the test cannot pass while running next to
  // nothing.
  EXPECT_GE(ran, 20);
}

}  // namespace
}  // namespace zk::interp
