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
// Opens the null device on each of standard input, output and error that
// the process was started without (zk32 x.s >&-): else the first file the
// run opens takes that number, and text meant for the console goes into it.
void OpenStandardStreams();

// ---- files ---------------------------------------------------------------

// Directory entries read by the searches a call made, for callers that
// count their work (a name that exists as spelled is found without one).
struct DirectoryStats {
  uint64_t entriesRead = 0;
};

// Open modes: 'r' read only, 'u' read and write, 'w' read and write,
// created if missing (0666 less the umask) and truncated. Returns a handle,
// or -1.
int OpenFile(const std::string& path, char mode, DirectoryStats* stats = nullptr);
bool CloseFile(int handle);
// Byte count read or written, -1 on failure.
int64_t ReadFile(int handle, void* buffer, int64_t length);
// Whatever one read gives (a pipe's bytes as they arrive, without waiting
// for `length`): the count, 0 at the end, -1 on failure.
int64_t ReadSome(int handle, void* buffer, int64_t length);
int64_t WriteFile(int handle, const void* buffer, int64_t length);
// origin: 0 from the start, 1 from the current position, 2 from the end.
// Returns the new position, or -1.
int64_t SeekFile(int handle, int64_t offset, int origin);
// Returns 0, or the system error number.
int RemoveFile(const std::string& path, DirectoryStats* stats = nullptr);
bool IsNotFoundError(int error);
// Replaces `to` (if it exists) by `from` in one step.
bool RenameFile(const std::string& from, const std::string& to,
                DirectoryStats* stats = nullptr);
// Whether any entry of that name exists (hidden entries and directories
// included, a dangling symbolic link too).
bool PathExists(const std::string& path);
// Whether the entry of that name (a link itself, not followed) is a device,
// a FIFO or a socket: no file an output may replace or a failed run remove.
bool IsSpecialFile(const std::string& path);
// Whether both names lead to the same existing file (links included).
bool SameFile(const std::string& a, const std::string& b);
// The file a symbolic link finally leads to; any other path unchanged.
std::string LinkTarget(const std::string& path);

// ---- work files ------------------------------------------------------------
//
// An output is written under a work name beside its final name and renamed
// over it only when complete. While it exists, the work file is registered
// here, so that an interrupt removes it.

// Creates `path` as a new file for reading and writing; a file of that name
// that exists already is never opened (the error is then one for which
// IsExistsError holds). The new file takes the permissions of `model` when
// that file exists, else 0666 less the umask. Before the call returns the path is registered for
// removal on interrupt (interrupts wait meanwhile); `ticket` receives the
// registration, -1 when the table of registrations is full. Returns a
// handle, or -1 with the system error number in `error`.
int CreateWorkFile(const std::string& path, const std::string& model, int& error, int& ticket);
bool IsExistsError(int error);
// The work file of `ticket` was removed or renamed: forget it. -1 is ignored.
void ReleaseWorkFile(int ticket);
// From now on SIGINT, SIGTERM and SIGHUP (unless ignored) remove every
// registered work file and end the process with status 2. Only the zk32
// command asks for it: a program that runs compiles inside it keeps its own
// signal handling.
void RemoveWorkFilesOnInterrupt();
// Stops the process as a terminal's stop key does, until it is continued
// (tests use it to catch the compiler in the middle of a write).
void StopProcess();

// The absolute form of a path, with '.' and '..' folded; components are
// separated by '/' here. Does not require the path to exist.
std::string FullPath(const std::string& path);
bool IsDirectory(const std::string& path, DirectoryStats* stats = nullptr);
// The path as it must be handed to the system: '\' turned into '/', and each
// existing component spelled as on disk.
std::string NativePath(const std::string& path, DirectoryStats* stats = nullptr);
bool IsPathSeparator(char c);
// The separator this platform writes between components it joins.
constexpr char kPathSeparator = '/';

// ---- directory search ----------------------------------------------------

struct FoundEntry {
  std::string name;   // as stored on disk
  uint16_t dosDate;   // local time of the last write
  uint16_t dosTime;
};

// Whether `name` matches `pattern` (`*` any run, `?` one character, other
// characters without regard to case), in at most (pattern length + 1) x
// (name length + 1) steps, whatever the number of `*`.
bool MatchWildcard(const std::string& pattern, const std::string& name);

// Every entry matching a name or wildcard pattern (`*`, `?`, compared
// without regard to case). Hidden entries and directories are left out. A
// name without wildcards that exists as spelled is that entry alone, found
// without reading the directory.
std::vector<FoundEntry> FindEntries(const std::string& pattern, DirectoryStats* stats = nullptr);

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
// A write to a pipe whose reader has gone fails instead of ending the
// process (a server whose client died notices it and ends itself).
void IgnoreBrokenPipe();
std::optional<std::string> GetEnv(const char* name);

}  // namespace zk::platform
