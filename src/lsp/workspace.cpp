/*
 * Turns the editor's open documents and the files on disk into compile units, and turns each
 * unit's messages into per-file diagnostics. Opening, changing, saving and closing documents, or
 * files changing on disk, mark the affected units dirty and set discoverPending_. Discover, run
 * lazily through OwnerOf and SyncUnits, picks the main sources and the owning main of every file
 * they reach. SyncUnits keeps one unit per owner of an open document; UnitOf and Refresh compile
 * dirty units with the open texts overlaid on the disk. Publish then queues only the reports that
 * changed, and TakeDiagnostics hands the queue out.
 */
#include "lsp/workspace.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/messages.h"
#include "layout/layout.h"

namespace zk::lsp {

namespace {

// Files read for the server's own look (outlines, include lines) larger
// than this are left alone; the compile reads them itself.
constexpr size_t kReadMax = 16 * 1024 * 1024;
// A unit with more files than this is not followed further when mains are
// found (a guarded file that includes itself).
constexpr size_t kClosureMax = 2000;
// The limit passed to MainCandidates for each folder that is walked.
constexpr size_t kCandidatesMax = 5000;

// Takes only the text after the last dot, and only when no slash follows it, so "x.s/file" has no
// extension; the test ignores case, so "A.SI" counts.
bool HasMainExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = Lower(path.substr(dot));
  return ext == ".s" || ext == ".si" || ext == ".ui";
}

bool HasInternalExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot != std::string::npos && Lower(path.substr(dot)) == ".si";
}

// The lines that hold `#` and `include`: their change may change the units.
std::string IncludeLines(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  // Each '#' takes its whole line, lowercased, and the search resumes at that line's end, so a
  // line is added at most once. The result is only compared with the earlier one, so a line that
  // merely mentions include costs no more than an extra discovery.
  while ((at = bytes.find('#', at)) != std::string::npos) {
    size_t start = bytes.find_last_of("\r\n", at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = Lower(std::string_view(bytes).substr(start, end - start));
    if (line.find("include") != std::string::npos) out += line + "\n";
    at = end;
  }
  return out;
}

// Where the token that begins at `column` of a line ends (the compiler's
// messages stand at a token's first character).
int TokenEnd(std::string_view line, int column) {
  size_t i = static_cast<size_t>(column);
  // A column outside the line is returned unchanged, which gives an empty range.
  if (column < 0 || i >= line.size()) return column;
  unsigned char ch = static_cast<unsigned char>(line[i]);
  size_t end = i + 1;
  // A name runs while name characters last, a quote runs to its matching quote inclusive, and
  // "<a.h>" at column 0 runs to the '>' and ends at 5.
  if (IsNameChar(ch)) {
    while (end < line.size() && IsNameChar(static_cast<unsigned char>(line[end]))) ++end;
  } else if (ch == '"' || ch == '\'') {
    while (end < line.size() && line[end] != static_cast<char>(ch)) ++end;
    if (end < line.size()) ++end;
  } else if (ch == '<' && line.find('>', end) != std::string_view::npos) {
    end = line.find('>', end + (end < line.size() && line[end] == '>' ? 1 : 0)) + 1;
  } else if (ch == '#') {
    while (end < line.size() && IsNameChar(static_cast<unsigned char>(line[end]))) ++end;
  } else if (end < line.size()) {
    // These two-character operators make a two-byte token; any other character is a token of one
    // byte.
    std::string_view two = line.substr(i, 2);
    if (two == "==" || two == ">=" || two == "<=" || two == "<>" || two == "..") ++end;
  }
  return static_cast<int>(std::min(end, line.size()));
}

std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

// ---- the disk ----------------------------------------------------------------

const SourceProvider* DiskFileSystem::Provider() const { return &DiskSourceProvider(); }

// Hidden entries are skipped, and the walk stops after 100000 entries or `limit` results; any
// error from the iterator ends the walk and keeps what was found.
std::vector<std::string> DiskFileSystem::MainCandidates(const std::string& folder, bool recursive,
                                                        size_t limit) const {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  // A folder of a huge tree is looked at only so far.
  size_t entries = 0;
  constexpr size_t kEntriesMax = 100000;
  auto take = [&](const fs::directory_entry& e) {
    std::string name = e.path().filename().string();
    std::error_code fe;
    if (!name.empty() && name[0] != '.' && e.is_regular_file(fe) && HasMainExtension(name))
      out.push_back(e.path().string());
  };
  if (!recursive) {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (++entries > kEntriesMax || out.size() >= limit) break;
      take(*it);
    }
  } else {
    // Unreadable directories are passed over instead of ending the walk with an error.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      if (++entries > kEntriesMax || out.size() >= limit) break;
      std::string name = it->path().filename().string();
      std::error_code de;
      if (it->is_directory(de)) {
        // disable_recursion_pending must come before the next increment so that hidden
        // directories, node_modules and anything 16 levels down are not entered.
        if (name.empty() || name[0] == '.' || name == "node_modules" || it.depth() >= 16)
          it.disable_recursion_pending();
        continue;
      }
      take(*it);
    }
  }
  // Sorting makes the result independent of the order in which the file system lists entries.
  std::sort(out.begin(), out.end());
  return out;
}

int64_t DiskFileSystem::Stamp(const std::string& path) const {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return -1;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return -1;
  // Mixes the write time with the size shifted left by 40 bits, so a change in either one normally
  // changes the stamp; -1 stands for any error.
  return static_cast<int64_t>(t.time_since_epoch().count()) ^ static_cast<int64_t>(size << 40);
}

// ---- paths -------------------------------------------------------------------

std::string NormalPath(const std::string& path) {
  // Makes the path absolute from the root and drops trailing slashes, but keeps "/" itself.
  std::string full = AbsolutePathFrom("/", path);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

// Lowercased, so spellings that differ only in case share one key.
std::string PathKey(const std::string& path) { return Lower(NormalPath(path)); }

std::string DirectoryOf(const std::string& path) {
  std::string full = NormalPath(path);
  size_t slash = full.rfind('/');
  // "/a/b.s" gives "/a"; "/b.s" has its slash at 0 and gives "/".
  return slash == 0 || slash == std::string::npos ? "/" : full.substr(0, slash);
}

int Unit::FileIndex(const std::string& key) const {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return static_cast<int>(i);
  return -1;
}

// An open document's own spelling of the path wins; otherwise the provider's native path is used,
// and the joined path serves when there is no provider.
std::string Workspace::Resolve(const std::string& directory, const std::string& name) const {
  std::string full = AbsolutePathFrom(directory, name);
  auto doc = docs_.find(Lower(full));
  if (doc != docs_.end()) return doc->second.path;
  if (const SourceProvider* p = files_.Provider()) return p->NativePath(full, nullptr);
  return full;
}

// Looks first at open documents, then at spellings recorded by Compile; callers pass the key
// itself as the fallback.
std::string Workspace::PathOfKey(const std::string& key, const std::string& fallback) const {
  auto doc = docs_.find(key);
  if (doc != docs_.end()) return doc->second.path;
  auto known = paths_.find(key);
  return known != paths_.end() ? known->second : fallback;
}

// Reads in 64 KiB pieces and fails on no provider, a failed open, a read error or more than
// kReadMax bytes; on failure `bytes` may hold a partial read.
bool Workspace::ReadDisk(const std::string& path, std::string& bytes) const {
  const SourceProvider* p = files_.Provider();
  if (!p) return false;
  std::unique_ptr<SourceFile> f = p->Open(path, nullptr);
  if (!f) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    int64_t n = f->Read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > kReadMax) return false;
  }
}

// ---- settings and documents ----------------------------------------------------

void Workspace::SetFolders(std::vector<std::string> folders) {
  folders_.clear();
  for (const std::string& f : folders) folders_.push_back(NormalPath(f));
  // Cached folder listings belong to the old folders, so they are dropped and discovery runs
  // again.
  candidates_.clear();
  discoverPending_ = true;
}

void Workspace::SetSettings(const Settings& s) {
  settings_ = s;
  // Defines and flags change every compile, and the mains named in settings may change, so every
  // unit is marked dirty and discovery runs again.
  for (auto& [key, unit] : units_) unit.dirty = true;
  discoverPending_ = true;
}

void Workspace::SetFolderSettings(const std::string& folder, std::optional<Settings> s) {
  if (s)
    folderSettings_[PathKey(folder)] = *s;
  else
    folderSettings_.erase(PathKey(folder));
  for (auto& [key, unit] : units_) unit.dirty = true;
  discoverPending_ = true;
}

// The deepest folder that holds `main` wins. Its defines are appended after the global ones,
// internal is OR'd in, and indent overrides only when it is nonzero. The prefix test needs a '/'
// after the folder, so "/ab/m.s" is not inside "/a", while "/a/b/m.s" uses "/a/b" over "/a".
Settings Workspace::SettingsFor(const std::string& main) const {
  Settings s = settings_;
  std::string key = PathKey(main);
  const Settings* best = nullptr;
  size_t bestLength = 0;
  for (const auto& [folder, fs] : folderSettings_) {
    bool inside = key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 &&
                  (folder == "/" || key[folder.size()] == '/');
    if (inside && folder.size() >= bestLength) {
      best = &fs;
      bestLength = folder.size();
    }
  }
  if (best) {
    s.defines.insert(s.defines.end(), best->defines.begin(), best->defines.end());
    s.internal = s.internal || best->internal;
    if (best->indent) s.indent = best->indent;
  }
  return s;
}

int Workspace::IndentFor(const std::string& path) const {
  int indent = SettingsFor(path).indent;
  // An indent of 0 means unset and falls back to the layout's default.
  return indent ? indent : layout::Style{}.indent;
}

const Document* Workspace::Doc(const std::string& path) const {
  auto it = docs_.find(PathKey(path));
  return it == docs_.end() ? nullptr : &it->second;
}

void Workspace::Open(const std::string& path, std::string bytes, int version) {
  std::string key = PathKey(path);
  // Creates or replaces the entry. The revision bump invalidates the cached Source, and touched_
  // makes the next publish report this file even when its diagnostics are unchanged.
  Document& d = docs_[key];
  d.path = NormalPath(path);
  d.version = version;
  d.includeLines = IncludeLines(bytes);
  d.text.Assign(std::move(bytes));
  ++d.revision;
  touched_.insert(key);
  MarkDirty(key);
  discoverPending_ = true;
}

bool Workspace::Change(const std::string& path, std::optional<Range> range, std::string_view bytes,
                       int version) {
  std::string key = PathKey(path);
  auto it = docs_.find(key);
  // An edit to a document that is not open is refused. Discovery reruns only when the include
  // lines differ, since only they can change which units exist.
  if (it == docs_.end()) return false;
  Document& d = it->second;
  if (range)
    d.text.Replace(*range, bytes);
  else
    d.text.Assign(std::string(bytes));
  d.version = version;
  ++d.revision;
  std::string lines = IncludeLines(d.text.Bytes());
  if (lines != d.includeLines) {
    d.includeLines = std::move(lines);
    discoverPending_ = true;
  }
  touched_.insert(key);
  MarkDirty(key);
  return true;
}

void Workspace::Save(const std::string& path, std::optional<std::string> bytes) {
  std::string key = PathKey(path);
  // The disk copy is stale after a save. Text sent with the save that differs from the document
  // replaces it whole and keeps the current version.
  diskSources_.erase(key);
  auto it = docs_.find(key);
  if (it != docs_.end() && bytes && *bytes != it->second.text.Bytes())
    Change(path, std::nullopt, *bytes, it->second.version);
}

void Workspace::Close(const std::string& path) {
  std::string key = PathKey(path);
  // Nothing happens for a document that is not open. Otherwise its units recompile from the disk
  // copy, and discovery reruns because the set of open files decides the units.
  if (docs_.erase(key) == 0) return;
  docSources_.erase(key);
  docSourceRevisions_.erase(key);
  touched_.erase(key);
  MarkDirty(key);
  discoverPending_ = true;
}

void Workspace::FilesChanged(const std::vector<std::string>& paths, bool listed) {
  for (const std::string& p : paths) {
    std::string key = PathKey(p);
    diskSources_.erase(key);
    MarkDirty(key);
  }
  // listed means files were added or removed, so the cached folder listings may be wrong.
  if (listed) candidates_.clear();
  discoverPending_ = true;
}

// A unit is dirty when the key is its main or was among the files its last compile read.
void Workspace::MarkDirty(const std::string& key) {
  for (auto& [mainKey, unit] : units_)
    if (mainKey == key || unit.FileIndex(key) >= 0) unit.dirty = true;
}

// Open documents are cached by revision and disk files by stamp. A file that cannot be read
// returns nullptr and drops its cache entry, and a caller's shared_ptr stays valid after the entry
// is replaced.
std::shared_ptr<const Source> Workspace::SourceOf(const std::string& path) {
  std::string key = PathKey(path);
  auto doc = docs_.find(key);
  if (doc != docs_.end()) {
    auto cached = docSources_.find(key);
    if (cached != docSources_.end() && docSourceRevisions_[key] == doc->second.revision)
      return cached->second;
    auto s = std::make_shared<Source>();
    s->path = doc->second.path;
    s->text = doc->second.text;
    s->tokens = Scan(s->text.Bytes());
    s->outline = ReadOutline(s->text.Bytes(), s->tokens);
    docSources_[key] = s;
    docSourceRevisions_[key] = doc->second.revision;
    return s;
  }
  int64_t stamp = files_.Stamp(path);
  auto cached = diskSources_.find(key);
  // A stamp of -1 never matches, so a file whose stamp cannot be read is read again each time.
  if (cached != diskSources_.end() && stamp != -1 && cached->second.stamp == stamp)
    return cached->second.source;
  std::string bytes;
  if (!ReadDisk(path, bytes)) {
    diskSources_.erase(key);
    return nullptr;
  }
  auto s = std::make_shared<Source>();
  s->path = path;
  s->text.Assign(std::move(bytes));
  s->tokens = Scan(s->text.Bytes());
  s->outline = ReadOutline(s->text.Bytes(), s->tokens);
  diskSources_[key] = {stamp, s};
  return s;
}

// ---- units ---------------------------------------------------------------------

std::vector<std::string> Workspace::Closure(const std::string& main) {
  // Breadth-first over include lines, each resolved against the main's directory, with paths
  // deduplicated by key. The list stops growing at kClosureMax entries, and unreadable files stay
  // in it but are not followed; out[0] is the main.
  std::vector<std::string> out{main};
  std::set<std::string> seen{PathKey(main)};
  std::string directory = DirectoryOf(main);
  for (size_t i = 0; i < out.size() && out.size() < kClosureMax; ++i) {
    std::shared_ptr<const Source> s = SourceOf(out[i]);
    if (!s) continue;
    for (const IncludeLine& inc : s->outline.includes) {
      std::string path = Resolve(directory, inc.name);
      if (seen.insert(PathKey(path)).second) out.push_back(path);
    }
  }
  return out;
}

void Workspace::Discover() {
  discoverPending_ = false;
  // The settings' mains, in their order.
  std::vector<std::string> mains;
  std::set<std::string> named;
  auto name = [&](const std::string& path) {
    if (named.insert(PathKey(path)).second) mains.push_back(path);
  };
  // Mains named in the global settings come first, then those of each folder's settings, with
  // duplicates by key dropped.
  for (const std::string& m : settings_.mainSources) name(m);
  for (const auto& [folder, s] : folderSettings_)
    for (const std::string& m : s.mainSources) name(m);

  // The sources of the folders, and of the directories of open files that
  // lie outside every folder.
  std::vector<std::string> candidates;
  auto walk = [&](const std::string& folder, bool recursive) {
    std::string key = PathKey(folder) + (recursive ? "" : "/*");
    auto it = candidates_.find(key);
    if (it == candidates_.end())
      it = candidates_.emplace(key, files_.MainCandidates(folder, recursive, kCandidatesMax)).first;
    candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  };
  for (const std::string& f : folders_) walk(f, true);
  // An open document outside every folder gets its own directory listed flat, and an open file
  // with a main extension is a candidate wherever it lies.
  for (const auto& [key, doc] : docs_) {
    bool inFolder = false;
    for (const std::string& f : folders_) {
      std::string fk = PathKey(f);
      inFolder |= key.size() > fk.size() && key.compare(0, fk.size(), fk) == 0 &&
                  (fk == "/" || key[fk.size()] == '/');
    }
    if (!inFolder) walk(DirectoryOf(doc.path), false);
    if (HasMainExtension(doc.path)) candidates.push_back(doc.path);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::map<std::string, std::vector<std::string>> closures;
  std::set<std::string> included;
  // A candidate reached from another candidate's includes is not a main. Example: if a.s includes
  // b.s, only a.s is found.
  for (const std::string& c : candidates) {
    std::vector<std::string>& files = closures[PathKey(c)];
    files = Closure(c);
    for (size_t i = 1; i < files.size(); ++i) included.insert(PathKey(files[i]));
  }
  // Open mains before the others.
  std::vector<std::string> found;
  for (const std::string& c : candidates)
    if (!included.count(PathKey(c)) && !named.count(PathKey(c))) found.push_back(c);
  // Open files move to the front while both groups keep their sorted order.
  std::stable_partition(found.begin(), found.end(),
                        [&](const std::string& c) { return docs_.count(PathKey(c)) > 0; });
  mains.insert(mains.end(), found.begin(), found.end());

  std::map<std::string, std::string> owners;
  for (const std::string& m : mains) {
    auto it = closures.find(PathKey(m));
    std::vector<std::string> files = it != closures.end() ? it->second : Closure(m);
    // emplace keeps the first owner, so for a file shared by units the named mains win first, then
    // open mains, then the others.
    for (const std::string& f : files) owners.emplace(PathKey(f), m);
  }
  owners_ = std::move(owners);

  // A unit that no longer checks a file says so now, before the unit that
  // checks it now publishes.
  for (auto& [mainKey, unit] : units_) {
    std::vector<std::string> gone;
    for (const auto& [key, items] : unit.published)
      if (PathKey(OwnerOf(PathOfKey(key, key))) != mainKey) gone.push_back(key);
    for (const std::string& key : gone) Clear(key, unit);
  }
}

std::string Workspace::OwnerOf(const std::string& path) {
  if (discoverPending_) Discover();
  auto it = owners_.find(PathKey(path));
  // A file no main reaches is its own main.
  return it != owners_.end() ? it->second : NormalPath(path);
}

void Workspace::SyncUnits() {
  if (discoverPending_) Discover();
  std::set<std::string> needed;
  // Every open document's owner gets a unit. Units that no open document needs clear what they
  // published and are removed.
  for (const auto& [key, doc] : docs_) {
    std::string main = OwnerOf(doc.path);
    std::string mainKey = PathKey(main);
    needed.insert(mainKey);
    if (!units_.count(mainKey)) {
      Unit& u = units_[mainKey];
      u.main = main;
    }
  }
  for (auto it = units_.begin(); it != units_.end();) {
    if (needed.count(it->first)) {
      ++it;
      continue;
    }
    std::vector<std::string> keys;
    for (const auto& [key, items] : it->second.published) keys.push_back(key);
    for (const std::string& key : keys) Clear(key, it->second);
    it = units_.erase(it);
  }
}

void Workspace::Clear(const std::string& key, Unit& u) {
  auto it = u.published.find(key);
  // An empty report is queued only if something non-empty was published, because the editor has
  // nothing to clear otherwise.
  if (it == u.published.end()) return;
  if (!it->second.empty()) pending_.push_back({PathOfKey(key, key), std::nullopt, {}});
  u.published.erase(it);
}

// A dirty unit is compiled and published on the spot, so a request sees the current text; the
// result is nullptr when the owner has no unit.
Unit* Workspace::UnitOf(const std::string& path) {
  SyncUnits();
  auto it = units_.find(PathKey(OwnerOf(path)));
  if (it == units_.end()) return nullptr;
  if (it->second.dirty) {
    Compile(it->second);
    Publish(it->second);
  }
  return &it->second;
}

// Compiles every dirty unit and queues its diagnostics; all edits since the last call cost one
// compile per unit.
void Workspace::Refresh() {
  SyncUnits();
  for (auto& [key, unit] : units_) {
    if (!unit.dirty) continue;
    Compile(unit);
    Publish(unit);
  }
}

void Workspace::Compile(Unit& u) {
  // Open documents overlay the disk through MemorySources, so unsaved text is what gets compiled.
  MemorySources sources(DirectoryOf(u.main), files_.Provider());
  for (const auto& [key, doc] : docs_) sources.Add(doc.path, doc.text.Bytes());
  CompileRequest request;
  request.sources = &sources;
  request.names.sourceName = u.main;
  request.options.quiet = true;
  request.options.noPrompt = true;
  request.collectSymbols = true;
  Settings s = SettingsFor(u.main);
  std::vector<std::string> words;
  for (const std::string& d : s.defines) words.push_back("-d" + d);
  if (s.internal) words.push_back("-i");
  // Each define is applied on its own, so a bad one is reported by name and the rest still apply;
  // "X=1" becomes "-dX=1", and the report strips the "-d".
  for (const std::string& w : words) {
    std::string bad;
    if (!ApplyOptionWords(request, {w}, &bad))
      problems_.push_back("the definition '" + w.substr(2) + "' is not NAME or NAME=NUMBER");
  }
  u.result = zk::Compile(request);
  // A unit is internal by its settings or by a ".si" main.
  u.internal = s.internal || HasInternalExtension(u.main);
  u.dirty = false;
  ++u.compiles;
  ++compileCount_;
  u.files.clear();
  u.keys.clear();
  std::string directory = DirectoryOf(u.main);
  // files and keys follow result.sources in order, so a message's file number indexes both; paths_
  // keeps the spelling of each key for later reports.
  for (const std::string& name : u.result.sources) {
    u.files.push_back(Resolve(directory, name));
    u.keys.push_back(PathKey(u.files.back()));
    paths_[u.keys.back()] = u.files.back();
  }
  // The outputs are not needed here; the index and the messages are.
  u.result.outputs.clear();
  u.result.outputs.shrink_to_fit();
  u.result.settingsImage.clear();
  u.result.settingsImage.shrink_to_fit();
  u.result.text.clear();
  u.result.text.shrink_to_fit();
}

Range Workspace::RangeAt(const std::string& path, int line, int column) {
  // Negative lines and columns become 0. `s` holds a disk source alive while `text` points into
  // it, and a file that cannot be read gives an empty range at the position.
  Pos at{std::max(line, 0), std::max(column, 0)};
  // The document's own text when it is open: no need to read its outline.
  const Text* text = nullptr;
  std::shared_ptr<const Source> s;
  if (const Document* d = Doc(path)) {
    text = &d->text;
  } else if ((s = SourceOf(path))) {
    text = &s->text;
  }
  if (!text) return {at, at};
  int end = TokenEnd(text->Line(at.line), at.column);
  return {at, {at.line, std::max(end, at.column)}};
}

void Workspace::Publish(Unit& u) {
  std::string mainKey = PathKey(u.main);
  std::map<std::string, std::vector<Diagnostic>> now;
  std::map<std::string, std::string> paths;
  auto owned = [&](const std::string& key) { return PathKey(OwnerOf(PathOfKey(key, key))) == mainKey; };
  // With no source list from the compile, the main stands alone, so messages still have a file 0.
  if (u.files.empty()) {
    u.files.push_back(u.main);
    u.keys.push_back(mainKey);
  }
  for (size_t i = 0; i < u.keys.size(); ++i) {
    // Only files this unit owns get diagnostics. The empty entry lets a file whose messages
    // vanished still send an empty report.
    if (!owned(u.keys[i])) continue;
    now[u.keys[i]];
    paths[u.keys[i]] = u.files[i];
  }
  for (const MessageRecord& m : u.result.messages) {
    // A message whose file number is out of range goes to the first file.
    size_t file = m.file >= 0 && static_cast<size_t>(m.file) < u.files.size() ? static_cast<size_t>(m.file) : 0;
    const std::string& key = u.keys[file];
    if (!now.count(key)) continue;
    Diagnostic d;
    d.range = m.line > 0 ? RangeAt(u.files[file], m.line - 1, m.column - 1) : Range{};
    d.severity = m.kind == MessageClass::Error     ? Severity::Error
                 : m.kind == MessageClass::Warning ? Severity::Warning
                                                   : Severity::Information;
    d.code = m.shown;
    d.message = TrimEnd(m.text);
    d.unnecessary = m.number == msg::kDeclaredNeverUsed.number ||
                    m.number == msg::kAssignedNeverUsed.number;
    for (const RelatedNote& n : m.notes) {
      Related r;
      // A note with no file speaks of the message's own file, and a note with no line takes the
      // message's range.
      r.path = n.file.empty() ? u.files[file] : Resolve(DirectoryOf(u.main), n.file);
      r.range = n.line > 0 ? RangeAt(r.path, n.line - 1, n.column - 1) : d.range;
      r.message = TrimEnd(n.text);
      d.related.push_back(std::move(r));
    }
    now[key].push_back(std::move(d));
  }
  for (auto& [key, items] : now) {
    const Document* doc = nullptr;
    auto open = docs_.find(key);
    if (open != docs_.end()) doc = &open->second;
    auto before = u.published.find(key);
    // A file seen for the first time reports only if it has items.
    bool changed = before == u.published.end() ? !items.empty() : before->second != items;
    // A document the editor changed hears after the compile, so that it
    // knows the version the diagnostics speak of; the others only when
    // theirs change.
    bool touched = touched_.erase(key) > 0;
    if (touched || changed)
      pending_.push_back({doc ? doc->path : paths[key],
                          doc ? std::optional<int>(doc->version) : std::nullopt, items});
  }
  // Files published before but absent from this compile get an empty report.
  for (const auto& [key, items] : u.published)
    if (!now.count(key) && !items.empty()) pending_.push_back({PathOfKey(key, key), std::nullopt, {}});
  u.published = std::move(now);
}

// exchange leaves the queue empty for the next round.
std::vector<FileDiagnostics> Workspace::TakeDiagnostics() { return std::exchange(pending_, {}); }

std::vector<std::string> Workspace::TakeProblems() { return std::exchange(problems_, {}); }

}  // namespace zk::lsp
