/*
 * Answers file look-ups and reads either from the disk or from texts held in memory, placed in
 * front of an optional fallback provider. DiskSources passes each call to the platform layer.
 * MemorySources keys its texts by absolute path folded to lower case and answers from them first;
 * otherwise it hands the absolute path to the fallback. AbsolutePathFrom gives both the same
 * normalized form. MemoryFile shares the stored bytes, so replacing or removing a text leaves open
 * readers untouched.
 */
#include "base/sources.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zk {

namespace {

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

std::string Slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Folded(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

// The directory part of an absolute path, without its last separator
// ("/" for the root).
std::string ParentOf(const std::string& full) {
  size_t slash = full.rfind('/');
  // "/a/b.s" gives "/a"; "/b.s", whose only slash is the first character, gives "/".
  return slash == 0 || slash == std::string::npos ? "/" : full.substr(0, slash);
}

std::string LeafOf(const std::string& full) { return full.substr(full.rfind('/') + 1); }

// Name order as a directory search lists names: without regard to case.
bool NameBefore(const platform::FoundEntry& a, const platform::FoundEntry& b) {
  for (size_t i = 0; i < a.name.size() && i < b.name.size(); ++i) {
    int x = std::toupper(static_cast<unsigned char>(a.name[i]));
    int y = std::toupper(static_cast<unsigned char>(b.name[i]));
    if (x != y) return x < y;
  }
  // When one name is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
  return a.name.size() < b.name.size();
}

// Whether a leaf name answers a search pattern: a pattern ending in ".*"
// also matches names without an extension, as a directory search does.
bool LeafMatches(const std::string& pattern, const std::string& name) {
  if (name.empty() || name[0] == '.') return false;  // hidden entries
  if (platform::MatchWildcard(pattern, name)) return true;
  // This way "main.*" also finds a text named "main", by matching "main" alone.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return platform::MatchWildcard(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

class DiskFile final : public SourceFile {
 public:
  explicit DiskFile(int handle) : handle_(handle) {}
  // The reader owns its handle and closes it here; copies are deleted, so one handle is never
  // closed twice.
  ~DiskFile() override { platform::CloseFile(handle_); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  int64_t Read(void* buffer, int64_t length) override {
    return platform::ReadFile(handle_, buffer, length);
  }

 private:
  int handle_;
};

// Reads a text that the provider keeps; the text lives as long as the
// reader, even when the provider replaces it meanwhile.
class MemoryFile final : public SourceFile {
 public:
  explicit MemoryFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t length) override {
    // read_ never passes the text's size, so at the end the count read is 0.
    size_t n = std::min(static_cast<size_t>(length), bytes_->size() - read_);
    std::memcpy(buffer, bytes_->data() + read_, n);
    read_ += n;
    return static_cast<int64_t>(n);
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t read_ = 0;
};

}  // namespace

std::string AbsolutePathFrom(const std::string& directory, const std::string& path) {
  std::string p = Slashes(path);
  // Relative paths start in the given directory: with "/work", "..\src\.\a.s" becomes
  // "/work/../src/./a.s" and then folds to "/src/a.s".
  if (p.empty() || p[0] != '/') p = Slashes(directory) + "/" + p;
  std::vector<std::string> parts;
  size_t i = 0;
  // The <= lets the text after the last '/' be taken as a component too.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (comp == "..") {
      // A ".." at the root stays at the root, so "/../x" gives "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& c : parts) out += "/" + c;
  if (out.empty()) out = "/";
  // A trailing separator names a directory; keep it visible.
  if (p.size() > 1 && p.back() == '/' && out != "/") out += '/';
  return out;
}

// ---- the disk ---------------------------------------------------------------

std::string DiskSources::FullPath(const std::string& path) const {
  return platform::FullPath(path);
}

std::string DiskSources::NativePath(const std::string& path,
                                    platform::DirectoryStats* stats) const {
  return platform::NativePath(path, stats);
}

bool DiskSources::IsDirectory(const std::string& path, platform::DirectoryStats* stats) const {
  return platform::IsDirectory(path, stats);
}

std::vector<platform::FoundEntry> DiskSources::FindEntries(
    const std::string& pattern, platform::DirectoryStats* stats) const {
  return platform::FindEntries(pattern, stats);
}

std::unique_ptr<SourceFile> DiskSources::Open(const std::string& path,
                                              platform::DirectoryStats* stats) const {
  int handle = platform::OpenFile(path, 'r', stats);
  if (handle < 0) return nullptr;
  return std::make_unique<DiskFile>(handle);
}

const SourceProvider& DiskSourceProvider() {
  // A function-local static is built once, on first use, even when first calls run concurrently.
  static const DiskSources disk;
  return disk;
}

// ---- texts in memory --------------------------------------------------------

MemorySources::MemorySources(std::string directory, const SourceProvider* fallback)
    : directory_(AbsolutePathFrom("/", directory)), fallback_(fallback) {}

void MemorySources::Add(const std::string& path, std::string text, uint16_t dosDate,
                        uint16_t dosTime) {
  std::string full = FullPath(path);
  // Folding the key makes paths that differ only in case one entry; the stored spelling becomes
  // that of the latest Add.
  Text& t = texts_[Folded(full)];
  t.path = full;
  // Each Add makes a fresh shared text, so a MemoryFile already reading the old one keeps it.
  t.bytes = std::make_shared<const std::string>(std::move(text));
  t.dosDate = dosDate;
  t.dosTime = dosTime;
}

bool MemorySources::Remove(const std::string& path) {
  return texts_.erase(Folded(FullPath(path))) > 0;
}

const MemorySources::Text* MemorySources::Find(const std::string& fullPath) const {
  auto it = texts_.find(Folded(fullPath));
  return it == texts_.end() ? nullptr : &it->second;
}

std::string MemorySources::FullPath(const std::string& path) const {
  return AbsolutePathFrom(directory_, path);
}

std::string MemorySources::NativePath(const std::string& path,
                                      platform::DirectoryStats* stats) const {
  // Empty paths and paths with a NUL byte come back as given, with no folding and no fallback.
  if (path.empty() || HasNul(path)) return path;
  std::string full = FullPath(path);
  if (const Text* t = Find(full)) return t->path;
  // A directory that holds a text is spelled as that text's path spells it.
  std::string folded = Folded(full);
  if (folded.size() > 1 && folded.back() == '/') folded.pop_back();
  for (const auto& [key, t] : texts_) {
    // The first text below the directory, in key order, supplies the stored spelling of the
    // directory. With "/Src/Main.s" stored, "/src" gives "/Src" and "/src/" gives "/Src/".
    if (key.size() > folded.size() && key.compare(0, folded.size(), folded) == 0 &&
        key[folded.size()] == '/')
      return t.path.substr(0, folded.size()) + (full.back() == '/' ? "/" : "");
  }
  return fallback_ ? fallback_->NativePath(full, stats) : full;
}

bool MemorySources::IsDirectory(const std::string& path, platform::DirectoryStats* stats) const {
  if (path.empty() || HasNul(path)) return false;
  std::string full = FullPath(path);
  // The path of a stored text is a file, so the fallback is not asked even if it has a directory
  // there.
  if (Find(full)) return false;
  std::string folded = Folded(full);
  if (folded.back() != '/') folded += '/';
  for (const auto& entry : texts_)
    if (entry.first.compare(0, folded.size(), folded) == 0) return true;
  return fallback_ && fallback_->IsDirectory(full, stats);
}

std::vector<platform::FoundEntry> MemorySources::FindEntries(
    const std::string& pattern, platform::DirectoryStats* stats) const {
  std::vector<platform::FoundEntry> out;
  std::string p = Slashes(pattern);
  // A pattern naming a directory, an empty pattern, or one with a NUL byte finds nothing.
  if (p.empty() || p.back() == '/' || HasNul(p)) return out;
  std::string full = FullPath(p);
  std::string dir = ParentOf(full);
  std::string leaf = LeafOf(full);
  for (const auto& entry : texts_) {
    const Text& t = entry.second;
    // Only texts directly inside the searched directory count, with the directory compared without
    // regard to case.
    if (!EqualNoCase(ParentOf(t.path), dir) || !LeafMatches(leaf, LeafOf(t.path))) continue;
    out.push_back({LeafOf(t.path), t.dosDate, t.dosTime});
  }
  if (fallback_) {
    // A text in memory stands in front of the file of its name.
    for (platform::FoundEntry& e : fallback_->FindEntries(full, stats)) {
      // Names are compared letter case aside, so "MAIN.S" from the fallback hides behind "main.s"
      // in memory.
      bool shadowed = std::any_of(out.begin(), out.end(), [&](const platform::FoundEntry& m) {
        return EqualNoCase(m.name, e.name);
      });
      if (!shadowed) out.push_back(std::move(e));
    }
  }
  // The name as spelled comes first, as a search for a plain name finds it.
  std::stable_sort(out.begin(), out.end(), NameBefore);
  // After the case-blind sort, an entry spelled exactly like the pattern's leaf moves to the
  // front, and the others keep their order.
  auto exact = std::find_if(out.begin(), out.end(),
                            [&](const platform::FoundEntry& e) { return e.name == leaf; });
  if (exact != out.end()) std::rotate(out.begin(), exact, exact + 1);
  return out;
}

std::unique_ptr<SourceFile> MemorySources::Open(const std::string& path,
                                                platform::DirectoryStats* stats) const {
  if (path.empty() || HasNul(path)) return nullptr;
  std::string full = FullPath(path);
  // The reader holds the shared bytes rather than the map entry, so a later Add or Remove does not
  // affect it.
  if (const Text* t = Find(full)) return std::make_unique<MemoryFile>(t->bytes);
  // When the path is not in memory, the fallback gets the absolute path; with no fallback the
  // result is null.
  return fallback_ ? fallback_->Open(full, stats) : nullptr;
}

}  // namespace zk
