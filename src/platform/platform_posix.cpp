// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace zk::platform {

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A name holding a NUL byte names no file: handed to the system it would be
// read only up to the NUL, which is another name.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool Exists(const std::string& path) {
  struct stat st;
  return !HasNul(path) && ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case.
std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name,
                                      DirectoryStats* stats) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (stats) ++stats->entriesRead;
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The work files of the process, for the interrupt handler. A signal
// handler can reach nothing but process-wide data, so this one table lives
// outside any run; the handler only reads it and calls unlink and _exit,
// which are safe in a handler.
constexpr int kWorkFileEntries = 32;
struct WorkFileEntry {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
WorkFileEntry workFiles[kWorkFileEntries];

// SIGPIPE too: a reader that went away (zk32 x.s | head -1) ends the run
// as an interrupt does, not by the default action that would leave the
// work files behind.
const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The child run being waited for, if any: an interrupt of this run ends it
// too, and waits for it to remove its own work files, so that no run goes
// on writing after its parent has ended.
volatile sig_atomic_t runningChild = 0;

extern "C" void RemoveWorkFilesAndExit(int sig) {
  pid_t child = runningChild;
  if (child > 0) {
    ::kill(child, sig == SIGPIPE ? SIGTERM : sig);
    ::kill(child, SIGCONT);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (WorkFileEntry& e : workFiles)
    if (e.used) ::unlink(e.path);
  ::_exit(2);
}

// Holds interrupts back while the table and the files it names change.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kInterrupts) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  const sigset_t& old() const { return old_; }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t old_;
};

int RegisterWorkFile(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kWorkFileEntries; ++i) {
    WorkFileEntry& e = workFiles[i];
    if (e.used) continue;
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    e.used = 1;
    return i;
  }
  return -1;
}

void ToDos(time_t t, uint16_t& date, uint16_t& time, bool utc) {
  struct tm tmv {};
  if (utc)
    ::gmtime_r(&t, &tmv);
  else
    ::localtime_r(&t, &tmv);
  int year = tmv.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  date = static_cast<uint16_t>(tmv.tm_mday | ((tmv.tm_mon + 1) << 5) | (year << 9));
  time = static_cast<uint16_t>((tmv.tm_sec / 2) | (tmv.tm_min << 5) | (tmv.tm_hour << 11));
}

#ifndef __EMSCRIPTEN__
// The files `program` may be: itself when it holds a separator, else each
// directory of PATH with it (the current directory for an empty entry, and
// PATH's usual default when there is none). Found before the child starts,
// which may not allocate.
std::vector<std::string> ProgramCandidates(const char* program) {
  if (std::strchr(program, '/')) return {program};
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/bin:/usr/bin";
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Starts `program` (found through PATH when it holds no separator) with
// `argv` and the signal mask `mask`. Returns its process id, or -1 with the
// system error number in `error`.
//
// The child shares the parent's memory until it execs, so that no handler
// of this run may run in it: every signal is blocked around the start, and
// the child sets the interrupts it handles back to their default action
// before it takes the run's mask. The C library's spawn service does the
// same for every signal there is, one query and one change each, which
// costs a child run some 130 system calls; only the interrupts have
// handlers here. Each candidate file is tried with execv, which, unlike
// execvp, never hands a file that is no program to the shell.
[[gnu::noinline]] pid_t StartChild(const char* program, char* const* argv, const sigset_t& mask,
                                   int& error) {
  const std::vector<std::string> candidates = ProgramCandidates(program);
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  volatile int childError = 0;
  pid_t pid = ::vfork();
  if (pid == 0) {
    for (int sig : kInterrupts) {
      struct sigaction current {};
      if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == RemoveWorkFilesAndExit) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(sig, &byDefault, nullptr);
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    // As a search through PATH reports: a file found but not allowed, else
    // the last failure.
    int failure = ENOENT;
    bool denied = false;
    for (const std::string& file : candidates) {
      ::execv(file.c_str(), argv);
      if (errno == EACCES) denied = true;
      failure = errno;
    }
    childError = denied ? EACCES : failure;
    ::_exit(127);
  }
  error = pid < 0 ? errno : childError;
  if (pid > 0 && error != 0) {
    // The child ended without starting the program: it is waited for here.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return pid;
}
#endif

}  // namespace

bool StdoutIsConsole() { return ::isatty(1) != 0; }

void OpenStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the ones below are open.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// The usual two-pointer glob: a mismatch after a '*' goes back only to that
// latest '*' and lets it take one more character, never to an earlier one,
// so the time is bounded by the product of the lengths, not exponential.
bool MatchWildcard(const std::string& pattern, const std::string& name) {
  size_t p = 0, s = 0;
  size_t star = std::string::npos, resume = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (s < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = s;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[s]))) {
      ++p;
      ++s;
    } else if (star != std::string::npos) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string NativePath(const std::string& path, DirectoryStats* stats) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || Exists(p)) return p;
  // Resolve component by component, keeping what already exists as spelled.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (!Exists(candidate) && comp != "." && comp != "..") {
        if (auto real = FindNoCase(out.empty() ? "." : out, comp, stats)) candidate = out + *real;
      }
      out = candidate;
    }
    if (j < p.size()) out += '/';
    i = j + 1;
  }
  return out;
}

int OpenFile(const std::string& path, char mode, DirectoryStats* stats) {
  int flags = 0;
  switch (mode) {
    case 'r': flags = O_RDONLY; break;
    case 'u': flags = O_RDWR; break;
    case 'w': flags = O_RDWR | O_CREAT | O_TRUNC; break;
    default: return -1;
  }
  if (HasNul(path)) {
    errno = ENOENT;
    return -1;
  }
  std::string native = NativePath(path, stats);
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  // As every program here creates files: readable and writable by all that
  // the user's umask allows.
  return ::open(native.c_str(), flags | O_CLOEXEC, 0666);
}

bool CloseFile(int handle) { return ::close(handle) == 0; }

int64_t ReadFile(int handle, void* buffer, int64_t length) {
  int64_t total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < length) {
    ssize_t n = ::read(handle, p + total, static_cast<size_t>(length - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

int64_t ReadSome(int handle, void* buffer, int64_t length) {
  for (;;) {
    ssize_t n = ::read(handle, buffer, static_cast<size_t>(length));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

int64_t WriteFile(int handle, const void* buffer, int64_t length) {
  int64_t total = 0;
  const char* p = static_cast<const char*>(buffer);
  while (total < length) {
    ssize_t n = ::write(handle, p + total, static_cast<size_t>(length - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

int64_t SeekFile(int handle, int64_t offset, int origin) {
  int whence = origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
  off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int RemoveFile(const std::string& path, DirectoryStats* stats) {
  if (HasNul(path)) return ENOENT;
  if (::unlink(NativePath(path, stats).c_str()) == 0) return 0;
  return errno;
}

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }

bool RenameFile(const std::string& from, const std::string& to, DirectoryStats* stats) {
  if (HasNul(from) || HasNul(to)) return false;
  return ::rename(NativePath(from, stats).c_str(), NativePath(to, stats).c_str()) == 0;
}

bool PathExists(const std::string& path) { return Exists(NativePath(path)); }

bool IsSpecialFile(const std::string& path) {
  struct stat st;
  if (HasNul(path) || ::lstat(NativePath(path).c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (HasNul(a) || HasNul(b)) return false;
  if (::stat(NativePath(a).c_str(), &sa) != 0 || ::stat(NativePath(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string LinkTarget(const std::string& path) {
  if (HasNul(path)) return path;
  std::string p = NativePath(path);
  // As many links as the system itself follows; a link that leads nowhere
  // still names the file that writing through it would create.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return hops == 0 ? path : p;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string to(buf, static_cast<size_t>(n));
    if (to[0] != '/') {
      size_t slash = p.rfind('/');
      to = (slash == std::string::npos ? "" : p.substr(0, slash + 1)) + to;
    }
    p = to;
  }
  return p;
}

int CreateWorkFile(const std::string& path, const std::string& model, int& error, int& ticket) {
  InterruptsHeld held;
  ticket = -1;
  if (HasNul(path)) {
    error = ENOENT;
    return -1;
  }
  // Only the directory is looked up: a search for the new name's spelling
  // on disk would read the whole directory for nothing.
  size_t leaf = path.find_last_of("/\\");
  std::string native = leaf == std::string::npos
                           ? path
                           : NativePath(path.substr(0, leaf + 1)) + path.substr(leaf + 1);
  // A new output gets what the umask allows of 0666, as the files of other
  // compilers do; a replaced one keeps the permissions of the old (below).
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  error = 0;
  ticket = RegisterWorkFile(native);
  struct stat st;
  if (::stat(NativePath(model).c_str(), &st) == 0 && S_ISREG(st.st_mode))
    (void)::fchmod(fd, st.st_mode & 07777);
  return fd;
}

bool IsExistsError(int error) { return error == EEXIST; }

void ReleaseWorkFile(int ticket) {
  if (ticket >= 0 && ticket < kWorkFileEntries) workFiles[ticket].used = 0;
}

void RemoveWorkFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveWorkFilesAndExit;
  sigemptyset(&action.sa_mask);
  for (int sig : kInterrupts) sigaddset(&action.sa_mask, sig);
  for (int sig : kInterrupts) {
    struct sigaction old {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

void StopProcess() { ::raise(SIGSTOP); }

std::string FullPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || p[0] != '/') {
    char buf[4096];
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : ".";
    p = cwd + "/" + p;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& c : parts) out += "/" + c;
  if (out.empty()) out = "/";
  // A trailing separator names a directory; keep it visible.
  if (p.size() > 1 && p.back() == '/' && out != "/") out += '/';
  return out;
}

bool IsDirectory(const std::string& path, DirectoryStats* stats) {
  struct stat st;
  return !HasNul(path) && ::stat(NativePath(path, stats).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FoundEntry> FindEntries(const std::string& pattern, DirectoryStats* stats) {
  std::string p = pattern;
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  std::vector<FoundEntry> out;
  if (leaf.empty() || HasNul(p)) return out;
  std::string nativeDir = dir.empty() ? "." : NativePath(dir, stats);
  if (leaf.find_first_of("*?") == std::string::npos && leaf[0] != '.') {
    // The name as spelled first; the directory is read only to find it in
    // another letter case.
    std::string full = nativeDir + (nativeDir.back() == '/' ? "" : "/") + leaf;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      FoundEntry fe;
      fe.name = leaf;
      ToDos(st.st_mtime, fe.dosDate, fe.dosTime, false);
      out.push_back(fe);
      return out;
    }
  }
  DIR* d = ::opendir(nativeDir.c_str());
  if (!d) return out;
  // A pattern ending in ".*" also matches names without an extension.
  std::string bare;
  if (leaf.size() >= 2 && leaf.compare(leaf.size() - 2, 2, ".*") == 0)
    bare = leaf.substr(0, leaf.size() - 2);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (stats) ++stats->entriesRead;
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden entries
    if (MatchWildcard(leaf, name) ||
        (!bare.empty() && name.find('.') == std::string::npos && MatchWildcard(bare, name)))
      names.push_back(name);
  }
  ::closedir(d);
  // Listed in name order, as a directory search on the editor's own
  // platform returns them, so that runs over a pattern are repeatable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      int x = std::toupper(static_cast<unsigned char>(a[i]));
      int y = std::toupper(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  });
  for (const auto& name : names) {
    std::string full = nativeDir + (nativeDir.back() == '/' ? "" : "/") + name;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    FoundEntry fe;
    fe.name = name;
    ToDos(st.st_mtime, fe.dosDate, fe.dosTime, false);
    out.push_back(fe);
  }
  return out;
}

bool CurrentDosTimeUtc(uint16_t& time, uint16_t& date) {
  time_t now = ::time(nullptr);
  if (now == static_cast<time_t>(-1)) return false;
  ToDos(now, date, time, true);
  return true;
}

int SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                 int& error) {
#ifdef __EMSCRIPTEN__
  // A WebAssembly module (the playground) starts no processes: a run there
  // compiles one source, and child runs are refused as a start failure.
  (void)program;
  (void)args;
  error = ENOSYS;
  return -1;
#else
  // An argument is handed on whole or not at all.
  for (const auto& a : args)
    if (HasNul(a)) {
      error = EINVAL;
      return -1;
    }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  {
    // An interrupt that comes while the child starts must find it in
    // runningChild: interrupts wait until it is recorded (the child starts
    // with the mask the run had).
    InterruptsHeld held;
    pid = StartChild(program.c_str(), argv.data(), held.old(), error);
    if (pid < 0) return -1;
    runningChild = pid;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      runningChild = 0;
      return -1;
    }
  }
  runningChild = 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
#endif
}

int ProcessId() { return static_cast<int>(::getpid()); }

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace zk::platform
