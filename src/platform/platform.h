// The operating-system services the compiler needs, behind one small
// interface. Paths are accepted with either '\' or '/' between components,
// and a name spelled in another letter case than the entry on disk finds
// that entry, as users of the compiler expect from their console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::platform {

// ---- console -------------------------------------------------------------

bool StdoutIsConsole();

// ---- files ---------------------------------------------------------------

// Open modes: 'r' read only, 'u' read and write, 'w' read and write,
// created if missing and truncated, 'n' read and write, created new (fails
// when the name exists). Returns a handle, or -1.
int OpenFile(const std::string& path, char mode);
bool CloseFile(int handle);
// Byte count read or written, -1 on failure.
int64_t ReadFile(int handle, void* buffer, int64_t length);
int64_t WriteFile(int handle, const void* buffer, int64_t length);
// origin: 0 from the start, 1 from the current position, 2 from the end.
// Returns the new position, or -1.
int64_t SeekFile(int handle, int64_t offset, int origin);
// Returns 0, or the system error number.
int RemoveFile(const std::string& path);
bool IsNotFoundError(int error);
// Replaces `to` when it exists, in one step.
bool RenameFile(const std::string& from, const std::string& to);
// The permission bits of a file, to give a replacement the same ones.
std::optional<uint32_t> FileMode(const std::string& path);
bool SetFileMode(const std::string& path, uint32_t mode);

// The absolute form of a path, with '.' and '..' folded; components are
// separated by '/' here. Does not require the path to exist.
std::string FullPath(const std::string& path);
bool IsDirectory(const std::string& path);
// The path as it must be handed to the system: '\' turned into '/', and each
// existing component spelled as on disk.
std::string NativePath(const std::string& path);
bool IsPathSeparator(char c);
// The separator this platform writes between components it joins.
constexpr char kPathSeparator = '/';

// ---- directory search ----------------------------------------------------

struct FoundEntry {
  std::string name;   // as stored on disk
  uint16_t dosDate;   // local time of the last write
  uint16_t dosTime;
};

// Every entry matching a name or wildcard pattern (`*`, `?`, compared
// without regard to case). Hidden entries and directories are left out.
std::vector<FoundEntry> FindEntries(const std::string& pattern);

// ---- time ----------------------------------------------------------------

// The current time in UTC as DOS time and date; false when unavailable.
bool CurrentDosTimeUtc(uint16_t& time, uint16_t& date);

// ---- processes and environment -------------------------------------------

// Runs a program (found through PATH when it holds no separator) and waits
// for it. Returns its exit status, or -1 with the system error number in
// `error` when it could not be started.
int SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                 int& error);
int ProcessId();
void YieldProcessor();
std::optional<std::string> GetEnv(const char* name);

}  // namespace zk::platform
