// Where a compile reads its files: the disk, or texts held in memory (an
// editor's unsaved buffers, a page in a browser, a fuzzer's input) in
// front of the disk or of nothing at all. Every look-up a compile makes
// of a file (completing a name, finding it in another letter case, the
// date of a source, `#ifexist`, reading it) goes through one of these, so
// that a compile from memory touches no disk.
//
// Paths may use '\' or '/' between components; names are found whatever
// their letter case and come back spelled as stored.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zk {

// A file open for reading.
class SourceFile {
 public:
  virtual ~SourceFile() = default;
  // Up to `length` bytes; the count read (0 at the end), -1 on failure.
  virtual int64_t Read(void* buffer, int64_t length) = 0;
};

class SourceProvider {
 public:
  virtual ~SourceProvider() = default;
  // The absolute form of a path, '.' and '..' folded, '/' between
  // components; the file need not exist.
  virtual std::string FullPath(const std::string& path) const = 0;
  // The path with each existing component spelled as stored.
  virtual std::string NativePath(const std::string& path,
                                 platform::DirectoryStats* stats) const = 0;
  virtual bool IsDirectory(const std::string& path, platform::DirectoryStats* stats) const = 0;
  // The files (no directories, no hidden entries) matching a name or a
  // pattern with `*` and `?` in its last component, in name order.
  virtual std::vector<platform::FoundEntry> FindEntries(const std::string& pattern,
                                                        platform::DirectoryStats* stats) const = 0;
  // Null when the file cannot be opened for reading.
  virtual std::unique_ptr<SourceFile> Open(const std::string& path,
                                           platform::DirectoryStats* stats) const = 0;
};

// The files of the disk, relative names taken from the working directory.
class DiskSources final : public SourceProvider {
 public:
  std::string FullPath(const std::string& path) const override;
  std::string NativePath(const std::string& path, platform::DirectoryStats* stats) const override;
  bool IsDirectory(const std::string& path, platform::DirectoryStats* stats) const override;
  std::vector<platform::FoundEntry> FindEntries(const std::string& pattern,
                                                platform::DirectoryStats* stats) const override;
  std::unique_ptr<SourceFile> Open(const std::string& path,
                                   platform::DirectoryStats* stats) const override;
};

// The disk, for every state that is given no other provider. It holds
// nothing, so one serves every run and thread.
const SourceProvider& DiskSourceProvider();

// Texts by path, found before those of `fallback` (none: memory alone).
// Relative names start in `directory`, the working directory the compile
// is to have: an absolute path beginning with '/'.
class MemorySources final : public SourceProvider {
 public:
  explicit MemorySources(std::string directory = "/", const SourceProvider* fallback = nullptr);

  // Adds or replaces the text of `path` (made absolute from `directory`).
  // The DOS date and time are what the debugger information records.
  void Add(const std::string& path, std::string text, uint16_t dosDate = 0, uint16_t dosTime = 0);
  bool Remove(const std::string& path);
  const std::string& Directory() const { return directory_; }

  std::string FullPath(const std::string& path) const override;
  std::string NativePath(const std::string& path, platform::DirectoryStats* stats) const override;
  bool IsDirectory(const std::string& path, platform::DirectoryStats* stats) const override;
  std::vector<platform::FoundEntry> FindEntries(const std::string& pattern,
                                                platform::DirectoryStats* stats) const override;
  std::unique_ptr<SourceFile> Open(const std::string& path,
                                   platform::DirectoryStats* stats) const override;

 private:
  struct Text {
    std::string path;  // absolute, as given
    std::shared_ptr<const std::string> bytes;
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
  };
  const Text* Find(const std::string& fullPath) const;

  std::string directory_;
  const SourceProvider* fallback_;
  std::map<std::string, Text> texts_;  // by the absolute path folded to lower case
};

// A path made absolute from `directory` with '.' and '..' folded, as
// platform::FullPath does from the working directory.
std::string AbsolutePathFrom(const std::string& directory, const std::string& path);

}  // namespace zk
