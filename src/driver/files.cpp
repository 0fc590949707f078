/*
 * Keeps the fixed table of open files, whose upper slots also serve as the stack of source files
 * being read. OpenSource pushes a slot and a 1-based debug source entry, RefillSource fills its
 * buffer one block at a time, and EndSource pops both and restores the including file's internal
 * mode. Every open goes through OpenSlot, which hands out only the slot above top, so slot 0 never
 * holds a file. CompleteName builds a full path from a given name, a base name and a default
 * extension, and the Name helpers apply it to the run's file names. Test settings can fail opens,
 * limit disk space or cap allocations.
 */
#include "driver/files.h"

#include <new>

#include "driver/context.h"
#include "frontend/lexer.h"
#include "frontend/text.h"
#include "platform/platform.h"

namespace zk {

// Out-of-range numbers, negative ones included, get a static empty string, so the returned
// reference is always valid.
const std::string& FileTable::SourceListName(int file) const {
  static const std::string empty;
  if (file < 0 || file >= static_cast<int>(sourceList.size())) return empty;
  return sourceList[file];
}

namespace driver {

namespace {

bool SlotValid(int slot) { return slot >= 0 && slot < kFileSlots; }

// The last dot counts only inside the final path component, so dir.x/file has no extension while
// .profile has one.
bool HasExtension(const std::string& path) {
  size_t start = FileNamePart(path);
  size_t dot = path.rfind('.');
  return dot != std::string::npos && dot >= start;
}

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

// Scans back to the last separator or drive colon and returns the index after it: 0 for a bare
// name, and the full length for a path ending in a separator.
size_t FileNamePart(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !platform::IsPathSeparator(path[i - 1]) && path[i - 1] != ':') --i;
  return i;
}

int OpenSlot(Context& c, char mode, const std::string& path) {
  FileTable& f = c.files;
  // Slots are taken strictly above top, so the first open goes to slot 1.
  int slot = f.top + 1;
  if (slot >= kFileSlots) {
    ReportNoPos(c, msg::kTooManyFilesOpen);
    return -1;
  }
  f.top = slot;
  f.slots[slot] = FileSlot{};
  FileSlot& s = f.slots[slot];
  // Test hook: the slot is claimed but gets no handle, and no open is attempted.
  if (c.test.failOpens) {
    s.handle = -1;
    return -1;
  }
  s.handle = platform::OpenFile(path, mode);
  if (s.handle < 0) return -1;
  s.name = path;
  s.isOpen = true;
  return slot;
}

int OpenFile(Context& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorOpening, {path});
  return slot;
}

int OpenFileAt(Context& c, int file, int line, int column, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportAt(c, msg::kErrorOpening, {file, line, column}, {path});
  return slot;
}

int CreateFile(Context& c, char mode, const std::string& path) {
  int slot = OpenSlot(c, mode, path);
  if (slot < 0) ReportNoPos(c, msg::kErrorCreating, {path});
  return slot;
}

bool CloseFile(Context& c, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return false;
  }
  FileSlot& s = c.files.slots[slot];
  // A second close of the same slot reports success.
  if (!s.isOpen) return true;
  s.isOpen = false;
  bool ok = true;
  if (!platform::CloseFile(s.handle)) {
    ReportNoPos(c, msg::kErrorClosing, {s.name});
    ok = false;
  }
  // When removal fails, the flag is cleared and EraseFile tries once more, this time reporting the
  // failure with the file's name.
  if (s.deleteOnClose) {
    if (platform::RemoveFile(s.name) != 0) {
      s.deleteOnClose = false;
      if (!EraseFile(c, s.name)) ok = false;
    }
  }
  return ok;
}

int64_t ReadFile(Context& c, int64_t length, void* buffer, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return -1;
  }
  FileSlot& s = c.files.slots[slot];
  int64_t n = platform::ReadFile(s.handle, buffer, length);
  if (n < 0) ReportNoPos(c, msg::kErrorReading, {s.name});
  return n;
}

bool WriteFile(Context& c, int64_t length, const void* buffer, int slot) {
  if (slot == -1 || !SlotValid(slot)) {
    InternalError(c, msg::kInvalidFileHandle);
    return false;
  }
  // A zero-length write succeeds without spending any of the test disk budget.
  if (length == 0) return true;
  FileSlot& s = c.files.slots[slot];
  // Test hook: a non-negative diskSpace is a byte budget. With 100 left and 150 asked, 100 bytes
  // are written, the budget drops to 0 and the short count is reported as a full disk.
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

int64_t SeekFile(Context& c, int slot, int64_t offset, int origin) {
  // An invalid slot borrows slot 0 only to name a file in the message; no seek happens and -1 is
  // returned.
  FileSlot& s = c.files.slots[SlotValid(slot) ? slot : 0];
  int64_t pos = SlotValid(slot) ? platform::SeekFile(s.handle, offset, origin) : -1;
  if (pos < 0) ReportNoPos(c, msg::kSeekError, {s.name});
  return pos;
}

bool RenameFile(Context& c, const std::string& newName, const std::string& oldName) {
  if (platform::RenameFile(oldName, newName)) return true;
  ReportNoPos(c, msg::kErrorRenaming, {oldName, newName});
  return false;
}

bool EraseFile(Context& c, const std::string& path) {
  if (platform::RemoveFile(path) == 0) return true;
  ReportNoPos(c, msg::kErrorErasing, {path});
  return false;
}

bool FileExists(const std::string& path) { return !platform::FindEntries(path).empty(); }

void CloseAllFiles(Context& c) {
  for (int slot = kFileSlots - 1; slot >= 0; --slot) {
    if (c.files.slots[slot].isOpen) CloseFile(c, slot);
  }
}

// ---- source files ----------------------------------------------------------

int OpenSource(Context& c, bool withPosition, int file, int line, int column,
               const std::string& path) {
  FileTable& f = c.files;
  // The mode is saved in the slot that is still current, the including file's, which is where
  // EndSource reads it back.
  f.Current().savedInternalMode = c.internalMode;
  int slot = withPosition ? OpenFileAt(c, file, line, column, 'r', path) : OpenFile(c, 'r', path);
  if (slot < 0) return slot;

  SourceFileInfo info;
  info.fullName = CompleteName(false, ".s", path, path);
  std::vector<platform::FoundEntry> found = platform::FindEntries(info.fullName);
  if (!found.empty()) {
    info.date = found[0].dosDate;
    info.time = found[0].dosTime;
  }
  // The new entry's debug number is the vector size after the push, and it records the number of
  // the file that included it, 0 for the first.
  info.parentSource = f.currentSourceIndex;
  f.sourceInfo.push_back(info);
  f.currentSourceIndex = static_cast<int>(f.sourceInfo.size());
  f.sourceList.push_back(path);

  f.currentSlot = slot;
  FileSlot& s = f.slots[slot];
  // One byte more than a block, because index 0 carries a byte and a block fills indices 1 to
  // kSourceBlock; a position of kSourceBlock + 2 lies past every index.
  s.buffer.assign(kSourceBlock + 1, 0);
  s.position = kSourceBlock + 2;
  s.count = 0;
  s.currentChar = 0;
  s.atEnd = false;
  s.fileNumber = static_cast<int>(f.sourceList.size()) - 1;
  s.line = 1;
  s.column = 0;
  s.atLineStart = true;
  frontend::Token& t = c.lex.token;
  t.file = s.fileNumber;
  t.line = 1;
  t.column = 0;

  // A .si extension in any letter case selects internal mode; a path without an extension is not
  // internal unless the option forces it.
  c.internalMode = c.options.forceInternal || frontend::EqualsNoCase(
      path.substr(HasExtension(path) ? path.rfind('.') : path.size()), ".si");
  frontend::ReadNextChar(c);
  return slot;
}

void EndSource(Context& c) {
  FileTable& f = c.files;
  int slot = f.currentSlot;
  // Slot 0 never holds a source, so a current slot below 1, or one already closed, means the
  // include stack is out of step.
  if (slot < 1 || !f.slots[slot].isOpen) {
    InternalError(c, msg::kIncludeError);
    return;
  }
  CloseFile(c, slot);
  f.slots[slot].buffer.clear();
  f.slots[slot].buffer.shrink_to_fit();
  // Pops the stack; currentSlot moves down only when the slot below holds an open file.
  f.top = slot - 1;
  if (f.top >= 1 && f.slots[f.top].isOpen) f.currentSlot = f.top;
  int ending = f.currentSourceIndex;
  int parent = (ending >= 1 && ending <= static_cast<int>(f.sourceInfo.size()))
                   ? f.sourceInfo[ending - 1].parentSource
                   : 0;
  // A parent of 0 marks the outermost source, which maps back to debug number 1.
  f.currentSourceIndex = parent == 0 ? 1 : parent;
  c.internalMode = f.Current().savedInternalMode;
}

int RefillSource(Context& c) {
  FileSlot& s = c.files.Current();
  if (s.lastChunk || !s.isOpen) return kNoChar;
  int64_t n = ReadFile(c, kSourceBlock, s.buffer.data() + 1, c.files.currentSlot);
  if (n < 0) return kNoChar;
  // Only a read shorter than a full block marks the last chunk, so a file of exactly 4095 bytes
  // needs one more read, which returns 0.
  if (n < kSourceBlock) s.lastChunk = true;
  s.count = static_cast<int>(n);
  if (n == 0) return kNoChar;
  // Example: a 10-byte read fills indices 1 to 10, copies index 10 to index 0, returns the byte at
  // index 1 and leaves position at 2.
  s.buffer[0] = s.buffer[n];
  s.position = 2;
  return s.buffer[1];
}

// ---- naming ------------------------------------------------------------------

std::string CompleteName(bool force, const std::string& defaultExt, const std::string& base,
                         const std::string& name) {
  std::string n = name;
  bool endsWithDot = false;
  if (n.empty()) {
    n = base;
    force = true;
  } else {
    // A trailing dot asks for no extension: the dots are stripped below, and endsWithDot stops the
    // default extension from being added.
    endsWithDot = n.back() == '.';
  }
  std::string path = platform::FullPath(n);
  // Trailing dots of the last component do not name an extension.
  size_t leaf = FileNamePart(path);
  while (path.size() > leaf && path.back() == '.' && path.substr(leaf) != "." &&
         path.substr(leaf) != "..")
    path.pop_back();
  if (path.size() > 255) path.resize(255);

  // A directory gets the base's file name without its extension, so out with base src/prog.s gives
  // out/prog plus the default extension; the join is dropped if it would reach 255 characters.
  if (platform::IsDirectory(path)) {
    std::string baseName = base.substr(FileNamePart(base));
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
  // A match on disk replaces the last component with the entry's own spelling.
  if (!found.empty()) path = path.substr(0, FileNamePart(path)) + found[0].name;
  return Bounded(StripQuotes(path));
}

void NameSource(Context& c) {
  std::string& src = c.names.sourceName;
  const char* ext = c.options.burnIn ? ".ui" : c.options.forceInternal ? ".si" : ".s";
  // Only a name without an extension gets the default, so an extension the user wrote is kept.
  if (!HasExtension(src)) src = Bounded(src + ext);
  src = CompleteName(false, ext, src, src);
}

void NameOutputs(Context& c) {
  FileNames& n = c.names;
  // Outputs always take the source's name with the extension replaced: .c plus a .h header for
  // binding sources, otherwise .mac.
  n.outputName = CompleteName(true, c.options.bindingSource ? ".c" : ".mac", n.sourceName, "");
  if (c.options.bindingSource) n.headerName = CompleteName(true, ".h", n.sourceName, "");
}

void NameMap(Context& c) {
  c.names.mapName = CompleteName(false, ".map", c.names.sourceName, c.names.mapName);
}

void NameEditor(Context& c) {
  // force is true, so any extension given for the editor becomes .exe.
  c.names.editorName =
      CompleteName(true, ".exe", c.names.editorBase + ".exe", c.names.editorName);
}

std::string DirectoryOf(const std::string& path) {
  std::string dir = path.substr(0, FileNamePart(path));
  // A directory ending in a separator or a drive colon gets no extra separator, and an empty one
  // stays empty.
  if (!dir.empty() && !platform::IsPathSeparator(dir.back()) && dir.back() != ':')
    dir += platform::kPathSeparator;
  return dir;
}

std::unique_ptr<uint8_t[]> AllocateHalving(Context& c, int32_t& capacity) {
  for (;;) {
    // A negative allocationLimit means no test cap; a request above the cap is treated as failed.
    if (c.test.allocationLimit < 0 || capacity <= c.test.allocationLimit) {
      std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]());
      if (block) return block;
    }
    // capacity is updated in place, so the caller learns the size it got: 100000 with a cap of
    // 30000 halves to 50000, then to 25000, which is allocated.
    capacity /= 2;
    if (capacity <= 16) {
      ReportNoPos(c, msg::kOutOfMemory);
      return nullptr;
    }
  }
}

}  // namespace driver
}  // namespace zk
