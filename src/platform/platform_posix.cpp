// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>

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

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case.
std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// Wildcard match without regard to case; '*' any run, '?' one character.
bool MatchPattern(const char* p, const char* s) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      for (; *s; ++s)
        if (MatchPattern(p, s)) return true;
      return MatchPattern(p, s);
    }
    if (!*s) return false;
    if (*p != '?' && std::toupper(static_cast<unsigned char>(*p)) !=
                         std::toupper(static_cast<unsigned char>(*s)))
      return false;
    ++p;
    ++s;
  }
  return *s == 0;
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

}  // namespace

bool StdoutIsConsole() { return ::isatty(1) != 0; }

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string NativePath(const std::string& path) {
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
        if (auto real = FindNoCase(out.empty() ? "." : out, comp)) candidate = out + *real;
      }
      out = candidate;
    }
    if (j < p.size()) out += '/';
    i = j + 1;
  }
  return out;
}

int OpenFile(const std::string& path, char mode) {
  int flags = 0;
  switch (mode) {
    case 'r': flags = O_RDONLY; break;
    case 'u': flags = O_RDWR; break;
    case 'w': flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case 'n': flags = O_RDWR | O_CREAT | O_EXCL; break;
    default: return -1;
  }
  std::string native = NativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return ::open(native.c_str(), flags | O_CLOEXEC, 0600);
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

int RemoveFile(const std::string& path) {
  if (::unlink(NativePath(path).c_str()) == 0) return 0;
  return errno;
}

bool IsNotFoundError(int error) { return error == ENOENT || error == ENOTDIR; }

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

std::optional<uint32_t> FileMode(const std::string& path) {
  struct stat st;
  if (::stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint32_t>(st.st_mode & 07777);
}

bool SetFileMode(const std::string& path, uint32_t mode) {
  return ::chmod(NativePath(path).c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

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

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FoundEntry> FindEntries(const std::string& pattern) {
  std::string p = pattern;
  for (char& c : p)
    if (c == '\\') c = '/';
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  std::vector<FoundEntry> out;
  if (leaf.empty()) return out;
  std::string nativeDir = dir.empty() ? "." : NativePath(dir);
  DIR* d = ::opendir(nativeDir.c_str());
  if (!d) return out;
  // A pattern ending in ".*" also matches names without an extension.
  std::string bare;
  if (leaf.size() >= 2 && leaf.compare(leaf.size() - 2, 2, ".*") == 0)
    bare = leaf.substr(0, leaf.size() - 2);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden entries
    if (MatchPattern(leaf.c_str(), name.c_str()) ||
        (!bare.empty() && name.find('.') == std::string::npos &&
         MatchPattern(bare.c_str(), name.c_str())))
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
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

int ProcessId() { return static_cast<int>(::getpid()); }

void YieldProcessor() { ::sched_yield(); }

std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace zk::platform
