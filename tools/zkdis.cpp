// zkdis: lists a file that zk32 writes: a compiled macro file (header,
// description, key tables, publics, bytecode and the debugger
// information), an interface or settings file, or an editor's executable
// with the interface burned into it. Options choose another view: only the
// settings that differ from the defaults, the sizes of the procedures, one
// procedure (with offsets and bytes, or by mnemonic only), one record, or
// the raw bytes. Several files are listed one after the other, each under
// a header line; the exit status is the worst of them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/compiled_file.h"
#include "platform/platform.h"
#include "reader/disassembler.h"

namespace {

constexpr int kListed = 0;
constexpr int kDamaged = 1;
constexpr int kRefused = 2;

const char kUsage[] =
    "usage: zkdis [OPTION] FILE...\n"
    "Lists compiled macro files, interfaces, settings files and editors with an\n"
    "interface burned in. With several files each listing starts with a line\n"
    "'==> FILE <=='; the exit status is the worst of them: 0 listed, 1 damaged\n"
    "(listed as far as it goes), 2 refused or bad command line.\n"
    "\n"
    "  (none)            the whole file: header, description, keys, publics,\n"
    "                    code with labels, records and data, debugger information\n"
    "  --changed         only the settings that differ from the defaults\n"
    "  --sizes           the size of every procedure of the code\n"
    "  --proc NAME       one procedure's listing with offsets and bytes\n"
    "  --ops NAME        one procedure's instructions by mnemonic only\n"
    "                    (NAME: an entry point, public or debugger-named\n"
    "                    procedure, or #n for the n-th procedure of the code)\n"
    "  --record WHAT     one record: a menu by name, or KIND@OFFSET with KIND\n"
    "                    menu, help, data or cmdmap and OFFSET in hex\n"
    "  --hex             the raw bytes in hex and as text\n"
    "  --help            this text\n";

enum class Mode { Whole, Changed, Sizes, Proc, Ops, Record, Hex };

struct Options {
  Mode mode = Mode::Whole;
  std::string argument;  // the procedure or record
  std::vector<std::string> files;
};

int Refuse(const std::string& text) {
  std::fprintf(stderr, "zkdis: %s\n", text.c_str());
  return kRefused;
}

int BadCommandLine(const std::string& text) {
  return Refuse(text + "\nusage: zkdis [OPTION] FILE...  ('zkdis --help' lists the options)");
}

// Reads the command line into `options`; -1 when it is sound, else the
// exit status to end with.
int ParseCommandLine(int argc, char** argv, Options& options) {
  struct ModeOption {
    const char* name;
    Mode mode;
    bool takesArgument;
  };
  static const ModeOption kModes[] = {
      {"--changed", Mode::Changed, false}, {"--sizes", Mode::Sizes, false},
      {"--proc", Mode::Proc, true},        {"--ops", Mode::Ops, true},
      {"--record", Mode::Record, true},    {"--hex", Mode::Hex, false},
  };
  bool modeGiven = false;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (optionsEnd || word.size() < 2 || word[0] != '-') {
      options.files.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnd = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      std::fputs(kUsage, stdout);
      return kListed;
    }
    const ModeOption* found = nullptr;
    for (const ModeOption& m : kModes)
      if (word == m.name) found = &m;
    if (!found) return BadCommandLine("unknown option '" + word + "'");
    if (modeGiven) return BadCommandLine("only one of the options may be given ('" + word + "')");
    modeGiven = true;
    options.mode = found->mode;
    if (found->takesArgument) {
      if (i + 1 >= argc) return BadCommandLine("option '" + word + "' needs a name");
      options.argument = argv[++i];
    }
  }
  if (options.files.empty()) return BadCommandLine("no file named");
  return -1;
}

// A compiled file holds at most 64 KB of code, an editor a few MB.
constexpr size_t kInputMax = size_t{64} << 20;

// Reads the whole file into `file`; an empty string, or why it cannot be
// listed. Anything that is not a file zk32 writes (beginning with the
// signature) or an editor's executable (holding its configuration area
// further on) is refused before a line of listing is printed.
std::string Load(const std::string& path, std::vector<uint8_t>& file) {
  if (zk::platform::IsDirectory(path)) return "'" + path + "' is a directory, not a compiled macro file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open '" + path + "'";
  // Read with a bound: a device such as /dev/zero never ends.
  file.clear();
  char block[65536];
  while (in.read(block, sizeof block), in.gcount() > 0) {
    file.insert(file.end(), block, block + in.gcount());
    if (file.size() > kInputMax)
      return "'" + path + "' is larger than " + std::to_string(kInputMax >> 20) +
             " MB, more than any file zk32 writes or burns into";
  }
  if (in.bad()) return "cannot read '" + path + "'";
  if (std::search(file.begin(), file.end(), std::begin(zk::format::kFileSignature),
                  std::end(zk::format::kFileSignature)) == file.end())
    return "'" + path + "' is not a compiled macro file, settings file or editor (it holds no FF FF \"Quorx\")";
  return "";
}

std::string Listing(const Options& options, const std::vector<uint8_t>& file, bool& ok) {
  namespace out = zk::reader;
  switch (options.mode) {
    case Mode::Whole: return out::ListFile(file, false, ok);
    case Mode::Changed: return out::ListFile(file, true, ok);
    case Mode::Sizes: return out::ListSizes(file, ok);
    case Mode::Proc: return out::ListProcedure(file, options.argument, ok);
    case Mode::Ops: return out::ListProcedureOps(file, options.argument, ok);
    case Mode::Record: return out::ListRecord(file, options.argument, ok);
    case Mode::Hex: ok = true; return out::ListHex(file);
  }
  return "";
}

// Lists one file; its exit status.
int ListOne(const Options& options, const std::string& path, bool withHeader, bool& first) {
  try {
    std::vector<uint8_t> file;
    std::string refusal = Load(path, file);
    if (!refusal.empty()) return Refuse(refusal);
    bool ok = true;
    std::string listing = Listing(options, file, ok);
    if (withHeader) {
      std::string header = (first ? "" : "\n") + std::string("==> ") + path + " <==\n";
      std::fwrite(header.data(), 1, header.size(), stdout);
      first = false;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return ok ? kListed : kDamaged;
  } catch (const std::exception& e) {
    return Refuse(path + ": " + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = ParseCommandLine(argc, argv, options);
  if (status >= 0) return status;
  status = kListed;
  bool first = true;
  bool withHeader = options.files.size() > 1;
  for (const std::string& path : options.files) {
    int one = ListOne(options, path, withHeader, first);
    status = std::max(status, one);
    std::fflush(stdout);
  }
  if (std::ferror(stdout)) return Refuse("cannot write the listing");
  return status;
}
