// The table of open files and the raw file services on it, the names of
// the run's files, and the allocation helper. Every failure is a numbered
// message. Reading a source file character by character is the frontend's
// (frontend/source.h); the table only keeps the slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/sources.h"
#include "platform/platform.h"

namespace zk {

struct Position;

constexpr int kFileSlots = 10;

struct FileSlot {
  std::string name;  // path as passed to the open routine
  bool isOpen = false;
  int handle = -1;
  std::unique_ptr<SourceFile> reader;  // a file opened for reading, from the run's sources
  bool deleteOnClose = false;
  // An output (CreateOutput) is written under `workName` and takes the name
  // `target` when it is closed complete; messages name it by `name`.
  std::string workName;
  std::string target;
  int workTicket = -1;  // its registration for removal on interrupt
};

struct FileTable {
  FileSlot slots[kFileSlots];
  int top = 0;
  // Well-known slots, -1 until set.
  int mainSourceSlot = -1;
  int outputSlot = -1;
  int headerSlot = -1;  // the binding source's declarations file
  int mapSlot = -1;     // the map file
  uint32_t workNameState = 0;  // the generator of work-file names; 0 until seeded
  // Directory entries the run read to find names in another letter case.
  platform::DirectoryStats searches;
};

namespace base {

struct BaseState;

// Raw open in the next slot; -1 on failure (no message but "Too many files open").
// A file opened for reading ('r') comes from the run's sources.
int OpenSlot(BaseState& c, char mode, const std::string& path);
// Open with message 305 on failure; the position form is used for #include.
int OpenFile(BaseState& c, char mode, const std::string& path);
int OpenFileAt(BaseState& c, const Position& at, char mode, const std::string& path);
// Open with message 306 on failure.
int CreateFile(BaseState& c, char mode, const std::string& path);

// Every output file is made through these two, so that no file is ever
// found half-written and an output that fails leaves the earlier file:
// CreateOutput opens a new work file beside `path` (in the directory of
// the file a symbolic link leads to) and marks the slot deleteOnClose; the
// writer writes through the slot and ends with CompleteOutput, which closes
// the work file and renames it over `path`. Any stop before that (a fatal
// message, a failed write or close, an interrupt) removes the work file and
// leaves `path` as it was. Failures are reported on `path`: `failure` (305 or
// 306; 339 where the editor's executable or settings files are replaced)
// when the work file cannot be created, 339 "Cannot create work file" when every work
// name tried is taken, 307 and 311 at the end. A writer
// that only clears deleteOnClose has the file renamed when finish closes it.
int CreateOutput(BaseState& c, const std::string& path, const Msg& failure);
bool CompleteOutput(BaseState& c, int slot);
// Completes outputs that belong together (an interface and its settings):
// all their work files are closed first, and they take their final names,
// in the order given, only when every one of them closed complete. After a
// failed close every earlier file stays; after a failed rename the files
// behind it in the order stay too (the ones renamed before it cannot be
// taken back). True when all of them are in place.
bool CompleteOutputs(BaseState& c, const std::vector<int>& slots);

bool CloseFile(BaseState& c, int slot);
int64_t ReadFile(BaseState& c, int64_t length, void* buffer, int slot);
bool WriteFile(BaseState& c, int64_t length, const void* buffer, int slot);
int64_t SeekFile(BaseState& c, int slot, int64_t offset, int origin);
bool RenameFile(BaseState& c, const std::string& newName, const std::string& oldName);
bool EraseFile(BaseState& c, const std::string& path);
bool FileExists(const std::string& path, platform::DirectoryStats* stats = nullptr);
// Removes `path`; 0 or the system error number (no message).
int RemovePath(BaseState& c, const std::string& path);
void CloseAllFiles(BaseState& c);

// Naming.
// A full path for `name` (or `fallback` when it is empty) with `defaultExt`
// when forced or when it has none, spelled as `sources` store it.
std::string CompleteName(const SourceProvider& sources, bool force, const std::string& defaultExt,
                         const std::string& fallback, const std::string& name,
                         platform::DirectoryStats* stats = nullptr);
void NameSource(BaseState& c);
void NameOutputs(BaseState& c);
void NameMap(BaseState& c);
void NameEditor(BaseState& c);
std::string DirectoryOf(const std::string& path);
// The position just behind the last path separator (or a drive colon).
size_t FileNamePart(const std::string& path);
bool HasExtension(const std::string& path);

// Allocation: a block of `capacity` bytes, halving the request until it
// succeeds; "Out of Memory" when the request falls to 16 bytes.
std::unique_ptr<uint8_t[]> AllocateHalving(BaseState& c, int32_t& capacity);

}  // namespace base
}  // namespace zk
