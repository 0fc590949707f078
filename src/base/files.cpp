#include "base/files.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "base/state.h"
#include "platform/platform.h"

namespace zk {

namespace base {

namespace {

bool SlotValid(int slot) { return slot >= 0 && slot < kFileSlots; }

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  size_t start = FileNamePart(path);
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= start) return path.substr(0, dot) + ext;
  return path + ext;
}

std::string StripQuotes(std::string s) {
  std::string out;
  for (char ch : s)
    if (ch != '"') out += ch;
  return out;
}

}  // namespace

size_t FileNamePart(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !platform::IsPathSeparator(path[i - 1]) && path[i - 1] != ':') --i;
  return i;
}

bool HasExtension(const std::string& path) {
  size_t start = FileNamePart(path);
  size_t dot = path.rfind('.');
  return dot != std::string::npos && dot >= start;
}

namespace {

// The next slot, cleared; -1 with "Too many files open" when none is left.
int TakeSlot(BaseState& c) {
  FileTable& f = c.files;
  int slot = f.top + 1;
  if (slot >= kFileSlots) {
    ReportNoPos(c, msg::kTooManyFilesOpen);
    return -1;
  }
  f.top = slot;
  f.slots[slot] = FileSlot{};
  return slot;
}

bool CloseHandle(BaseState& c, FileSlot& s) {
  if (s.reader) {
    s.reader.reset();
    return true;
  }
  bool closed = platform::CloseFile(s.handle);
  return closed && !(c.test.failOutputCloses && !s.workName.empty());
}

bool Rename(BaseState& c, const std::string& from, const std::string& to) {
  return !c.test.failRenames && platform::RenameFile(from, to, &c.files.searches);
}

// Up to this many work names are tried before "Cannot create work file".
constexpr int kWorkNameAttempts = 16;
// The part of the final name a work name keeps, so that it stays short.
constexpr size_t kWorkNameLeafMax = 64;

// A work name beside `target`: hidden (a leading '.', so wildcard sources
// and #ifexist pass it by), telling whose it is, and made unique by a
// pseudo-random number seeded from the process id and the clock. The file
// is created only when no file of that name exists, so a user's file is
// never touched and a work file left by a killed run is simply passed by.
std::string WorkName(BaseState& c, const std::string& target) {
  uint32_t& x = c.files.workNameState;
  if (x == 0) {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    x = static_cast<uint32_t>(platform::ProcessId()) * 2654435761u ^ static_cast<uint32_t>(ticks);
    if (x == 0) x = 1;
  }
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  size_t leaf = FileNamePart(target);
  std::string own = target.substr(leaf, kWorkNameLeafMax);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(x));
  return target.substr(0, leaf) + "." + own + "." + hex + ".zkw";
}

// What closing an output did: a complete one took its final name, any
// other went.
struct Settled {
  std::string work;
  bool closed = false;    // the work file was closed without an error
  bool complete = false;  // ... and was to take its final name
  bool renamed = false;
  int removeError = 0;
};

// Renames or removes the closed work file of `s`, without a message.
Settled SettleOutput(BaseState& c, FileSlot& s, bool closed) {
  Settled r;
  r.work = std::move(s.workName);
  s.workName.clear();
  r.closed = closed;
  r.complete = closed && !s.deleteOnClose;
  if (r.complete) r.renamed = Rename(c, r.work, s.target);
  r.removeError = r.renamed ? 0 : RemovePath(c, r.work);
  platform::ReleaseWorkFile(s.workTicket);
  s.workTicket = -1;
  return r;
}

// The messages of a settled output, reported only when every work file is
// gone or in place: a fatal message ends the run at once.
bool ReportSettled(BaseState& c, const FileSlot& s, const Settled& r) {
  if (r.renamed) return true;
  if (!r.closed) ReportNoPos(c, msg::kErrorClosing, {s.name});
  if (r.complete) ReportNoPos(c, msg::kErrorRenaming, {r.work, s.name});
  if (r.removeError != 0 && !platform::IsNotFoundError(r.removeError))
    ReportNoPos(c, msg::kErrorErasing, {r.work});
  return r.closed && !r.complete && r.removeError == 0;
}

bool CloseOutput(BaseState& c, FileSlot& s, bool closed) {
  return ReportSettled(c, s, SettleOutput(c, s, closed));
}

}  // namespace

int OpenSlot(BaseState& c, char mode, const std::string& path) {
  int slot = TakeSlot(c);
  if (slot < 0) return -1;
  FileSlot& s = c.files.slots[slot];
  if (c.test.beforeOpen) c.test.beforeOpen(path);
  if (c.test.failOpens || (mode == 'w' && c.test.failCreates)) {
    s.handle = -1;
    return -1;
  }
  // A name longer than the name buffers hold is not cut to fit, which
  // could name another file: it cannot be opened.
  if (path.size() > kNameMax) return -1;
  if (mode == 'r') {
    s.reader = c.sources->Open(path, &c.files.searches);
    if (!s.reader) return -1;
  } else {
    s.handle = platform::OpenFile(path, mode, &c.files.searches);
    if (s.handle < 0) return -1;
  }
  s.name = path;
  s.isOpen = true;
  return slot;
}

int OpenFile(BaseState& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorOpening, {path});
  return slot;
}

int OpenFileAt(BaseState& c, const Position& at, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportAt(c, msg::kErrorOpening, at, {path});
  return slot;
}

int CreateFile(BaseState& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorCreating, {path});
  return slot;
}

int CreateOutput(BaseState& c, const std::string& path, const Msg& failure) {
  int slot = TakeSlot(c);
  if (slot < 0) return -1;
  FileSlot& s = c.files.slots[slot];
  if (c.test.beforeOpen) c.test.beforeOpen(path);
  // A directory of that name cannot be replaced by a file.
  if (c.test.failOpens || c.test.failCreates || path.size() > kNameMax ||
      platform::IsDirectory(path)) {
    ReportNoPos(c, failure, {path});
    return -1;
  }
  std::string target = platform::LinkTarget(path);
  // An output is renamed over the file it replaces: a device or a FIFO
  // (/dev/null, or a link to one) would be replaced by a plain file.
  if (platform::IsSpecialFile(target)) {
    ReportNoPos(c, failure, {path});
    return -1;
  }
  for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
    std::string work = WorkName(c, target);
    int error = 0;
    int ticket = -1;
    int handle = platform::CreateWorkFile(work, target, error, ticket);
    if (handle >= 0) {
      s.handle = handle;
      s.name = path;
      s.isOpen = true;
      s.deleteOnClose = true;
      s.workName = work;
      s.target = target;
      s.workTicket = ticket;
      return slot;
    }
    if (!platform::IsExistsError(error)) {
      ReportNoPos(c, failure, {path});
      return -1;
    }
  }
  ReportNoPos(c, msg::kCannotCreateWorkFile);
  return -1;
}

bool CompleteOutput(BaseState& c, int slot) { return CompleteOutputs(c, {slot}); }

bool CompleteOutputs(BaseState& c, const std::vector<int>& slots) {
  for (int slot : slots) {
    if (slot < 0 || !SlotValid(slot) || !c.files.slots[slot].isOpen ||
        c.files.slots[slot].workName.empty()) {
      InternalError(c, msg::kInvalidFileHandle);
      return false;
    }
  }
  // Every work file is closed before any takes its final name, so that a
  // file that cannot be closed complete leaves all the earlier files.
  std::vector<bool> closed;
  bool allClosed = true;
  for (int slot : slots) {
    FileSlot& s = c.files.slots[slot];
    s.isOpen = false;
    closed.push_back(CloseHandle(c, s));
    allClosed = allClosed && closed.back();
  }
  // Once a rename fails the rest are not put in place either.
  std::vector<Settled> settled;
  bool renaming = allClosed;
  size_t i = 0;
  for (int slot : slots) {
    FileSlot& s = c.files.slots[slot];
    s.deleteOnClose = !renaming;
    settled.push_back(SettleOutput(c, s, closed[i++]));
    renaming = renaming && settled.back().renamed;
  }
  bool ok = true;
  i = 0;
  for (int slot : slots) ok = ReportSettled(c, c.files.slots[slot], settled[i++]) && ok;
  return ok && renaming;
}

bool CloseFile(BaseState& c, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return false;
  }
  FileSlot& s = c.files.slots[slot];
  if (!s.isOpen) return true;
  s.isOpen = false;
  bool closed = CloseHandle(c, s);
  if (!s.workName.empty()) return CloseOutput(c, s, closed);
  // The file is removed before any message: a fatal one ends the run.
  bool erased = true;
  if (s.deleteOnClose && RemovePath(c, s.name) != 0) {
    s.deleteOnClose = false;
    erased = RemovePath(c, s.name) == 0;
  }
  if (!closed) ReportNoPos(c, msg::kErrorClosing, {s.name});
  if (!erased) ReportNoPos(c, msg::kErrorErasing, {s.name});
  return closed && erased;
}

int64_t ReadFile(BaseState& c, int64_t length, void* buffer, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return -1;
  }
  FileSlot& s = c.files.slots[slot];
  int64_t n = s.reader ? s.reader->Read(buffer, length) : platform::ReadFile(s.handle, buffer, length);
  if (n < 0) ReportNoPos(c, msg::kErrorReading, {s.name});
  return n;
}

bool WriteFile(BaseState& c, int64_t length, const void* buffer, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return false;
  }
  if (length == 0) return true;
  FileSlot& s = c.files.slots[slot];
  TestHooks& t = c.test;
  // What the (test's) disk takes, and whether the write breaks off.
  int64_t want = length;
  bool fails = false;
  if (t.diskSpace >= 0) {
    if (want > t.diskSpace) want = t.diskSpace;
    t.diskSpace -= want;
  }
  if (t.writeErrorAfter >= 0) {
    if (want > t.writeErrorAfter) {
      want = t.writeErrorAfter;
      fails = true;
    }
    t.writeErrorAfter -= want;
  }
  const char* bytes = static_cast<const char*>(buffer);
  int64_t n = 0;
  if (t.stopAfter >= 0 && !s.workName.empty() && t.stopAfter < want) {
    n = platform::WriteFile(s.handle, bytes, t.stopAfter);
    t.stopAfter = -1;
    platform::StopProcess();
    if (n >= 0) {
      int64_t rest = platform::WriteFile(s.handle, bytes + n, want - n);
      n = rest < 0 ? -1 : n + rest;
    }
  } else if (want > 0) {
    n = platform::WriteFile(s.handle, bytes, want);
    if (t.stopAfter >= 0 && !s.workName.empty()) t.stopAfter -= want;
  }
  if (n < 0 || fails) {
    ReportNoPos(c, msg::kErrorWriting, {s.name});
    return false;
  }
  if (n < length) {
    ReportNoPos(c, msg::kDiskFull);
    return false;
  }
  return true;
}

int64_t SeekFile(BaseState& c, int slot, int64_t offset, int origin) {
  FileSlot& s = c.files.slots[SlotValid(slot) ? slot : 0];
  int64_t pos = SlotValid(slot) ? platform::SeekFile(s.handle, offset, origin) : -1;
  if (pos < 0) ReportNoPos(c, msg::kSeekError, {s.name});
  return pos;
}

bool RenameFile(BaseState& c, const std::string& newName, const std::string& oldName) {
  if (Rename(c, oldName, newName)) return true;
  ReportNoPos(c, msg::kErrorRenaming, {oldName, newName});
  return false;
}

bool EraseFile(BaseState& c, const std::string& path) {
  if (RemovePath(c, path) == 0) return true;
  ReportNoPos(c, msg::kErrorErasing, {path});
  return false;
}

int RemovePath(BaseState& c, const std::string& path) {
  if (c.test.removeError != 0) return c.test.removeError;
  return platform::RemoveFile(path, &c.files.searches);
}

bool FileExists(const std::string& path, platform::DirectoryStats* stats) {
  return !platform::FindEntries(path, stats).empty();
}

void CloseAllFiles(BaseState& c) {
  for (int slot = kFileSlots - 1; slot >= 0; --slot) {
    if (c.files.slots[slot].isOpen) CloseFile(c, slot);
  }
}

// ---- naming ------------------------------------------------------------------

std::string CompleteName(const SourceProvider& sources, bool force, const std::string& defaultExt,
                         const std::string& fallback, const std::string& name,
                         platform::DirectoryStats* stats) {
  std::string n = name;
  bool endsWithDot = false;
  if (n.empty()) {
    n = fallback;
    force = true;
  } else {
    endsWithDot = n.back() == '.';
  }
  std::string path = sources.FullPath(n);
  // Trailing dots of the last component do not name an extension.
  size_t leaf = FileNamePart(path);
  while (path.size() > leaf && path.back() == '.' && path.substr(leaf) != "." &&
         path.substr(leaf) != "..")
    path.pop_back();

  if (sources.IsDirectory(path, stats)) {
    std::string baseName = fallback.substr(FileNamePart(fallback));
    size_t dot = baseName.rfind('.');
    if (dot != std::string::npos) baseName.resize(dot);
    std::string joined = path;
    if (joined.empty() || !platform::IsPathSeparator(joined.back()))
      joined += platform::kPathSeparator;
    joined += baseName;
    path = joined;
    force = true;
  }
  if (!force && !HasExtension(path) && !endsWithDot) force = true;
  if (force) path = ReplaceExtension(path, defaultExt);

  // Directories named in another letter case are spelled as on disk too, so
  // that messages name the files actually read and written.
  leaf = FileNamePart(path);
  path = sources.NativePath(path.substr(0, leaf), stats) + path.substr(leaf);
  std::vector<platform::FoundEntry> found = sources.FindEntries(path, stats);
  if (!found.empty()) path = path.substr(0, FileNamePart(path)) + found[0].name;
  // Left whole even when longer than a name may be: opening refuses it
  // by the name the user can recognise.
  return StripQuotes(path);
}

void NameSource(BaseState& c) {
  std::string& src = c.names.sourceName;
  const char* ext = c.options.burnIn ? ".ui" : c.options.forceInternal ? ".si" : ".s";
  if (!HasExtension(src)) src += ext;
  src = CompleteName(*c.sources, false, ext, src, src, &c.files.searches);
}

void NameOutputs(BaseState& c) {
  FileNames& n = c.names;
  n.outputName = CompleteName(*c.sources, true, c.options.bindingSource ? ".c" : ".mac",
                              n.sourceName, "", &c.files.searches);
  if (c.options.bindingSource)
    n.headerName = CompleteName(*c.sources, true, ".h", n.sourceName, "", &c.files.searches);
}

void NameMap(BaseState& c) {
  c.names.mapName = CompleteName(*c.sources, false, ".map", c.names.sourceName, c.names.mapName,
                                 &c.files.searches);
}

void NameEditor(BaseState& c) {
  c.names.editorName =
      CompleteName(*c.sources, true, ".exe", c.names.editorBase + ".exe", c.names.editorName,
                   &c.files.searches);
}

std::string DirectoryOf(const std::string& path) {
  std::string dir = path.substr(0, FileNamePart(path));
  if (!dir.empty() && !platform::IsPathSeparator(dir.back()) && dir.back() != ':')
    dir += platform::kPathSeparator;
  return dir;
}

std::unique_ptr<uint8_t[]> AllocateHalving(BaseState& c, int32_t& capacity) {
  for (;;) {
    if (c.test.allocationLimit < 0 || capacity <= c.test.allocationLimit) {
      // Left as it comes: every byte of the code is written before it is
      // used, and clearing 64 KB was most of the work of a small compile.
      std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]);
      if (block) return block;
    }
    capacity /= 2;
    if (capacity <= 16) {
      ReportNoPos(c, msg::kOutOfMemory);
      return nullptr;
    }
  }
}

}  // namespace base
}  // namespace zk
