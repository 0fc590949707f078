// Outputs are never found half-written: each is written under a work name
// and renamed over the earlier file only when complete. Every failure the
// test seams can inject leaves the right message, exit status 2, and the
// earlier compiled file either intact or removed as the finish step's rules
// say (removed only after a failed compile), and never a work file.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_util.h"

namespace zk {
namespace {

using test::TempDir;

const char kGoodSource[] =
    "$ A macro\n$ with a second line\n"
    "public proc Greet() Message(\"hello\") end\n"
    "proc Main() Greet() end\n";
const char kOldOutput[] = "the earlier compiled file";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every entry of a directory, hidden ones included, in name order.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsCompiledFile(const std::string& bytes) {
  return bytes.size() > 7 && bytes.compare(0, 7, "\xff\xffQuorx") == 0;
}

struct Result {
  int status = 0;
  std::string out;
};

// A directory with a source and the compiled file of an earlier run.
struct Outputs : ::testing::Test {
  TempDir dir;
  std::string source = dir.Write("prog.s", kGoodSource);
  std::string mac = dir.Write("prog.mac", kOldOutput);

  Result Compile(const std::function<void(TestHooks&)>& hooks, std::vector<std::string> args = {}) {
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    if (hooks) hooks(c->test);
    if (args.empty()) args = {"-q", source};
    args.insert(args.begin(), "zk32");
    int status = driver::Run(*c, args);
    return {status, out.output};
  }
  // Nothing but the source and the compiled file: no work file is left.
  void ExpectNoWorkFile() const {
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"prog.mac", "prog.s"}));
  }
};

TEST_F(Outputs, AGoodCompileReplacesTheFileAndLeavesNoWorkFile) {
  Result r = Compile(nullptr);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(IsCompiledFile(ReadAll(mac)));
  ExpectNoWorkFile();
}

TEST_F(Outputs, TheNewFileKeepsThePermissionsOfTheOldOne) {
  ASSERT_EQ(chmod(mac.c_str(), 0640), 0);
  EXPECT_EQ(Compile(nullptr).status, 0);
  struct stat st;
  ASSERT_EQ(stat(mac.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A compiled file made new is as open as the umask lets any new file be,
// as with every compiler here; not private to its owner.
TEST_F(Outputs, ANewFileTakesTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    ASSERT_EQ(unlink(mac.c_str()), 0);
    mode_t old = umask(mask);
    int status = Compile(nullptr).status;
    umask(old);
    EXPECT_EQ(status, 0);
    struct stat st;
    ASSERT_EQ(stat(mac.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << "umask " << mask;
  }
}

TEST_F(Outputs, ALinkIsFollowedNotReplaced) {
  std::string real = dir.Write("real.mac", kOldOutput);
  ASSERT_EQ(unlink(mac.c_str()), 0);
  ASSERT_EQ(symlink("real.mac", mac.c_str()), 0);
  EXPECT_EQ(Compile(nullptr).status, 0);
  struct stat st;
  ASSERT_EQ(lstat(mac.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(IsCompiledFile(ReadAll(real)));
}

// A failure while the new file is written: the message names the compiled
// file, and the earlier file stays as it was.
TEST_F(Outputs, AFailedWriteKeepsTheEarlierFile) {
  struct Case {
    const char* what;
    std::function<void(TestHooks&)> hooks;
    std::string message;
  };
  const std::string name = dir.path() + "/prog.mac";
  const Case cases[] = {
      {"disk full part-way", [](TestHooks& t) { t.diskSpace = 60; }, "Error   2314  (0,0)      Disk full"},
      {"write fails part-way", [](TestHooks& t) { t.writeErrorAfter = 60; },
       "Error   2308  (0,0)      Error writing file '" + name + "'"},
      {"write fails at once", [](TestHooks& t) { t.writeErrorAfter = 0; },
       "Error   2308  (0,0)      Error writing file '" + name + "'"},
      {"close fails", [](TestHooks& t) { t.failOutputCloses = true; },
       "Error   2307  (0,0)      Error closing file '" + name + "'"},
      {"rename fails", [](TestHooks& t) { t.failRenames = true; },
       "Error   2311  (0,0)      Error renaming '"},
      {"unwritable directory", [](TestHooks& t) { t.failCreates = true; },
       "Error   2305  (0,0)      Error opening file '" + name + "'"},
  };
  for (const Case& tc : cases) {
    Result r = Compile(tc.hooks);
    EXPECT_EQ(r.status, 2) << tc.what;
    EXPECT_NE(r.out.find(tc.message), std::string::npos) << tc.what << "\n" << r.out;
    EXPECT_EQ(ReadAll(mac), kOldOutput) << tc.what;
    ExpectNoWorkFile();
  }
}

TEST_F(Outputs, ARealUnwritableDirectoryKeepsTheEarlierFile) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into any directory";
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  Result r = Compile(nullptr);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Error   2305  (0,0)      Error opening file '" + mac + "'"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadAll(mac), kOldOutput);
  ExpectNoWorkFile();
}

// Stops before any output is begun follow the finish step: the stale file
// goes after a failed compile, and stays when no source was read.
TEST_F(Outputs, StopsBeforeWritingFollowTheFinishStep) {
  struct Case {
    const char* what;
    std::string text;  // the source; empty keeps the good one
    std::function<void(TestHooks&)> hooks;
    std::string message;
    bool staleRemoved;
  };
  const Case cases[] = {
      {"error in the source", "proc Main() x = 1 end\n", nullptr,
       "Error   2335  (1,13)     Undefined symbol 'x' encountered", true},
      {"fatal error in the source", "proc Main() (\n", nullptr, "Error   2", true},
      {"source vanishes after the directory search", "",
       [this](TestHooks& t) {
         t.beforeOpen = [this](const std::string& path) {
           if (path == source) unlink(source.c_str());
         };
       },
       "Error   2305  (0,0)      Error opening file '" + source + "'", false},
      {"no memory for the code", "", [](TestHooks& t) { t.allocationLimit = 8; },
       "Error   2304  (0,0)      Out of Memory", false},
  };
  for (const Case& tc : cases) {
    dir.Write("prog.s", tc.text.empty() ? kGoodSource : tc.text);
    dir.Write("prog.mac", kOldOutput);
    Result r = Compile(tc.hooks);
    EXPECT_EQ(r.status, 2) << tc.what;
    EXPECT_NE(r.out.find(tc.message), std::string::npos) << tc.what << "\n" << r.out;
    EXPECT_EQ(access(mac.c_str(), F_OK) != 0, tc.staleRemoved) << tc.what;
    if (!tc.staleRemoved) {
      EXPECT_EQ(ReadAll(mac), kOldOutput) << tc.what;
    }
  }
}

// On a read-only file system the removal of a missing name fails with
// EROFS rather than "not found": that is no error to report.
TEST_F(Outputs, NoStaleFileNeedsNoErasing) {
  auto readOnly = [](TestHooks& t) { t.removeError = EROFS; };
  dir.Write("prog.s", "proc Main() x = 1 end\n");
  ASSERT_EQ(unlink(mac.c_str()), 0);
  Result r = Compile(readOnly);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("2312"), std::string::npos) << r.out;

  dir.Write("prog.mac", kOldOutput);
  r = Compile(readOnly);
  EXPECT_NE(r.out.find("Error   2312  (0,0)      Error erasing file '" + mac + "'"),
            std::string::npos)
      << r.out;
}

// A work file left by a killed run, or a user's file that looks like one,
// is passed by and left alone.
TEST_F(Outputs, FilesOfWorkFileShapeAreLeftAlone) {
  dir.Write(".prog.mac.0000beef.zkw", "leftover");
  EXPECT_EQ(Compile(nullptr).status, 0);
  EXPECT_TRUE(IsCompiledFile(ReadAll(mac)));
  EXPECT_EQ(ReadAll(dir.path() + "/.prog.mac.0000beef.zkw"), "leftover");
}

// The 16-bit header fields hold the description's size and line count.
TEST_F(Outputs, ADescriptionTooLargeForTheHeaderIsRefused) {
  std::string manyLines = "$ first\n";
  for (int i = 0; i < 65536; ++i) manyLines += "$\n";
  std::string longLines = "$ first\n";
  for (int i = 0; i < 300; ++i) {
    std::string line;
    for (int k = 0; k < 250; ++k) line += static_cast<char>('!' + (i * 7 + k * 13) % 90);
    longLines += "$ " + line + "\n";
  }
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {manyLines + "proc Main() end\n", "Error   2352  (0,0)      Description exceeds 65535 lines"},
      {longLines + "proc Main() end\n", "Error   2352  (0,0)      Description exceeds 65535 bytes"},
  };
  for (const Case& tc : cases) {
    dir.Write("prog.s", tc.text);
    dir.Write("prog.mac", kOldOutput);
    Result r = Compile(nullptr);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(tc.message), std::string::npos) << r.out.substr(0, 500);
    EXPECT_NE(access(mac.c_str(), F_OK), 0);
  }
}

// A source that is its own output is refused before anything is written.
TEST(OutputsOverSource, AreRefused) {
  TempDir d;
  struct Case {
    const char* file;
    std::vector<std::string> options;
    const char* output;
  };
  const Case cases[] = {
      {"x.mac", {}, "x.mac"},
      {"X.MAC", {}, "X.MAC"},
      {"x.c", {"-a"}, "x.c"},
      {"x.h", {"-a"}, "x.h"},
      {"x.s", {"-mx.s"}, "x.s"},
      {"x.s", {"-m" + d.path() + "/x.s"}, "x.s"},
  };
  for (const Case& tc : cases) {
    std::string src = d.Write(tc.file, kGoodSource);
    std::vector<std::string> args = {"zk32", "-q"};
    args.insert(args.end(), tc.options.begin(), tc.options.end());
    args.push_back(src);
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(d.path().c_str()), 0);
    int status = driver::Run(*c, args);
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(status, 2) << tc.file;
    EXPECT_NE(out.output.find("Error   2353  (0,0)      Output '" + d.path() + "/" + tc.output +
                              "' would overwrite the source"),
              std::string::npos)
        << out.output;
    EXPECT_EQ(ReadAll(src), kGoodSource) << tc.file;
    EXPECT_EQ(unlink(src.c_str()), 0);
    EXPECT_TRUE(Entries(d.path()).empty()) << tc.file;
  }
}

// Outputs that belong together take their names only when every one of
// them is complete: one that cannot be closed keeps the earlier files of
// all, and leaves no work file.
TEST(OutputGroups, ReplaceTheirFilesOnlyWhenAllAreComplete) {
  for (bool secondCloses : {false, true}) {
    TempDir d;
    std::string a = d.Write("a.dat", "old a");
    std::string b = d.Write("b.dat", "old b");
    StringConsole out;
    Context c(out);
    c.diag.messageMode = 1;  // failures reported without ending the run
    int sa = base::CreateOutput(c, a, msg::kErrorCreating);
    int sb = base::CreateOutput(c, b, msg::kErrorCreating);
    ASSERT_GE(sa, 0);
    ASSERT_GE(sb, 0);
    EXPECT_TRUE(base::WriteFile(c, 5, "new a", sa));
    EXPECT_TRUE(base::WriteFile(c, 5, "new b", sb));
    // Closed behind the slot's back, the second one's close fails.
    if (!secondCloses) platform::CloseFile(c.files.slots[sb].handle);
    EXPECT_EQ(base::CompleteOutputs(c, {sa, sb}), secondCloses);
    EXPECT_EQ(Entries(d.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(ReadAll(a), secondCloses ? "new a" : "old a");
    EXPECT_EQ(ReadAll(b), secondCloses ? "new b" : "old b");
    EXPECT_EQ(out.output.find("Error closing file '" + b + "'") != std::string::npos, !secondCloses)
        << out.output;
  }
}

}  // namespace
}  // namespace zk
