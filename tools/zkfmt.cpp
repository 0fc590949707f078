// zkfmt: lays out macro sources in the one layout of the project (see
// src/layout/layout.h): prints the result, rewrites the files in place,
// reports the files that would change, or shows the changes as a diff.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/messages.h"
#include "base/state.h"
#include "layout/diff.h"
#include "layout/layout.h"
#include "platform/platform.h"

namespace {

// Exit statuses.
constexpr int kLaidOut = 0;
constexpr int kWouldChange = 1;  // --check: a file is not laid out
constexpr int kFailed = 2;       // a file refused or unreadable, a bad command line

const char kStdinName[] = "<standard input>";

const char kUsage[] =
    "usage: zkfmt [OPTION]... [FILE]...\n"
    "Lays out macro sources: indentation by block structure, one blank around\n"
    "operators and after commas, at most one blank line in a row. Only blank\n"
    "space changes: the compiled file stays the same. Without a FILE the\n"
    "source is read from standard input.\n"
    "\n"
    "  (none)       print the laid-out source\n"
    "  -w           rewrite each file that changes, in place\n"
    "  --check      print the name of each file that would change; exit\n"
    "               status 1 when one would\n"
    "  --diff       print the changes as a unified diff\n"
    "  --indent N   blanks per level of indentation, 1 to 8 (default 2)\n"
    "  --help       this text\n"
    "\n"
    "Exit status: 0 laid out, 1 a file would change (--check), 2 a file was\n"
    "refused (a lexical error: the compiler's message goes to standard error)\n"
    "or could not be read or written, or a bad command line.\n";

// Numbered messages go to standard error.
class ErrorConsole : public zk::Console {
 public:
  void Write(const char* text, size_t length) override { std::fwrite(text, 1, length, stderr); }
  void Flush() override { std::fflush(stderr); }
  bool ReadLine(std::string&) override { return false; }
  bool IsConsole() override { return isatty(2) != 0; }
};

struct Options {
  bool write = false;
  bool check = false;
  bool diff = false;
  zk::layout::Style style;
  std::vector<std::string> files;
};

int BadCommandLine(const std::string& text) {
  std::fprintf(stderr, "zkfmt: %s\nusage: zkfmt [OPTION]... [FILE]...  ('zkfmt --help' lists the options)\n",
               text.c_str());
  return kFailed;
}

// -1 when the command line is sound, else the status to end with.
int ParseCommandLine(int argc, char** argv, Options& o) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kLaidOut;
    } else if (a == "-w" || a == "--write") {
      o.write = true;
    } else if (a == "--check" || a == "-l") {
      o.check = true;
    } else if (a == "--diff" || a == "-d") {
      o.diff = true;
    } else if (a == "--indent" || a.rfind("--indent=", 0) == 0) {
      std::string value;
      if (a == "--indent") {
        if (i + 1 >= argc) return BadCommandLine("--indent needs a number");
        value = argv[++i];
      } else {
        value = a.substr(9);
      }
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < zk::layout::kIndentMin || n > zk::layout::kIndentMax)
        return BadCommandLine("--indent takes a number from 1 to 8, not '" + value + "'");
      o.style.indent = static_cast<int>(n);
    } else {
      return BadCommandLine("unknown option '" + a + "'");
    }
  }
  if (o.write) {
    for (const std::string& f : o.files)
      if (f == "-") return BadCommandLine("-w rewrites files: standard input cannot be rewritten");
    if (o.files.empty()) return BadCommandLine("-w rewrites files: name at least one");
  }
  return -1;
}

bool ReadAll(const std::string& path, std::string& text) {
  FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  return ok;
}

bool WriteAll(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// Replaces `path` by `text` as zk32 replaces its outputs: through a work
// file beside it, with the file's permissions, renamed over it when
// complete; a failure leaves the file as it was.
bool Rewrite(const std::string& path, const std::string& text) {
  ErrorConsole console;
  zk::MessageLog log(console);
  log.diag.bannerShown = true;  // a formatter's message, not the compiler's banner
  zk::base::BaseState c(log);
  bool ok = false;
  try {
    int slot = zk::base::CreateOutput(c, path, zk::msg::kErrorCreating);
    if (slot >= 0 &&
        zk::base::WriteFile(c, static_cast<int64_t>(text.size()), text.data(), slot))
      ok = zk::base::CompleteOutput(c, slot);
  } catch (const zk::FatalStop&) {
    ok = false;
  }
  c.finished = true;
  zk::base::CloseAllFiles(c);
  return ok && log.diag.exitLevel < 2;
}

// Lays out one file; the worst status so far goes in and out.
int One(const Options& o, const std::string& file, int status) {
  const std::string name = file == "-" ? kStdinName : file;
  std::string text;
  if (!ReadAll(file, text)) {
    std::fprintf(stderr, "zkfmt: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
    return kFailed;
  }
  zk::layout::LayoutResult r = zk::layout::Layout(text, o.style, name, isatty(2) != 0);
  if (r.refused) {
    std::fputs(r.messageText.c_str(), stderr);
    if (!r.messageText.empty() && r.messageText.back() != '\n') std::fputc('\n', stderr);
    std::fprintf(stderr, "zkfmt: %s left as it is\n", name.c_str());
    return kFailed;
  }
  const bool changed = r.text != text;
  if (!o.write && !o.check && !o.diff) {
    if (!WriteAll(stdout, r.text)) return kFailed;
    return status;
  }
  if (!changed) return status;
  if (o.check) std::printf("%s\n", name.c_str());
  if (o.diff) WriteAll(stdout, zk::layout::UnifiedDiff(text, r, name));
  if (o.write) {
    // A file its owner made read-only is not rewritten (it could be, by a
    // rename in a directory open to writing).
    if (access(file.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "zkfmt: cannot write %s: %s\n", name.c_str(), std::strerror(errno));
      return kFailed;
    }
    if (!Rewrite(file, r.text)) {
      std::fprintf(stderr, "zkfmt: %s left as it is\n", name.c_str());
      return kFailed;
    }
  }
  if (o.check && status == kLaidOut) return kWouldChange;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int done = ParseCommandLine(argc, argv, o);
  if (done >= 0) return done;
  if (o.files.empty()) o.files.push_back("-");
  // An interrupt in the middle of -w removes the work file.
  if (o.write) zk::platform::RemoveWorkFilesOnInterrupt();
  int status = kLaidOut;
  for (const std::string& f : o.files) {
    int s = One(o, f, status);
    status = s == kFailed ? kFailed : std::max(status, s);
  }
  if (std::fflush(stdout) != 0) return kFailed;
  return status;
}
