// The playground's one way into the compiler. The page (and the test that
// holds the WebAssembly build against the native one) hands over a compile
// request: the command-line words, the source files as bytes and the
// directory they live in; it gets back the exit status, the console text,
// the messages as records, every file the run wrote, and the zkdis listing
// of the compiled macro file.
//
// The compile itself runs the way the zk32 command runs it: the sources are
// written into the in-memory file system of the module, the driver runs on
// the command line, and what it wrote is read back. Everything the page
// depends on is this file's request and result, so the way the compile is
// reached can change here alone.
//
// Both travel as one block of bytes: numbers as 32-bit little-endian words,
// texts and file contents as a length word and the bytes.
#include <dirent.h>
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "context.h"
#include "driver/driver.h"
#include "output/disassembler.h"

namespace {

// ---- the request and the result -------------------------------------------

struct SourceFile {
  std::string name;  // relative to the directory
  std::string bytes;
};

struct Request {
  std::string directory;  // absolute; made afresh for the run
  uint32_t fileTime = 0;  // seconds since 1970 for the sources' dates; 0: now
  std::vector<std::string> args;  // the words after the program's name
  std::vector<SourceFile> files;
};

// A note attached to a message: a hint, or a related place.
struct Note {
  std::string kind;
  std::string text;
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;
};

// A numbered message; kind "text" is a console line that is no numbered
// message (#message output shown without a number, say).
struct Message {
  std::string kind;  // note, warning, error, text
  uint32_t number = 0;  // as shown: 0002, 1109, 2204
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;
  std::string text;
  std::vector<Note> notes;
};

struct Output {
  std::string name;  // relative to the directory
  std::string bytes;
};

struct Result {
  uint32_t status = 2;
  std::string console;
  std::vector<Message> messages;
  std::vector<Output> outputs;
  std::string listingOf;  // the output listed, "" when none
  std::string listing;
  bool listingOk = false;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  uint32_t Number() {
    if (size_ - at_ < 4) return Fail();
    uint32_t n = static_cast<uint32_t>(data_[at_]) | static_cast<uint32_t>(data_[at_ + 1]) << 8 |
                 static_cast<uint32_t>(data_[at_ + 2]) << 16 |
                 static_cast<uint32_t>(data_[at_ + 3]) << 24;
    at_ += 4;
    return n;
  }
  std::string Bytes() {
    uint32_t n = Number();
    if (!ok_ || size_ - at_ < n) return Fail(), std::string();
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  uint32_t Fail() {
    ok_ = false;
    at_ = size_;
    return 0;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

class Writer {
 public:
  void Number(uint32_t n) {
    for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<char>(n >> shift & 0xff));
  }
  void Bytes(std::string_view s) {
    Number(static_cast<uint32_t>(s.size()));
    out_.append(s);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

bool ReadRequest(Reader& in, Request& r) {
  r.directory = in.Bytes();
  r.fileTime = in.Number();
  uint32_t argCount = in.Number();
  for (uint32_t i = 0; i < argCount && in.ok(); ++i) r.args.push_back(in.Bytes());
  uint32_t fileCount = in.Number();
  for (uint32_t i = 0; i < fileCount && in.ok(); ++i) {
    SourceFile f;
    f.name = in.Bytes();
    f.bytes = in.Bytes();
    r.files.push_back(std::move(f));
  }
  return in.ok() && !r.directory.empty() && r.directory[0] == '/';
}

void WriteResult(Writer& out, const Result& r) {
  out.Number(r.status);
  out.Bytes(r.console);
  out.Number(static_cast<uint32_t>(r.messages.size()));
  for (const Message& m : r.messages) {
    out.Bytes(m.kind);
    out.Number(m.number);
    out.Bytes(m.file);
    out.Number(m.line);
    out.Number(m.column);
    out.Bytes(m.text);
    out.Number(static_cast<uint32_t>(m.notes.size()));
    for (const Note& n : m.notes) {
      out.Bytes(n.kind);
      out.Bytes(n.text);
      out.Bytes(n.file);
      out.Number(n.line);
      out.Number(n.column);
    }
  }
  out.Number(static_cast<uint32_t>(r.outputs.size()));
  for (const Output& o : r.outputs) {
    out.Bytes(o.name);
    out.Bytes(o.bytes);
  }
  out.Bytes(r.listingOf);
  out.Bytes(r.listing);
  out.Number(r.listingOk ? 1 : 0);
}

// ---- messages from the console text ----------------------------------------

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

uint32_t LeadingNumber(std::string_view s, size_t& at) {
  uint32_t n = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') n = n * 10 + static_cast<uint32_t>(s[at++] - '0');
  return n;
}

// The file a "File: NAME..." header names: one of the request's files
// when it is one (as the request names it), else the name as shown. The
// progress dots after the name are not part of it.
std::string HeaderFile(std::string_view shown, const Request& r) {
  for (const SourceFile& f : r.files) {
    std::string full = r.directory + "/" + f.name;
    if (shown.size() < full.size() || !EqualNoCase(shown.substr(0, full.size()), full)) continue;
    if (shown.find_first_not_of('.', full.size()) == std::string_view::npos) return f.name;
  }
  size_t end = shown.find_last_not_of('.');
  return std::string(shown.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// Reads a message line: "Error   2204  (6,1)      Unknown operand 'end'".
// The word and number take 13 columns and the place 12, cut there when it
// is longer.
bool ParseMessageLine(std::string_view line, Message& m) {
  struct Kind {
    std::string_view word;
    std::string_view kind;
  };
  static constexpr Kind kKinds[] = {
      {"Note    ", "note"}, {"Warning ", "warning"}, {"Error   ", "error"}};
  constexpr size_t kNumberEnd = 13, kPlaceWidth = 12;
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (StartsWith(line, k.word)) kind = &k;
  if (!kind || line.size() < kNumberEnd) return false;
  size_t at = kind->word.size();
  m.number = LeadingNumber(line, at);
  if (at != kNumberEnd - 1 || line[at] != ' ') return false;
  std::string_view place = line.substr(kNumberEnd, kPlaceWidth);
  size_t p = 0;
  if (place.size() < 4 || place[p++] != ' ' || place[p++] != '(') return false;
  m.line = LeadingNumber(place, p);
  if (p < place.size() && place[p] == ',') ++p;
  m.column = LeadingNumber(place, p);
  m.kind = std::string(kind->kind);
  m.text = std::string(line.substr(std::min(line.size(), kNumberEnd + kPlaceWidth)));
  return true;
}

std::vector<Message> MessagesOf(const std::string& console, const Request& r) {
  std::vector<Message> messages;
  std::string file;
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string_view line(console.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of('.') == std::string_view::npos) continue;  // blank or progress
    if (StartsWith(line, "File: ")) {
      file = HeaderFile(line.substr(6), r);
      continue;
    }
    if (StartsWith(line, "Writing output to file ")) continue;
    Message m;
    if (ParseMessageLine(line, m)) {
      m.file = file;
    } else {
      m.kind = "text";
      m.text = std::string(line);
    }
    messages.push_back(std::move(m));
  }
  return messages;
}

// ---- the run -------------------------------------------------------------
//
// The module's file system is reached through POSIX calls: the standard
// library's streams and std::filesystem would double the module's size.

bool WriteBytes(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char block[65536];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

// Calls `visit(path, name relative to the top, is directory)` for every
// entry below `dir`, a directory's entries before the directory itself.
template <typename Visit>
void Walk(const std::string& dir, const std::string& relative, Visit visit) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string path = dir + "/" + n;
    std::string rel = relative.empty() ? n : relative + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (isDir) Walk(path, rel, visit);
    visit(path, rel, isDir);
  }
}

void MakeDirectories(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0777);
    if (at == std::string::npos) break;
  }
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualNoCase(s.substr(s.size() - end.size()), end);
}

Result Compile(const Request& r) {
  Result result;
  // Nothing of an earlier compile stays behind.
  Walk(r.directory, "", [](const std::string& path, const std::string&, bool isDir) {
    if (isDir)
      rmdir(path.c_str());
    else
      unlink(path.c_str());
  });
  MakeDirectories(r.directory);
  for (const SourceFile& f : r.files) {
    std::string path = r.directory + "/" + f.name;
    size_t slash = path.rfind('/');
    if (slash > r.directory.size()) MakeDirectories(path.substr(0, slash));
    if (!WriteBytes(path, f.bytes)) continue;
    if (r.fileTime) {
      utimbuf times{static_cast<time_t>(r.fileTime), static_cast<time_t>(r.fileTime)};
      utime(path.c_str(), &times);
    }
  }
  // A quoted #include is looked up from the working directory.
  chdir(r.directory.c_str());

  std::vector<std::string> args = {"zk32"};
  args.insert(args.end(), r.args.begin(), r.args.end());
  zk::StringConsole console;
  {
    auto context = std::make_unique<zk::Context>(console);
    result.status = static_cast<uint32_t>(zk::driver::Run(*context, args));
  }
  result.console = console.output;
  result.messages = MessagesOf(result.console, r);

  // Everything under the directory that is not a source is an output.
  Walk(r.directory, "", [&](const std::string& path, const std::string& name, bool isDir) {
    if (isDir) return;
    for (const SourceFile& f : r.files)
      if (f.name == name) return;
    result.outputs.push_back({name, ReadBytes(path)});
  });
  for (const Output& o : result.outputs) {
    if (!EndsWithNoCase(o.name, ".mac")) continue;
    std::vector<uint8_t> file(o.bytes.begin(), o.bytes.end());
    bool ok = true;
    try {
      result.listing = zk::output::ListFile(file, false, ok);
    } catch (const std::exception& e) {
      result.listing = std::string("zkdis: ") + e.what() + "\n";
      ok = false;
    }
    result.listingOf = o.name;
    result.listingOk = ok;
    break;
  }
  return result;
}

}  // namespace

extern "C" {

// Runs one compile. `request` is `size` bytes as described above; the
// result is a block from malloc whose first word is the length of what
// follows it, for the caller to free with zk_free.
EMSCRIPTEN_KEEPALIVE uint8_t* zk_compile(const uint8_t* request, uint32_t size) {
  Reader in(request, size);
  Request r;
  Result result;
  if (!ReadRequest(in, r)) {
    result.console = "zk32 playground: damaged compile request\n";
  } else {
    result = Compile(r);
  }
  Writer out;
  WriteResult(out, result);
  const std::string& body = out.text();
  auto* block = static_cast<uint8_t*>(std::malloc(body.size() + 4));
  if (!block) return nullptr;
  uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(n >> (8 * i));
  std::memcpy(block + 4, body.data(), body.size());
  return block;
}

EMSCRIPTEN_KEEPALIVE uint8_t* zk_alloc(uint32_t size) {
  return static_cast<uint8_t*>(std::malloc(size ? size : 1));
}

EMSCRIPTEN_KEEPALIVE void zk_free(void* block) { std::free(block); }

}  // extern "C"
