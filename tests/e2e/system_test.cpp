// Real zk32 runs against the system.
//
// A run interrupted in the middle of writing its compiled file:
// ZK32_TEST_STOP_AFTER makes the run stop itself after that many bytes of
// output, so the signal lands mid-write every time. SIGINT and SIGTERM end
// the run with status 2 and remove the work file; after SIGKILL the work
// file stays behind, and the next run is not disturbed by it. The earlier
// compiled file is intact in every case.
//
// A run without standard output.
//
// The menu's prompts read from a stream that never ends.
//
// A failed compile on a read-only file system, where removing a name that
// does not exist answers EROFS instead of "not found".
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"

namespace {

using zk::e2e::ReadAll;
using zk::e2e::WriteAll;

const char kSource[] = "public proc Greet() Message(\"hello\") end\nproc Main() Greet() end\n";
const char kOldOutput[] = "the earlier compiled file";

std::vector<std::string> WorkFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".zkw") == 0) names.push_back(n);
  }
  if (d) closedir(d);
  return names;
}

class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zk32-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    source_ = dir_ + "/prog.s";
    mac_ = dir_ + "/prog.mac";
    WriteAll(source_, kSource);
    WriteAll(mac_, kOldOutput);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  // Starts zk32 on the source; with `stopAfter` >= 0 it stops itself after
  // that many bytes of output. Returns the child's process id.
  pid_t Start(int stopAfter) {
    pid_t pid = fork();
    if (pid == 0) {
      if (stopAfter >= 0) setenv("ZK32_TEST_STOP_AFTER", std::to_string(stopAfter).c_str(), 1);
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execl(ZK32_BINARY, ZK32_BINARY, "-q", source_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Runs zk32 to its end; the exit status.
  int RunToEnd() {
    pid_t pid = Start(-1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Starts a run and waits until it has stopped in the middle of writing;
  // -1 when it ended instead (it is then reaped and must not be signalled).
  pid_t StartAndCatchMidWrite() {
    pid_t pid = Start(20);
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
    // The new file is half-written, under its work name only.
    EXPECT_EQ(WorkFiles(dir_).size(), 1u);
    EXPECT_EQ(ReadAll(mac_), kOldOutput);
    return pid;
  }

  // Waits for an interrupted run: it must end with status 2, leave no work
  // file and the earlier compiled file as it was.
  void ExpectEndedCleanly(pid_t pid, int sig = 0) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 2) << sig;
    EXPECT_TRUE(WorkFiles(dir_).empty()) << sig;
    EXPECT_EQ(ReadAll(mac_), kOldOutput) << sig;
  }

  std::string dir_, source_, mac_;
};

TEST_F(Interrupted, TermAndIntRemoveTheWorkFile) {
  for (int sig : {SIGTERM, SIGINT}) {
    pid_t pid = StartAndCatchMidWrite();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    kill(pid, SIGCONT);
    ExpectEndedCleanly(pid, sig);
  }
}

TEST_F(Interrupted, AWorkFileLeftByKillDoesNotDisturbTheNextRun) {
  pid_t pid = StartAndCatchMidWrite();
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadAll(mac_), kOldOutput);
  std::vector<std::string> left = WorkFiles(dir_);
  ASSERT_EQ(left.size(), 1u);
  std::string leftover = ReadAll(dir_ + "/" + left[0]);

  EXPECT_EQ(RunToEnd(), 0);
  std::string fresh = ReadAll(mac_);
  EXPECT_EQ(fresh.compare(0, 7, "\xff\xffQuorx"), 0);
  EXPECT_EQ(WorkFiles(dir_), left);
  EXPECT_EQ(ReadAll(dir_ + "/" + left[0]), leftover);
  // The interrupted run had written the same bytes so far.
  EXPECT_EQ(fresh.compare(0, leftover.size(), leftover), 0);
}

// With several sources, an interrupt of the parent run ends the child run
// that is writing too, and the parent waits for it: the child's work file
// is gone when the parent has ended, and nothing writes on after it.
TEST_F(Interrupted, AnInterruptedParentEndsItsChild) {
  const std::string other = dir_ + "/other.s";
  WriteAll(other, kSource);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("ZK32_TEST_STOP_AFTER", "20", 1);
    // A child left behind stopped must not hold the test's output open.
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    execl(ZK32_BINARY, ZK32_BINARY, "-q", source_.c_str(), other.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The child stops itself in the middle of writing; wait (a bounded number
  // of looks) until its work file is there.
  for (int look = 0; look < 20000 && WorkFiles(dir_).empty(); ++look) usleep(1000);
  ASSERT_EQ(WorkFiles(dir_).size(), 1u);
  kill(pid, SIGTERM);
  ExpectEndedCleanly(pid);
  EXPECT_NE(access((dir_ + "/other.mac").c_str(), F_OK), 0);
}

// A reader that goes away (zk32 x.s | head -1) ends the run as an interrupt
// does: the map's work file, open from the start of the compile, is removed.
// The source has more notes than the output buffer holds, so that they are
// written while the compile goes on.
TEST_F(Interrupted, AClosedPipeRemovesTheWorkFile) {
  std::string text = "proc Main()\n";
  for (int i = 0; i < 200; ++i) text += "  integer v" + std::to_string(i) + "\n";
  WriteAll(source_, text + "end\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (dup2(fds[1], 1) < 0) _exit(127);
    execl(ZK32_BINARY, ZK32_BINARY, "-q", "-m", source_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  ExpectEndedCleanly(pid);
}

// A run started with its standard output closed (zk32 x.s >&-): the source
// took that file number, and once it was closed the compiled file did, so
// the messages flushed meanwhile went into the compiled file. Runs with
// more and more notes make the flush fall on every point of the writing.
TEST_F(Interrupted, AClosedStandardOutputNeverTakesAnOutput) {
  for (int notes = 1; notes <= 150; ++notes) {
    std::string text = "proc Main()\n";
    for (int i = 0; i < notes; ++i) text += "  integer v" + std::to_string(i) + "\n";
    WriteAll(source_, text + "end\n");
    unlink(mac_.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      close(1);
      execl(ZK32_BINARY, ZK32_BINARY, "-m", source_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << notes;
    ASSERT_EQ(ReadAll(mac_).compare(0, 7, "\xff\xffQuorx"), 0) << notes;
    ASSERT_EQ(ReadAll(dir_ + "/prog.map").compare(0, 12, "Map file of:"), 0) << notes;
  }
}

// The interactive menu on a terminal, with replies from a stream that never
// ends a line: the reply is not gathered into memory without end, and the
// NUL bytes end the input, so the run ends as on an empty reply. (The alarm
// only bounds a run gone wrong.)
TEST(Prompts, RepliesFromAnEndlessStreamEndTheRun) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    int tty = open(slave.c_str(), O_RDWR | O_NOCTTY);
    int zero = open("/dev/zero", O_RDONLY);
    if (tty < 0 || zero < 0 || dup2(tty, 1) < 0 || dup2(zero, 0) < 0) _exit(127);
    alarm(20);
    execl(ZK32_BINARY, ZK32_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Read what the run shows, so that it never waits on a full terminal.
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << shown;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(shown.find("Choice: "), std::string::npos) << shown;
}

// Runs zk32 on `source` with `dir` mounted read-only in a mount namespace
// of its own; false when the system does not allow that (not root, or no
// namespaces), else the exit status and the output.
bool RunOnReadOnlyDirectory(const std::string& dir, const std::string& source,
                            const std::string& outFile, int& status) {
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0) _exit(126);
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      _exit(125);
    execl(ZK32_BINARY, ZK32_BINARY, "-q", source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) == 125) return false;
  status = WEXITSTATUS(raw);
  return true;
}

TEST(ReadOnlyFileSystem, AMissingStaleFileNeedsNoErasing) {
  char srcTmpl[] = "/tmp/zk32-readonly-XXXXXX";
  char outTmpl[] = "/tmp/zk32-readonly-out-XXXXXX";
  ASSERT_NE(mkdtemp(srcTmpl), nullptr);
  ASSERT_NE(mkdtemp(outTmpl), nullptr);
  std::string dir = srcTmpl, outFile = std::string(outTmpl) + "/out.txt";
  WriteAll(dir + "/bad.s", "proc Main() x = 1 end\n");
  int status = 0;
  bool ran = RunOnReadOnlyDirectory(dir, dir + "/bad.s", outFile, status);
  std::string out = ReadAll(outFile);
  std::system(("rm -rf '" + dir + "' '" + outTmpl + "'").c_str());
  if (!ran) GTEST_SKIP() << "no read-only mount here (needs root and mount namespaces)";
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("Error   2335  (1,13)     Undefined symbol 'x' encountered"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("2312"), std::string::npos) << out;
}

}  // namespace
