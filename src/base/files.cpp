#include "base/files.h"

#include <new>

#include "base/state.h"
#include "platform/platform.h"

namespace zk {

const std::string& FileTable::SourceListName(int file) const {
  static const std::string empty;
  if (file < 0 || file >= static_cast<int>(sourceList.size())) return empty;
  return sourceList[file];
}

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

std::string Bounded(std::string s) {
  if (s.size() > kNameMax) s.resize(kNameMax);
  return s;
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

int OpenSlot(BaseState& c, char mode, const std::string& path) {
  FileTable& f = c.files;
  int slot = f.top + 1;
  if (slot >= kFileSlots) {
    ReportNoPos(c, msg::kTooManyFilesOpen);
    return -1;
  }
  f.top = slot;
  f.slots[slot] = FileSlot{};
  FileSlot& s = f.slots[slot];
  if (c.test.failOpens || (c.test.failCreates && mode != 'r' && mode != 'u')) {
    s.handle = -1;
    return -1;
  }
  s.handle = platform::OpenFile(path, mode);
  if (s.handle < 0) return -1;
  s.name = path;
  s.isOpen = true;
  return slot;
}

int OpenFile(BaseState& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorOpening, {path});
  return slot;
}

int OpenFileAt(BaseState& c, int file, int line, int column, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportAt(c, msg::kErrorOpening, {file, line, column}, {path});
  return slot;
}

int CreateFile(BaseState& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorCreating, {path});
  return slot;
}

bool CloseFile(BaseState& c, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return false;
  }
  FileSlot& s = c.files.slots[slot];
  if (!s.isOpen) return true;
  s.isOpen = false;
  bool ok = true;
  if (!platform::CloseFile(s.handle)) {
    ReportNoPos(c, msg::kErrorClosing, {s.name});
    ok = false;
  }
  if (s.deleteOnClose) {
    if (platform::RemoveFile(s.name) != 0) {
      s.deleteOnClose = false;
      if (!EraseFile(c, s.name)) ok = false;
    }
  }
  return ok;
}

int64_t ReadFile(BaseState& c, int64_t length, void* buffer, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return -1;
  }
  FileSlot& s = c.files.slots[slot];
  int64_t n = platform::ReadFile(s.handle, buffer, length);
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
  if (c.test.beforeWrite) c.test.beforeWrite(s.name, length);
  int64_t limit = c.test.diskSpace;
  int64_t want = length;
  if (limit >= 0) {
    if (want > limit) want = limit;
    c.test.diskSpace -= want;
  }
  int64_t n = want > 0 ? platform::WriteFile(s.handle, buffer, want) : 0;
  if (n < 0) {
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
  if (platform::RenameFile(oldName, newName)) return true;
  ReportNoPos(c, msg::kErrorRenaming, {oldName, newName});
  return false;
}

bool EraseFile(BaseState& c, const std::string& path) {
  if (platform::RemoveFile(path) == 0) return true;
  ReportNoPos(c, msg::kErrorErasing, {path});
  return false;
}

bool FileExists(const std::string& path) { return !platform::FindEntries(path).empty(); }

void CloseAllFiles(BaseState& c) {
  for (int slot = kFileSlots - 1; slot >= 0; --slot) {
    if (c.files.slots[slot].isOpen) CloseFile(c, slot);
  }
}

// ---- naming ------------------------------------------------------------------

std::string CompleteName(bool force, const std::string& defaultExt, const std::string& fallback,
                         const std::string& name) {
  std::string n = name;
  bool endsWithDot = false;
  if (n.empty()) {
    n = fallback;
    force = true;
  } else {
    endsWithDot = n.back() == '.';
  }
  std::string path = platform::FullPath(n);
  // Trailing dots of the last component do not name an extension.
  size_t leaf = FileNamePart(path);
  while (path.size() > leaf && path.back() == '.' && path.substr(leaf) != "." &&
         path.substr(leaf) != "..")
    path.pop_back();
  if (path.size() > 255) path.resize(255);

  if (platform::IsDirectory(path)) {
    std::string baseName = fallback.substr(FileNamePart(fallback));
    size_t dot = baseName.rfind('.');
    if (dot != std::string::npos) baseName.resize(dot);
    std::string joined = path;
    if (joined.empty() || !platform::IsPathSeparator(joined.back()))
      joined += platform::kPathSeparator;
    joined += baseName;
    if (joined.size() < 255) path = joined;
    force = true;
  }
  if (!force && !HasExtension(path) && !endsWithDot) force = true;
  if (force) path = ReplaceExtension(path, defaultExt);

  std::vector<platform::FoundEntry> found = platform::FindEntries(path);
  if (!found.empty()) path = path.substr(0, FileNamePart(path)) + found[0].name;
  return Bounded(StripQuotes(path));
}

void NameSource(BaseState& c) {
  std::string& src = c.names.sourceName;
  const char* ext = c.options.burnIn ? ".ui" : c.options.forceInternal ? ".si" : ".s";
  if (!HasExtension(src)) src = Bounded(src + ext);
  src = CompleteName(false, ext, src, src);
}

void NameOutputs(BaseState& c) {
  FileNames& n = c.names;
  n.outputName = CompleteName(true, c.options.bindingSource ? ".c" : ".mac", n.sourceName, "");
  if (c.options.bindingSource) n.headerName = CompleteName(true, ".h", n.sourceName, "");
}

void NameMap(BaseState& c) {
  c.names.mapName = CompleteName(false, ".map", c.names.sourceName, c.names.mapName);
}

void NameEditor(BaseState& c) {
  c.names.editorName =
      CompleteName(true, ".exe", c.names.editorBase + ".exe", c.names.editorName);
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
      std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]());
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
