// Runs the real zk32 binary on the cases in tests/e2e/cases and compares
// standard output, exit status and output files.
//
// A case is one `.test` file:
//
//   args: -q hello.s            command line (words; '...' keeps blanks,
//                               here and in the names of the sections)
//   status: 0                   expected exit status
//   === file hello.s            an input file, written before the run
//   proc Main() end
//   === stdout                  expected standard output; the case's
//   ...                         directory reads as $DIR
//   === dis hello.mac           expected `zkdis` listing of an output file
//   === code hello.mac          the same listing from its bytecode on
//   === changed korcfg.dat      the listing with only the settings that
//                               differ from the defaults (`zkdis --changed`)
//   === ops hello.mac Main      one procedure's instructions by mnemonic, jump
//                               targets as labels, no offsets or bytes
//                               (`zkdis --ops`): an entry point or public
//                               procedure by name, any other as #n, the n-th
//                               procedure of the code
//   === record ui.mac FileMenu  one record decoded (`zkdis --record`): a
//                               menu by name, or kind@offset (help@003f)
//   === proc hello.mac Main     one procedure's listing with offsets and
//                               bytes (`zkdis --proc`), named as for ops
//   === sizes hello.mac         the sizes of the procedures (`zkdis --sizes`)
//   === hex hello.mac           expected bytes of an output file, in hex
//   === text hello.map          expected text of an output file
//   === crlf hello.map          the same for a text with CR LF line ends: each
//                               CR LF reads as a line end, a bare CR or LF
//                               shows as <CR> or <LF>
//   === absent hello.mac        the file must not exist after the run
//
// Input files are dated 2024-01-02 03:04:06 (local time), so that the dates
// the compiler records of its sources are the same in every run.
//
// Cases whose point is the code a construct compiles to use `ops`, which
// does not shift when unrelated code changes; file-format cases use the
// byte sections. Set ZK_E2E_UPDATE=1 to rewrite the expected sections from
// the actual run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"

namespace {

using zk::e2e::ReadAll;
using zk::e2e::WriteAll;

struct Section {
  std::string kind;  // file, stdout, dis, code, changed, sizes, ops, proc, record, hex, text, crlf, absent
  std::string name;
  std::string procedure;  // ops: which procedure; record: which record
  std::string body;
};

struct Case {
  std::string path;
  std::string args;
  int status = 0;
  std::string header;  // lines before the first section, kept for updates
  std::vector<Section> sections;
};

std::vector<std::string> SplitArgs(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool any = false, quoted = false;
  for (char ch : text) {
    if (ch == '\'') {
      quoted = !quoted;
      any = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  if (any) words.push_back(cur);
  return words;
}

Case ParseCase(const std::string& path) {
  Case c;
  c.path = path;
  std::istringstream in(ReadAll(path));
  std::string line;
  Section* cur = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0) {
      Section s;
      std::vector<std::string> words = SplitArgs(line.substr(4));
      words.resize(3);
      s.kind = words[0];
      s.name = words[1];
      s.procedure = words[2];
      c.sections.push_back(s);
      cur = &c.sections.back();
      continue;
    }
    if (cur) {
      cur->body += line + "\n";
      continue;
    }
    c.header += line + "\n";
    if (line.rfind("args:", 0) == 0) c.args = line.substr(5);
    if (line.rfind("status:", 0) == 0) c.status = std::atoi(line.substr(7).c_str());
  }
  return c;
}

std::string Quote(const std::string& word) {
  std::string out = "'";
  for (char ch : word) {
    if (ch == '\'')
      out += "'\\''";
    else
      out += ch;
  }
  return out + "'";
}

// A word of a case file: quoted when it holds a blank.
std::string CaseWord(const std::string& word) {
  return word.find_first_of(" \t") == std::string::npos ? word : "'" + word + "'";
}

int RunShell(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string HexDump(const std::string& bytes) {
  std::string out;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    out += buf;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
  }
  return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// A text with CR LF line ends as the case shows it.
std::string CrLfText(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else if (bytes[i] == '\r') {
      out += "<CR>";
    } else if (bytes[i] == '\n') {
      out += "<LF>\n";
    } else {
      out += bytes[i];
    }
  }
  return out;
}

// The fixed date of the input files.
void SetFixedDate(const std::string& path) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 6;
  t.tm_isdst = -1;
  timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::vector<std::string> ListCases() {
  std::vector<std::string> names;
  DIR* d = opendir(ZK_E2E_DIR);
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".test") == 0) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

class E2E : public testing::TestWithParam<std::string> {};

TEST_P(E2E, Case) {
  Case tc = ParseCase(std::string(ZK_E2E_DIR) + "/" + GetParam());
  char tmpl[] = "/tmp/zk32-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  for (const Section& s : tc.sections) {
    if (s.kind != "file") continue;
    std::string target = dir + "/" + s.name;
    size_t slash = target.rfind('/');
    RunShell("mkdir -p " + Quote(target.substr(0, slash)));
    WriteAll(target, s.body);
    SetFixedDate(target);
  }
  std::string command = "cd " + Quote(dir) + " && " + Quote(ZK32_BINARY);
  for (const std::string& a : SplitArgs(tc.args)) command += " " + Quote(a);
  command += " >.stdout 2>.stderr </dev/null";
  int status = RunShell(command);
  std::string stdoutText = Replace(ReadAll(dir + "/.stdout"), dir, "$DIR");
  std::string stderrText = ReadAll(dir + "/.stderr");

  bool update = std::getenv("ZK_E2E_UPDATE") != nullptr;
  EXPECT_EQ(status, tc.status);
  EXPECT_EQ(stderrText, "");
  for (Section& s : tc.sections) {
    std::string actual;
    std::string path = dir + "/" + s.name;
    if (s.kind == "file") continue;
    if (s.kind == "stdout") {
      actual = stdoutText;
    } else if (s.kind == "absent") {
      struct stat st;
      EXPECT_NE(stat(path.c_str(), &st), 0) << s.name << " should not exist";
      continue;
    } else {
      bool ok = false;
      std::string bytes = ReadAll(path, &ok);
      EXPECT_TRUE(ok) << s.name << " was not written";
      if (s.kind == "hex") {
        actual = HexDump(bytes);
      } else if (s.kind == "text") {
        actual = Replace(bytes, dir, "$DIR");
      } else if (s.kind == "crlf") {
        actual = Replace(CrLfText(bytes), dir, "$DIR");
      } else if (s.kind == "ops" || s.kind == "record" || s.kind == "proc") {
        RunShell(Quote(ZKDIS_BINARY) + " --" + s.kind + " " + Quote(s.procedure) + " " +
                 Quote(path) + " >" + Quote(dir + "/.dis") + " 2>&1");
        actual = ReadAll(dir + "/.dis");
      } else if (s.kind == "dis" || s.kind == "code" || s.kind == "changed" || s.kind == "sizes") {
        std::string option = s.kind == "changed" || s.kind == "sizes" ? " --" + s.kind + " " : " ";
        RunShell(Quote(ZKDIS_BINARY) + option + Quote(path) +
                 " >" + Quote(dir + "/.dis") + " 2>&1");
        actual = Replace(ReadAll(dir + "/.dis"), dir, "$DIR");
        if (s.kind == "code") {
          size_t at = actual.find("\ncode (");
          actual = at == std::string::npos ? actual : actual.substr(actual.find('\n', at + 1) + 1);
        }
      }
    }
    if (update) s.body = actual;
    EXPECT_EQ(actual, s.body) << "section " << s.kind << " " << s.name;
  }
  if (update) {
    std::string text = tc.header;
    for (const Section& s : tc.sections)
      text += "=== " + s.kind + (s.name.empty() ? "" : " " + CaseWord(s.name)) +
              (s.procedure.empty() ? "" : " " + CaseWord(s.procedure)) + "\n" + s.body;
    text = Replace(text, "status: " + std::to_string(tc.status), "status: " + std::to_string(status));
    WriteAll(tc.path, text);
  }
  if (!HasFailure() || update) RunShell("rm -rf " + Quote(dir));
}

// The bundled examples compile cleanly: exit status 0 and no numbered
// message at all.
TEST(Examples, CompileWithoutMessages) {
  char tmpl[] = "/tmp/zk32-examples-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  ASSERT_EQ(RunShell("cp " + Quote(ZK_EXAMPLES_DIR) + "/* " + Quote(dir)), 0);
  int compiled = 0;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> sources;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 2 && n.compare(n.size() - 2, 2, ".s") == 0) sources.push_back(n);
  }
  closedir(d);
  for (const std::string& src : sources) {
    int status = RunShell("cd " + Quote(dir) + " && " + Quote(ZK32_BINARY) + " -q " + Quote(src) +
                          " >.out 2>&1");
    std::string out = ReadAll(dir + "/.out");
    EXPECT_EQ(status, 0) << src << "\n" << out;
    for (const char* word : {"Note    ", "Warning ", "Error   "})
      EXPECT_EQ(out.find(word), std::string::npos) << src << "\n" << out;
    ++compiled;
  }
  EXPECT_GE(compiled, 3);
  RunShell("rm -rf " + Quote(dir));
}

// The bundled interface sources write both settings files with -s, without
// any numbered message.
TEST(Examples, InterfacesWriteTheSettingsFiles) {
  char tmpl[] = "/tmp/zk32-examples-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  ASSERT_EQ(RunShell("cp " + Quote(ZK_EXAMPLES_DIR) + "/* " + Quote(dir)), 0);
  std::vector<std::string> sources;
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".ui") == 0) sources.push_back(n);
  }
  closedir(d);
  EXPECT_GE(sources.size(), 1u);
  for (const std::string& src : sources) {
    std::string out = dir + "/" + src + ".out/";
    RunShell("mkdir -p " + Quote(out));
    int status = RunShell("cd " + Quote(dir) + " && " + Quote(ZK32_BINARY) + " -q -s" + Quote(out) + " " +
                          Quote(src) + " >.out 2>&1");
    std::string text = ReadAll(dir + "/.out");
    EXPECT_EQ(status, 0) << src << "\n" << text;
    for (const char* word : {"Note    ", "Warning ", "Error   "})
      EXPECT_EQ(text.find(word), std::string::npos) << src << "\n" << text;
    struct stat st;
    EXPECT_EQ(stat((out + "korui.dat").c_str(), &st), 0) << src;
    EXPECT_EQ(stat((out + "korcfg.dat").c_str(), &st), 0) << src;
  }
  RunShell("rm -rf " + Quote(dir));
}

// A test's name is its case's file name without ".test", other characters
// than letters and digits turned into '_'. (The macro names its own
// parameter `info`; the function takes another name so as not to shadow it.)
std::string CaseName(const testing::TestParamInfo<std::string>& testCase) {
  std::string n = testCase.param.substr(0, testCase.param.size() - 5);
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2E, testing::ValuesIn(ListCases()), CaseName);

}  // namespace
