#include "driver/driver.h"
#include "driver/list_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_util.h"

namespace zk {
namespace {

using test::TempDir;

struct RunResult {
  int status;
  std::string out;
};

RunResult RunWith(std::vector<std::string> args, const std::string& input = "",
                  bool console = false) {
  StringConsole out(input, console);
  auto c = std::make_unique<Context>(out);
  args.insert(args.begin(), "zk32");
  int status = driver::Run(*c, args);
  return {status, out.output};
}

TEST(Driver, CommandLineDefinitions) {
  StringConsole out;
  Context c(out);
  driver::StartUp(c);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "-ddebug", "-DLevel=0x10", "/dBits=101b", "x.s"}),
            driver::RunMode::CompileOne);
  struct Case {
    const char* name;
    int value;
  };
  for (const Case& tc : {Case{"debug", 1}, Case{"level", 16}, Case{"BITS", 5}}) {
    Symbol* s = frontend::FindSymbol(c, c.sym.global, tc.name);
    ASSERT_NE(s, nullptr) << tc.name;
    EXPECT_EQ(s->value, tc.value);
    EXPECT_EQ(s->flags, 0x1fu);
    EXPECT_EQ(s->file, -1);
  }
  EXPECT_EQ(c.names.sourceName, "x.s");
}

TEST(Driver, BadDefinitionValue) {
  RunResult r = RunWith({"-q", "-dX=12abc", "x.s"});
  EXPECT_NE(r.out.find("Error   2205  (0,0)      invalid number"), std::string::npos) << r.out;
}

TEST(Driver, OptionsAfterTheSourceAreNeverRead) {
  StringConsole out;
  Context c(out);
  driver::StartUp(c);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "a.s", "-m"}), driver::RunMode::CompileOne);
  EXPECT_FALSE(c.options.writeMap);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "-x", "-A", "-c", "-~", "--other", "a.s"}),
            driver::RunMode::CompileOne);
  EXPECT_TRUE(c.options.bindingSource);
  EXPECT_TRUE(c.options.configAsMacro);
  EXPECT_TRUE(c.options.altImageKind);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "a.s", "-q", "b.s"}), driver::RunMode::CompileMany);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "/Q", "/tmp/a.s"}), driver::RunMode::CompileOne);
  EXPECT_EQ(c.names.sourceName, "/tmp/a.s");
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "@l"}), driver::RunMode::CompileMany);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "*.s"}), driver::RunMode::CompileMany);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "-b\"q.exe\"", "\"my.ui\""}), driver::RunMode::CompileOne);
  EXPECT_EQ(c.names.sourceName, "my.ui");
  EXPECT_EQ(c.names.editorName, "q.exe");
}

TEST(Driver, MenuPrompts) {
  TempDir d;
  std::string src = d.Write("m.s", "");
  RunResult r = RunWith({}, "x\nc\n" + src + "\n", true);
  EXPECT_EQ(r.status, 0);
  const std::string menu =
      "B - Burnin/Configure editor\nC - Compile stand-alone Macro\n"
      "? - Show command-line parameters\n\n";
  std::string banner = "ZOK Compiler V4.50.16 - Windows 32-bit (bcc) 2025 Dec 08 (12425)\n";
  EXPECT_EQ(r.out, banner + menu + "Choice: \n" + menu + "Choice: \nName of source file to compile: " +
                       "\nFile: " + src + "\nWriting output to file '" + d.path() + "/m.mac'\n");
}

TEST(Driver, MenuBurnInAsksForTheEditor) {
  TempDir d;
  std::string src = d.Write("m.ui", "");
  RunResult r = RunWith({}, "B\n" + src + "\n\n", true);
  EXPECT_NE(r.out.find("Filename of interface file: "), std::string::npos);
  EXPECT_NE(r.out.find("Filename of The Corvath Editor:  ["), std::string::npos) << r.out;
}

TEST(Driver, EmptyMenuReplyEndsTheRun) {
  RunResult r = RunWith({}, "\n", true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - 8), "Choice: ");
}

TEST(Driver, FinishRemovesAStaleCompiledFile) {
  TempDir d;
  std::string src = d.Write("bad.s", "public proc P(integer x) end\n");
  std::string mac = d.Write("bad.mac", "old");
  RunResult r = RunWith({"-q", src});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error   2202  (1,1)      Parameters not allowed for 'PUBLIC' procedures"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(base::FileExists(mac));
}

// An output is written under a work name and renamed over its final name;
// over a FIFO or a device (or a link to one) that would put a plain file in
// its place, and a failed run would remove it as a stale output. Such a
// name is refused, and left as it is.
TEST(Driver, AFifoOrDeviceIsNeverReplacedOrRemoved) {
  struct Case {
    const char* source;
    const char* fifo;  // made a FIFO before the run
    const char* link;  // made a link to the FIFO, when not empty
    const char* map;   // -m value, when not empty
    const char* says;
  };
  const Case cases[] = {
      {"proc Main() end\n", "a.mac", "", "", "Error   2305  (0,0)      Error opening file '$/a.mac'"},
      {"proc Main() end\n", "pipe", "a.mac", "", "Error   2305  (0,0)      Error opening file '$/a.mac'"},
      {"proc Main() end\n", "pipe", "", "$/pipe.", "Error   2306  (0,0)      Error creating file '$/pipe'"},
      {"proc Main() x end\n", "a.mac", "", "", "Error   2335  (1,13)     Undefined symbol 'x'"},
  };
  for (const Case& tc : cases) {
    TempDir d;
    auto expand = [&](std::string text) {
      for (size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, d.path());
      return text;
    };
    std::string src = d.Write("a.s", tc.source);
    const std::string fifo = d.path() + "/" + tc.fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (*tc.link) {
      ASSERT_EQ(symlink(tc.fifo, (d.path() + "/" + tc.link).c_str()), 0);
    }
    std::vector<std::string> args = {"-q"};
    if (*tc.map) args.push_back("-m" + expand(tc.map));
    args.push_back(src);
    RunResult r = RunWith(args);
    EXPECT_EQ(r.status, 2) << tc.fifo;
    EXPECT_NE(r.out.find(expand(tc.says)), std::string::npos) << r.out;
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0) << tc.fifo;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << tc.fifo;
  }
  // Nor is a directory of the compiled file's name taken for a stale file.
  TempDir d;
  std::string src = d.Write("a.s", "proc Main() x end\n");
  ASSERT_EQ(mkdir((d.path() + "/a.mac").c_str(), 0700), 0);
  RunResult r = RunWith({"-q", src});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("2312"), std::string::npos) << r.out;
  EXPECT_TRUE(platform::IsDirectory(d.path() + "/a.mac"));
}

// Two outputs of one name: the later would replace the earlier, and the
// run would report success with one of them lost. Refused before anything
// is written.
TEST(Driver, TwoOutputsOfOneNameAreRefused) {
  struct Case {
    const char* source;
    std::vector<std::string> options;  // $ stands for the directory
    const char* output;
  };
  const Case cases[] = {
      {"k.ui", {"-s$/", "-m$/korui.dat"}, "korui.dat"},
      {"k.ui", {"-s$/", "-m$/./KORCFG.DAT."}, "korcfg.dat"},
      {"a.s", {"-m$/a.mac"}, "a.mac"},
      {"x.s", {"-a", "-m$/x.h"}, "x.h"},
  };
  for (const Case& tc : cases) {
    TempDir d;
    d.Write("korcfg.dat", "");
    std::string src = d.Write(tc.source, "proc Main() end\n");
    std::vector<std::string> args = {"-q"};
    for (std::string option : tc.options) {
      if (option.find('$') != std::string::npos) option.replace(option.find('$'), 1, d.path());
      args.push_back(option);
    }
    args.push_back(src);
    RunResult r = RunWith(args);
    EXPECT_EQ(r.status, 2) << tc.output;
    EXPECT_NE(r.out.find("Error   2353  (0,0)      Output '" + d.path() + "/" + tc.output +
                         "' would overwrite another output"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(std::system(("test $(ls -A '" + d.path() + "' | wc -l) = 2").c_str()), 0) << tc.output;
  }
}

// A child that cannot be started is a failure of the whole run, and no
// further child is tried.
TEST(Driver, AChildThatCannotStartIsAnError) {
  TempDir d;
  std::string a = d.Write("a.s", "proc Main() end\n");
  std::string b = d.Write("b.s", "proc Main() end\n");
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  const std::string self = d.path() + "/no-such-zk32";
  int status = driver::Run(*c, {self, "-q", a, b});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.output, "Compiling multiple files...\nerror 2 on " + self + "\n");
}

// A list line is split into words at blanks and tabs; a word in double
// quotes keeps its blanks and is a name, never an option or a list. A word
// too long for a name is kept only so far that it stays too long; a line of
// any length is read to its end.
TEST(Driver, ListLinesAreSplitIntoBoundedWords) {
  TempDir d;
  const std::string longName(300, 'n');
  const std::string list = d.Write(
      "files.lst", "  a.s" + std::string(5000, ' ') + "\r\n" + "-dX=1\tb.s   \"my c.s\"\n" +
                       longName + std::string(100000, 'n') + " z.s\n\t\n\"@d\" -m\"x y\" \"\" \"e");
  StringConsole out;
  Context c(out);
  driver::StartUp(c);
  std::vector<driver::ListLine> lines = driver::ReadListFile(c, list);
  ASSERT_EQ(lines.size(), 4u) << out.output;
  auto texts = [](const driver::ListLine& line) {
    std::vector<std::string> words;
    for (const driver::ListWord& w : line) words.push_back((w.quoted ? "q:" : "") + w.text);
    return words;
  };
  EXPECT_EQ(texts(lines[0]), (std::vector<std::string>{"a.s"}));
  EXPECT_EQ(texts(lines[1]), (std::vector<std::string>{"-dX=1", "b.s", "q:my c.s"}));
  ASSERT_EQ(lines[2].size(), 2u);
  EXPECT_EQ(lines[2][0].text.substr(0, 300), longName);
  EXPECT_GT(lines[2][0].text.size(), kNameMax);
  EXPECT_LT(lines[2][0].text.size(), 100000u);
  EXPECT_EQ(lines[2][1].text, "z.s");
  // An empty pair of quotes is no word; a quote left open ends with the line.
  EXPECT_EQ(texts(lines[3]), (std::vector<std::string>{"q:@d", "-mx y", "q:e"}));
  EXPECT_EQ(out.output, "");
}

// The runs of a list: the options before the list, then those of the line
// before each source, which leave the next source of the line alone; a
// further list and a pattern are expanded in place, with the options in
// effect where they stand.
TEST(Driver, ListRunsTakeTheOptionsBeforeTheirSource) {
  TempDir d;
  d.Write("p1.s", "");
  d.Write("p2.s", "");
  const std::string inner = d.Write("inner.lst", "-v i.s\n");
  const std::string outer = d.Write(
      "outer.lst", "-dA a.s b.s\n-m @" + inner + "\n-q " + d.path() + "/p*.s\n\"-odd.s\" \"@at\"\n");
  StringConsole out;
  Context c(out);
  driver::StartUp(c);
  auto runs = driver::ExpandListArgument(c, "@" + outer, {"-i"});
  ASSERT_TRUE(runs) << out.output;
  const std::vector<driver::RunWords> expected = {
      {"-i", "-dA", "a.s"},
      {"-i", "b.s"},
      {"-i", "-m", "-v", "i.s"},
      {"-i", "-q", d.path() + "/p1.s"},
      {"-i", "-q", d.path() + "/p2.s"},
      {"-i", "./-odd.s"},
      {"-i", "./@at"},
  };
  EXPECT_EQ(*runs, expected);
  EXPECT_EQ(out.output, "");
}

// A list holding a NUL byte is no list of names (a compiled file named by
// mistake, a device that never ends a line): refused before any run starts,
// never read to its end.
TEST(Driver, AListWithANulByteIsRefused) {
  TempDir d;
  d.Write("nul.lst", std::string("a.s\0b.s\nc.s\n", 12));
  ASSERT_EQ(std::system(("ln -s /dev/zero '" + d.path() + "/zero.lst'").c_str()), 0);
  for (const char* name : {"nul.lst", "zero.lst"}) {
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    const std::string list = d.path() + "/" + name;
    int status = driver::Run(*c, {d.path() + "/no-such-zk32", "-q", "@" + list});
    EXPECT_EQ(status, 2) << name;
    EXPECT_EQ(out.output, "Compiling multiple files...\nError   2354  (0,0)      List file '" + list +
                              "' is not text\n")
        << name;
  }
}

TEST(Driver, VersionAndHelpAreWordsAfterTwoDashes) {
  StringConsole out;
  Context c(out);
  driver::StartUp(c);
  for (const char* arg : {"--version", "--VERSION", "/-Version"})
    EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", arg, "x.s"}), driver::RunMode::ShowVersion) << arg;
  for (const char* arg : {"--help", "--Help"})
    EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", arg}), driver::RunMode::ShowHelp) << arg;
  // Neither takes a letter from the single-dash options.
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "-v", "-h"}), driver::RunMode::Stop);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "--show_defines"}), driver::RunMode::ShowDefines);
  EXPECT_EQ(driver::ParseCommandLine(c, {"zk32", "--versions", "x.s"}), driver::RunMode::CompileOne);
}

TEST(Driver, FinishRunsOnce) {
  StringConsole out;
  Context c(out);
  c.diag.exitLevel = 1;
  EXPECT_EQ(driver::Finish(c), 1);
  c.diag.exitLevel = 2;
  EXPECT_EQ(driver::Finish(c), 2);
  EXPECT_EQ(out.output, "");
}

}  // namespace
}  // namespace zk
