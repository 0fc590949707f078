// The playground's one way into the compiler. The page (and the test that
// holds the WebAssembly build against the native one) hands over a compile
// request: the command-line words, the source files as bytes and the
// directory they live in; it gets back the exit status, the console text,
// the messages as records, every file the run wrote, and the zkdis listing
// of the compiled macro file.
//
// The compile goes through the library's compile entry, from the sources
// in memory; nothing is written, the files made come back as bytes.
//
// Both travel as one block of bytes: numbers as 32-bit little-endian words,
// texts and file contents as a length word and the bytes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compile.h"
#include "reader/disassembler.h"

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

// ---- the compile -------------------------------------------------------------

// A DOS date and time (local time) for the seconds since 1970, as the
// disk gives its files' dates to the debugger information.
void DosTime(uint32_t seconds, uint16_t& date, uint16_t& time) {
  time_t t = static_cast<time_t>(seconds);
  tm local{};
  if (seconds == 0 || !localtime_r(&t, &local) || local.tm_year < 80) return;
  date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

const char* KindWord(zk::MessageClass kind) {
  switch (kind) {
    case zk::MessageClass::Note: return "note";
    case zk::MessageClass::Warning: return "warning";
    case zk::MessageClass::Error: break;
  }
  return "error";
}

// A name as the page knows its files: relative to the directory when it
// lies inside it.
std::string Relative(const std::string& path, const std::string& directory) {
  if (path.size() > directory.size() + 1 && path.compare(0, directory.size(), directory) == 0 &&
      path[directory.size()] == '/')
    return path.substr(directory.size() + 1);
  return path;
}

// The command-line words the page sends: the options a compile takes, and
// the name of the main source.
bool MakeRequest(const Request& r, zk::CompileRequest& request, std::string& refused) {
  for (const std::string& word : r.args) {
    if (!word.empty() && word[0] == '-') {
      if (!zk::ApplyOptionWords(request, {word}, &refused)) return false;
    } else if (request.names.sourceName.empty()) {
      request.names.sourceName = word;
    } else {
      refused = word;  // one source at a time here
      return false;
    }
  }
  return true;
}

Result Compile(const Request& r) {
  Result result;
  // The files live in memory, in a directory no disk holds; a quoted
  // #include is looked up from it, as from the working directory.
  zk::MemorySources sources(r.directory);
  uint16_t date = 0, time = 0;
  DosTime(r.fileTime, date, time);
  for (const SourceFile& f : r.files) sources.Add(f.name, f.bytes, date, time);
  zk::CompileRequest request;
  request.sources = &sources;
  request.options.noPrompt = true;
  std::string refused;
  if (!MakeRequest(r, request, refused) || request.names.sourceName.empty()) {
    result.console = "zk32 playground: '" + refused + "' is not taken here\n";
    return result;
  }
  zk::CompileResult compiled = zk::Compile(request);
  result.status = static_cast<uint32_t>(compiled.exitLevel);
  result.console = compiled.text;
  for (const zk::MessageRecord& m : compiled.messages) {
    Message out;
    out.kind = KindWord(m.kind);
    out.number = static_cast<uint32_t>(m.shown);
    out.file = Relative(m.fileName, r.directory);
    out.line = static_cast<uint32_t>(m.line > 0 ? m.line : 0);
    out.column = static_cast<uint32_t>(m.column > 0 ? m.column : 0);
    out.text = m.text;
    for (const zk::RelatedNote& n : m.notes)
      out.notes.push_back({"note", n.text, n.file.empty() ? out.file : Relative(n.file, r.directory),
                           static_cast<uint32_t>(n.line > 0 ? n.line : 0),
                           static_cast<uint32_t>(n.column > 0 ? n.column : 0)});
    result.messages.push_back(std::move(out));
  }
  for (const zk::OutputFile& o : compiled.outputs)
    result.outputs.push_back({Relative(o.path, r.directory), std::string(o.bytes.begin(), o.bytes.end())});
  for (const zk::OutputFile& o : compiled.outputs) {
    if (o.kind != zk::OutputKind::Macro) continue;
    bool ok = true;
    try {
      result.listing = zk::reader::ListFile(o.bytes, false, ok);
    } catch (const std::exception& e) {
      result.listing = std::string("zkdis: ") + e.what() + "\n";
      ok = false;
    }
    result.listingOf = Relative(o.path, r.directory);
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
