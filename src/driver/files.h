// The table of open files, which is also the stack of source files being
// read, the list of all source files of the run, file naming, and the
// allocation helpers. Every failure is a numbered message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk {

struct Context;

constexpr int kFileSlots = 10;
constexpr int kSourceBlock = 4095;    // bytes read per refill
constexpr int kNoChar = -1;           // refill found nothing more
constexpr int kEndOfFile = 256;       // the reader's end-of-file character

struct FileSlot {
  std::string name;          // path as passed to the open routine
  bool isOpen = false;
  int handle = -1;
  bool deleteOnClose = false;
  // Reading state of a source file.
  std::vector<uint8_t> buffer;  // index 0 keeps the last byte of the previous block
  int position = 0;
  int count = 0;
  bool lastChunk = false;
  int currentChar = 0;
  bool atEnd = false;
  int fileNumber = 0;
  int line = 0;
  int column = 0;
  bool atLineStart = false;
  bool savedInternalMode = false;
};

struct SourceFileInfo {
  std::string fullName;  // at most 254 characters
  uint16_t date = 0;     // DOS date of the last write, local time
  uint16_t time = 0;     // DOS time
  int32_t parentSource = 0;
};

struct FileTable {
  FileSlot slots[kFileSlots];
  int top = 0;
  // The source being read: the slot of the innermost open source file.
  int currentSlot = 0;
  std::vector<std::string> sourceList;     // names as passed, in opening order
  std::vector<SourceFileInfo> sourceInfo;  // 1-based debug source numbers
  int currentSourceIndex = 0;              // debug source number of the current file
  // Well-known slots, -1 until set.
  int mainSourceSlot = -1;
  int outputSlot = -1;
  int headerSlot = -1;
  int mapSlot = -1;

  FileSlot& Current() { return slots[currentSlot]; }
  const std::string& SourceListName(int file) const;
};

namespace driver {

// Raw open in the next slot; -1 on failure (no message but "Too many files open").
int OpenSlot(Context& c, char mode, const std::string& path);
// Open with message 305 on failure; the position form is used for #include.
int OpenFile(Context& c, char mode, const std::string& path);
int OpenFileAt(Context& c, int file, int line, int column, char mode, const std::string& path);
// Open with message 306 on failure.
int CreateFile(Context& c, char mode, const std::string& path);
bool CloseFile(Context& c, int slot);
int64_t ReadFile(Context& c, int64_t length, void* buffer, int slot);
bool WriteFile(Context& c, int64_t length, const void* buffer, int slot);
int64_t SeekFile(Context& c, int slot, int64_t offset, int origin);
bool RenameFile(Context& c, const std::string& newName, const std::string& oldName);
bool EraseFile(Context& c, const std::string& path);
bool FileExists(const std::string& path);
void CloseAllFiles(Context& c);

// Source files.
int OpenSource(Context& c, bool withPosition, int file, int line, int column,
               const std::string& path);
void EndSource(Context& c);
int RefillSource(Context& c);

// Naming.
std::string CompleteName(bool force, const std::string& defaultExt, const std::string& base,
                         const std::string& name);
void NameSource(Context& c);
void NameOutputs(Context& c);
void NameMap(Context& c);
void NameEditor(Context& c);
std::string DirectoryOf(const std::string& path);
// The position just behind the last path separator (or a drive colon).
size_t FileNamePart(const std::string& path);

// Allocation: a block of `capacity` bytes, halving the request until it
// succeeds; "Out of Memory" when the request falls to 16 bytes.
std::unique_ptr<uint8_t[]> AllocateHalving(Context& c, int32_t& capacity);

}  // namespace driver
}  // namespace zk
