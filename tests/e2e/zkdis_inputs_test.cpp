// zkdis on inputs that are not compiled macro files: a directory, a text
// file, an empty file, a missing file. Each is refused with one line on the
// standard error stream naming it, exit status 2, and nothing listed before.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  };
  ASSERT_EQ(std::system(("mkdir '" + dir + "/sub'").c_str()), 0);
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

}  // namespace
