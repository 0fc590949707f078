// What the language server knows of the sources: the documents the editor
// holds (their unsaved text), the folders of the workspace with the main
// sources found in them, the units (a main source with every file it
// includes) compiled through the compile entry from memory, and the
// diagnostics of each compile. Free of the protocol: paths, not URIs;
// bytes and byte columns, not UTF-16; plain records, not JSON.
//
// Which unit checks a file: a main source checks itself and every file it
// includes, whether or not the main is open. The mains are the sources the
// settings name, and the sources of the workspace folders (.s, .si, .ui)
// that no other source includes; a file that no main includes is compiled
// as a main of its own. A file several mains include is checked through
// the first of: the mains the settings name, in their order; an open main;
// the others in name order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/sources.h"
#include "driver/compile.h"
#include "lsp/outline.h"
#include "lsp/scan.h"
#include "lsp/text.h"

namespace zk::lsp {

// Where the server reads what the editor does not hold, and finds sources.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Where compiles read the files the editor does not hold; null: nowhere.
  virtual const SourceProvider* Provider() const = 0;
  // The files under a folder that may be main sources (.s, .si, .ui, any
  // letter case), hidden folders left out, at most `limit`; `recursive`
  // off: the folder's own files only.
  virtual std::vector<std::string> MainCandidates(const std::string& folder, bool recursive,
                                                  size_t limit) const = 0;
  // Changes when the file changes (its time of last change); -1 when it
  // does not exist.
  virtual int64_t Stamp(const std::string& path) const = 0;
};

// The disk.
class DiskFileSystem final : public FileSystem {
 public:
  const SourceProvider* Provider() const override;
  std::vector<std::string> MainCandidates(const std::string& folder, bool recursive,
                                          size_t limit) const override;
  int64_t Stamp(const std::string& path) const override;
};

// Nothing beyond the editor's buffers (for the fuzzer and for tests).
class NoFileSystem final : public FileSystem {
 public:
  const SourceProvider* Provider() const override { return nullptr; }
  std::vector<std::string> MainCandidates(const std::string&, bool, size_t) const override {
    return {};
  }
  int64_t Stamp(const std::string&) const override { return -1; }
};

// How units are compiled: the main sources to use beyond those found, the
// -d definitions ("NAME" or "NAME=VALUE") and internal mode.
struct Settings {
  std::vector<std::string> mainSources;  // absolute paths
  std::vector<std::string> defines;
  bool internal = false;
  int indent = 0;  // blanks per level for formatting; 0: not set
};

// A text with its tokens and outline.
struct Source {
  std::string path;
  Text text;
  std::vector<Token> tokens;
  Outline outline;
};

struct Document {
  std::string path;  // as the editor names it
  int version = 0;
  Text text;
  uint64_t revision = 0;  // counts the changes the server saw
  // The lines that may be #include lines: when an edit changes them, which
  // mains include which files is found again.
  std::string includeLines;
};

enum class Severity { Error = 1, Warning = 2, Information = 3, Hint = 4 };

struct Related {
  std::string path;
  Range range;
  std::string message;
  friend bool operator==(const Related&, const Related&) = default;
};

struct Diagnostic {
  Range range;
  Severity severity = Severity::Error;
  int code = 0;  // the number the compiler shows: 2335
  std::string message;
  std::vector<Related> related;
  bool unnecessary = false;  // a name declared or assigned and never used
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// The diagnostics of one file, to publish.
struct FileDiagnostics {
  std::string path;
  std::optional<int> version;  // of the document the compile read
  std::vector<Diagnostic> items;
};

struct Unit {
  std::string main;  // absolute path
  bool dirty = true;
  uint64_t compiles = 0;
  CompileResult result;
  // Each file of the result (index = the compile's file number): its path
  // and its key (the path folded, for comparisons).
  std::vector<std::string> files;
  std::vector<std::string> keys;
  bool internal = false;
  // What was last published for the files this unit checks, by key.
  std::map<std::string, std::vector<Diagnostic>> published;

  // The compile's number of a file, or -1.
  int FileIndex(const std::string& key) const;
};

// A path folded for comparison: absolute, '/' between components, letter
// case ignored as the compiler ignores it.
std::string PathKey(const std::string& path);
// The absolute form of a path, '.' and '..' folded, without a final '/'.
std::string NormalPath(const std::string& path);
std::string DirectoryOf(const std::string& path);

class Workspace {
 public:
  explicit Workspace(const FileSystem& files) : files_(files) {}

  void SetFolders(std::vector<std::string> folders);
  const std::vector<std::string>& Folders() const { return folders_; }
  // The editor's settings, and those of a folder's project file (which win
  // for the units of that folder); empty settings remove a folder's.
  void SetSettings(const Settings& s);
  void SetFolderSettings(const std::string& folder, std::optional<Settings> s);

  void Open(const std::string& path, std::string bytes, int version);
  // Returns false for a document that is not open.
  bool Change(const std::string& path, std::optional<Range> range, std::string_view bytes,
              int version);
  void Save(const std::string& path, std::optional<std::string> bytes);
  void Close(const std::string& path);
  // Files changed on disk; `listed` when some were created or deleted, so
  // that the folders are looked through again.
  void FilesChanged(const std::vector<std::string>& paths, bool listed);

  const Document* Doc(const std::string& path) const;
  // The blanks per level that formatting a file uses: the settings' of its
  // folder, else the editor's, else the formatter's own.
  int IndentFor(const std::string& path) const;
  const std::map<std::string, Document>& Docs() const { return docs_; }

  // The text of a file: the editor's, else the disk's; null when neither
  // has it.
  std::shared_ptr<const Source> SourceOf(const std::string& path);

  // The main source whose unit checks a file.
  std::string OwnerOf(const std::string& path);
  // That unit, compiled if an edit left it out of date; null if the file
  // has no unit (it is not open and no open file shares its unit).
  Unit* UnitOf(const std::string& path);
  // Compiles every unit with an open file that is out of date.
  void Refresh();
  // The diagnostics the compiles since the last call have to publish.
  std::vector<FileDiagnostics> TakeDiagnostics();
  const std::map<std::string, Unit>& Units() const { return units_; }
  // Settings a compile could not use (a -d value that is no number).
  std::vector<std::string> TakeProblems();

  // Compiles so far (tests count them: edits that arrive together cost one).
  uint64_t CompileCount() const { return compileCount_; }

 private:
  struct DiskSource {
    int64_t stamp = -2;
    std::shared_ptr<const Source> source;
  };

  Settings SettingsFor(const std::string& main) const;
  std::vector<std::string> Closure(const std::string& main);
  std::string Resolve(const std::string& directory, const std::string& name) const;
  void Discover();
  void SyncUnits();
  void MarkDirty(const std::string& key);
  void Compile(Unit& u);
  void Publish(Unit& u);
  void Clear(const std::string& key, Unit& u);
  Range RangeAt(const std::string& path, int line, int column);
  std::string PathOfKey(const std::string& key, const std::string& fallback) const;
  bool ReadDisk(const std::string& path, std::string& bytes) const;

  const FileSystem& files_;
  std::vector<std::string> folders_;
  Settings settings_;
  std::map<std::string, Settings> folderSettings_;  // by folder key
  std::map<std::string, Document> docs_;            // by key
  std::map<std::string, std::shared_ptr<const Source>> docSources_;  // by key, for a revision
  std::map<std::string, uint64_t> docSourceRevisions_;
  std::map<std::string, DiskSource> diskSources_;
  std::map<std::string, std::vector<std::string>> candidates_;  // by folder key, when walked
  bool discoverPending_ = true;
  std::map<std::string, std::string> owners_;  // file key -> main path
  std::map<std::string, std::string> paths_;   // file key -> path, of every file compiled
  std::map<std::string, Unit> units_;          // by main key
  std::vector<FileDiagnostics> pending_;
  // Documents opened or changed since their unit's last compile: they hear
  // its diagnostics, changed or not, with their version.
  std::set<std::string> touched_;
  std::vector<std::string> problems_;
  uint64_t compileCount_ = 0;
};

}  // namespace zk::lsp
