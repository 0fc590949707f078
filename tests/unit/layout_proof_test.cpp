// The layout's proof on every source the project has: the end-to-end
// cases, the examples and the benchmark programs. Each is laid out, and
// compiled before and after: the files made must be the same bytes (but
// the map and the debugger information, whose line numbers move) and the
// messages the same numbers, also for the cases that are meant to fail;
// a second layout must change nothing. The checks themselves are the
// layout fuzz target's (fuzz/fuzz_targets.cpp, CheckLayout).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>
#include <sstream>

#include "fuzz_targets.h"
#include "layout/layout.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool IsMain(const std::string& path) {
  for (const char* ext : {".s", ".si", ".ui", ".S", ".SI", ".UI"}) {
    std::string e = ext;
    if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

// The input files and the option words of an end-to-end case (see
// tests/e2e/e2e_runner.cpp for the format).
struct Case {
  Files files;
  std::vector<std::string> options;
};

std::string Unquoted(std::string s) {
  std::string out;
  for (char ch : s)
    if (ch != '\'') out += ch;
  return out;
}

Case ReadCase(const fs::path& path) {
  Case c;
  std::istringstream in(ReadText(path));
  std::string line;
  std::string* body = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0) {
      body = nullptr;
      std::istringstream words(line.substr(4));
      std::string kind;
      words >> kind;
      if (kind == "file") {
        std::string name;
        std::getline(words, name);
        name = Unquoted(name.substr(name.find_first_not_of(' ')));
        c.files.emplace_back(name, "");
        body = &c.files.back().second;
      }
      continue;
    }
    if (body) {
      *body += line + "\n";
    } else if (line.rfind("args:", 0) == 0) {
      std::istringstream words(line.substr(5));
      std::string w;
      while (words >> w)
        if (w.size() > 1 && w[0] == '-' && w[1] != '-') c.options.push_back(w);
    }
  }
  return c;
}

std::vector<std::string> Mains(const Files& files) {
  std::vector<std::string> mains;
  for (const auto& f : files)
    if (IsMain(f.first)) mains.push_back(f.first);
  return mains;
}

TEST(LayoutProof, EveryEndToEndCaseCompilesTheSame) {
  int cases = 0, laidOut = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(ZK_E2E_DIR)) {
    if (entry.path().extension() != ".test") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Case c = ReadCase(entry.path());
    fuzz::LayoutCheck check = fuzz::CheckLayout(c.files, Mains(c.files), c.options, "/case");
    EXPECT_EQ(check.problem, "");
    ++cases;
    laidOut += check.laidOut;
    refused += check.refused;
  }
  EXPECT_GT(cases, 100);
  std::printf("%d cases: %d sources laid out, %d refused\n", cases, laidOut, refused);
}

// The example sources; the directory also holds what compiling them wrote
// (the README's first command leaves textutil.mac there).
Files Examples() {
  Files files;
  for (const auto& entry : fs::directory_iterator(ZK_EXAMPLES_DIR)) {
    std::string ending = entry.path().extension().string();
    if (entry.is_regular_file() &&
        (ending == ".s" || ending == ".si" || ending == ".ui" || ending == ".inc"))
      files.emplace_back(entry.path().filename().string(), ReadText(entry.path()));
  }
  return files;
}

TEST(LayoutProof, ExamplesCompileTheSame) {
  Files files = Examples();
  fuzz::LayoutCheck check = fuzz::CheckLayout(files, Mains(files), {"-q"});
  EXPECT_EQ(check.problem, "");
  EXPECT_EQ(check.refused, 0);
}

// The bundled examples are committed laid out: `zkfmt --check examples/*.s ...`
// passes.
TEST(LayoutProof, ExamplesAreLaidOut) {
  for (const auto& [name, text] : Examples()) {
    layout::LayoutResult r = layout::Layout(text, {}, name);
    EXPECT_FALSE(r.refused) << name;
    EXPECT_EQ(r.text, text) << name << " is not laid out: run zkfmt -w on it";
  }
}

// The programs of bench/speed.sh (13-line procedures) and
// bench/compile_speed.sh (longer ones), each calling the one before.
std::string SpeedProgram(int procedures) {
  std::string s;
  for (int i = 0; i < procedures; ++i) {
    std::string n = std::to_string(i);
    std::string call = i ? "Work" + std::to_string(i - 1) + "(n - 1, t)" : "Length(t)";
    s += "integer proc Work" + n + "(integer n, string s)\n  integer i = 0, sum = 0\n" +
         "  string t[80] = \"\"\n  while i < n\n    if i mod 3 == 0\n" +
         "      sum = sum + i * 2\n    else\n      t = s + Str(i)\n    endif\n" +
         "    i = i + 1\n  endwhile\n  return (sum + " + call + ")\nend\n";
  }
  return s + "proc Main()\n  Work" + std::to_string(procedures - 1) + "(3, \"x\")\nend\n";
}

std::string CompileSpeedProgram(int procedures) {
  std::string s = "integer total\nstring buffer[255]\n";
  for (int i = 0; i < procedures; ++i) {
    std::string n = std::to_string(i);
    s += "integer proc Work" + n + "(integer n, string s)\n  integer i, sum\n  string t[80]\n" +
         "  sum = 0\n  for i = 1 to n\n    if i mod 3 == 0 and length(s) > 2\n" +
         "      sum = sum + i * 2\n    elseif i in 5..9, 12\n      sum = sum - 1\n" +
         "    else\n      t = s + Str(i)\n    endif\n  endfor\n  case sum\n" +
         "    when 1, 2\n      buffer = \"small\"\n    when 3..10\n      buffer = \"medium\"\n" +
         "    otherwise\n      buffer = t\n  endcase\n  while sum > 100\n      sum = sum / 2\n" +
         "  endwhile\n  total = total + sum\n  Message(\"Work" + n + ":\"; sum:6; buffer)\n" +
         "  return (sum)\nend\n";
  }
  s += "proc Main()\n";
  for (int i = 0; i < procedures; ++i)
    s += "  total = total + Work" + std::to_string(i) + "(" + std::to_string(i) + ", buffer)\n";
  return s + "end\n";
}

// The same program with its blank space shaken: other indentation, other
// runs of blanks between the tokens, blanks at line ends.
std::string Shaken(const std::string& text, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  bool lineStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (lineStart) {
      while (i < text.size() && text[i] == ' ') ++i;
      if (i == text.size()) break;
      ch = text[i];
      out.append(rng() % 9, ' ');
      if (rng() % 4 == 0) out += '\t';
      lineStart = false;
    }
    if (ch == '\n') {
      out.append(rng() % 3, ' ');
      out += '\n';
      lineStart = true;
    } else if (ch == ' ') {
      out.append(1 + rng() % 4, rng() % 2 ? ' ' : '\t');
    } else {
      out += ch;
    }
  }
  return out;
}

TEST(LayoutProof, BenchProgramsCompileTheSame) {
  for (const std::string& program : {SpeedProgram(1), SpeedProgram(600), CompileSpeedProgram(200)}) {
    layout::LayoutResult laid = layout::Layout(program);
    ASSERT_FALSE(laid.refused) << laid.messageText;
    for (unsigned seed : {1u, 2u}) {
      std::string shaken = Shaken(program, seed);
      Files files = {{"bench.s", shaken}};
      fuzz::LayoutCheck check = fuzz::CheckLayout(files, {"bench.s"}, {"-q"});
      EXPECT_EQ(check.problem, "");
      // The layout does not depend on the blank space it was given.
      EXPECT_TRUE(layout::Layout(shaken).text == laid.text) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace zk
