// zkdis on inputs that are not compiled macro files: a directory, a text
// file, an empty file, a missing file, an endless device. Each is refused with one line on the
// standard error stream naming it, exit status 2, and nothing listed before.
// And its command line: several files, --help, --hex, bad options.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "files.h"

namespace {

using zk::e2e::ReadAll;

TEST(ZkdisInputs, AnythingButACompiledFileIsRefused) {
  char tmpl[] = "/tmp/zk32-zkdis-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/notes.txt") << "These are notes, long enough to fill a header of fifty "
                                       "bytes and more, but plain text all the same.\n";
  std::ofstream(dir + "/empty.mac");
  struct Case {
    const char* args;  // zkdis arguments, the file last
    const char* says;  // what the message says of it
  };
  const Case cases[] = {
      {"sub", "'sub' is a directory, not a compiled macro file"},
      {"--ops Main sub", "'sub' is a directory, not a compiled macro file"},
      {"notes.txt", "'notes.txt' is not a compiled macro file"},
      {"--record FileMenu notes.txt", "'notes.txt' is not a compiled macro file"},
      {"empty.mac", "'empty.mac' is not a compiled macro file"},
      {"missing.mac", "cannot open 'missing.mac'"},
      // A device that never ends is read only so far.
      {"zero.mac", "'zero.mac' is larger than 64 MB"},
  };
  ASSERT_EQ(std::system(("mkdir '" + dir + "/sub'").c_str()), 0);
  ASSERT_EQ(std::system(("ln -s /dev/zero '" + dir + "/zero.mac'").c_str()), 0);
  for (const Case& tc : cases) {
    std::string command = "cd '" + dir + "' && '" ZKDIS_BINARY "' " + tc.args + " >out 2>err";
    int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << tc.args << ": ended by a signal";
    EXPECT_EQ(WEXITSTATUS(rc), 2) << tc.args;
    EXPECT_EQ(ReadAll(dir + "/out"), "") << tc.args;
    std::string err = ReadAll(dir + "/err");
    EXPECT_EQ(err.rfind(std::string("zkdis: ") + tc.says, 0), 0u) << tc.args << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << tc.args << ": " << err;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

struct ZkdisRun {
  int status = -1;
  std::string out;
  std::string err;
};

ZkdisRun Zkdis(const std::string& dir, const std::string& args) {
  std::string command = "cd '" + dir + "' && '" ZKDIS_BINARY "' " + args + " >out 2>err";
  int rc = std::system(command.c_str());
  ZkdisRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadAll(dir + "/out");
  r.err = ReadAll(dir + "/err");
  return r;
}

TEST(ZkdisCommandLine, SeveralFilesOptionsAndHelp) {
  char tmpl[] = "/tmp/zk32-zkdis-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::ofstream(dir + "/a.s") << "proc Main() end\n";
  std::ofstream(dir + "/b.s") << "public proc P() end\n";
  std::ofstream(dir + "/notes.txt") << "plain text\n";
  ASSERT_EQ(std::system(("cd '" + dir + "' && '" ZK32_BINARY "' -q a.s >/dev/null && '" ZK32_BINARY
                         "' -q b.s >/dev/null")
                            .c_str()),
            0);

  // Each listing under a header line, the exit status the worst of them;
  // a file refused in between does not stop the others.
  ZkdisRun r = Zkdis(dir, "--sizes a.mac notes.txt b.mac");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "==> a.mac <==\n"
            "code 1 bytes: procedures 1, records 0, data 0\n"
            "  offset  bytes  procedure\n"
            "  0000        1  Main\n"
            "\n"
            "==> b.mac <==\n"
            "code 1 bytes: procedures 1, records 0, data 0\n"
            "  offset  bytes  procedure\n"
            "  0000        1  P\n");
  EXPECT_EQ(r.err.rfind("zkdis: 'notes.txt' is not a compiled macro file", 0), 0u) << r.err;
  r = Zkdis(dir, "--proc Main a.mac b.mac");
  EXPECT_EQ(r.status, 1) << "b.mac has no Main";
  EXPECT_NE(r.out.find("==> b.mac <==\nerror: no procedure 'Main'; the file shows P\n"), std::string::npos)
      << r.out;
  r = Zkdis(dir, "a.mac b.mac");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("==> a.mac <==\nheader\n", 0), 0u) << r.out;

  // The raw bytes: 16 a line after their offset, in hex and as text.
  r = Zkdis(dir, "--hex a.mac");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "00000000  ff ff 51 75 6f 72 78 89  30 00 00 00 00 00 ff ff  ..Quorx.0.......\n");
  std::string bytes = ReadAll(dir + "/a.mac");
  size_t lines = (bytes.size() + 15) / 16;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(lines));

  r = Zkdis(dir, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: zkdis [OPTION] FILE...\n", 0), 0u);
  EXPECT_NE(r.out.find("--sizes"), std::string::npos);
  EXPECT_EQ(r.err, "");

  // A bad command line: a message and a pointer to --help, exit status 2.
  for (const char* args : {"", "--bogus a.mac", "--proc", "--sizes --hex a.mac"}) {
    r = Zkdis(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("zkdis --help"), std::string::npos) << args << ": " << r.err;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
