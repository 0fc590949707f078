#include "driver/list_files.h"

#include "base/files.h"
#include "base/messages.h"
#include "base/text.h"
#include "driver/state.h"
#include "frontend/source.h"
#include "platform/platform.h"

namespace zk::driver {

using namespace base;

namespace {

// The characters of a list word kept: far more than a name may hold, so that
// a name too long is refused whole by its run, never cut to another file's.
constexpr size_t kListWordKept = 4096;
// Lists inside lists, the one named on the command line counting as the
// first. A list met again inside itself is refused before this bound is
// reached; the bound stops any chain that escapes that test (a device or a
// generated file that names a new list each time it is read).
constexpr int kListDepthMax = 16;

bool HasWildcard(const std::string& arg) { return arg.find_first_of("*?") != std::string::npos; }

char OptionLetter(const std::string& arg) {
  return arg.size() > 1 ? static_cast<char>(base::ToLower(static_cast<unsigned char>(arg[1])))
                        : '\0';
}

// A source of a list or a pattern is handed on as one name, blanks and all.
// A child would read a name that begins like an option as one, and one that
// begins with '@' as a further list, so such a name is written as a path that
// leads to the same file.
std::string AsSourceArgument(const std::string& name) {
  if (!IsOption(name) && name[0] != '@') return name;
  return name[0] == '/' ? "/" + name : "./" + name;
}

// Walks the words of list lines as the parent walks its command line: options
// gather until a source, which takes them into its run; a further list or a
// pattern gives each of its runs the options gathered before it. Each list is
// read whole and closed before its words are walked.
class Expansion {
 public:
  explicit Expansion(CommandState& c) : c_(c) {}

  // False when a burn-in option stood before a list or pattern.
  bool Argument(const std::string& arg, const RunWords& options) {
    if (arg[0] != '@') {
      Pattern(arg, options);
      return true;
    }
    return List(arg.substr(1), options);
  }

  std::vector<RunWords> runs;

 private:
  // Both refusals are fatal: the run ends before any source of the list is
  // compiled.
  bool List(const std::string& name, const RunWords& options) {
    for (const std::string& reading : chain_)
      if (platform::SameFile(name, reading)) ReportNoPos(c_, msg::kListNamesItself, {name});
    if (static_cast<int>(chain_.size()) >= kListDepthMax)
      ReportNoPos(c_, msg::kListsTooDeep, {kListDepthMax, name});
    std::vector<ListLine> lines = ReadListFile(c_, name);
    chain_.push_back(name);
    for (const ListLine& line : lines)
      if (!Line(line, options)) return false;
    chain_.pop_back();
    return true;
  }

  void Pattern(const std::string& pattern, const RunWords& options) {
    std::string dir = pattern.substr(0, FileNamePart(pattern));
    for (const platform::FoundEntry& e : platform::FindEntries(pattern, &c_.files.searches)) {
      std::string path = dir + e.name;
      if (path.find('.') == std::string::npos) path += ".s";
      AddRun(options, path);
    }
  }

  // The options of a line apply to the sources after them on that line only,
  // as on a command line; those written before the list apply to every line.
  bool Line(const ListLine& line, const RunWords& listOptions) {
    RunWords options = listOptions;
    bool burnIn = false;
    for (const ListWord& w : line) {
      if (!w.quoted && IsOption(w.text)) {
        options.push_back(w.text);
        burnIn = burnIn || IsBurnInOption(w.text);
        continue;
      }
      bool list = !w.quoted && w.text[0] == '@';
      if (!list && !IsPattern(w.text)) {
        AddRun(options, w.text);
      } else {
        if (burnIn) {
          PutText(c_, text::kCantBurninMultiple);
          c_.diag.exitLevel = 2;
          return false;
        }
        size_t before = runs.size();
        if (list) {
          if (!List(w.text.substr(1), options)) return false;
        } else {
          Pattern(w.text, options);
        }
        if (runs.size() == before) ReportNoPos(c_, msg::kNoFilesMatching, {w.text});
      }
      options = listOptions;
      burnIn = false;
    }
    return true;
  }

  void AddRun(const RunWords& options, const std::string& source) {
    RunWords run = options;
    run.push_back(AsSourceArgument(source));
    runs.push_back(std::move(run));
  }

  CommandState& c_;
  std::vector<std::string> chain_;  // the lists being walked, outermost first
};

}  // namespace

bool IsOption(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

bool IsBurnInOption(const std::string& arg) {
  char letter = OptionLetter(arg);
  return IsOption(arg) && (letter == 'b' || letter == 's');
}

// One that names a file is that file: a pattern that found it hands it on as
// it is, and taking it for a pattern again would find it again, run after run.
bool IsPattern(const std::string& arg) {
  return HasWildcard(arg) && !(platform::PathExists(arg) && !platform::IsDirectory(arg));
}

std::vector<ListLine> ReadListFile(CommandState& c, const std::string& path) {
  std::vector<ListLine> lines;
  int slot = frontend::OpenSource(c, nullptr, path);
  if (slot < 0) return lines;
  ListLine line;
  ListWord word;
  bool inWord = false, inQuotes = false;
  for (;;) {
    // The reader closes the file itself when it reaches its end.
    int ch = c.files.slots[slot].isOpen ? c.source.Current().currentChar : frontend::kEndOfFile;
    if (ch == 0) {
      // No name holds a NUL byte: this is not a list (a compiled file given
      // by mistake, a device), and the text before the NUL may name another
      // file.
      CloseFile(c, slot);
      ReportNoPos(c, msg::kListNotText, {path});
      return {};
    }
    bool lineEnd = ch == '\n' || ch == '\r' || ch == frontend::kEndOfFile;
    if (lineEnd || (!inQuotes && (ch == ' ' || ch == '\t'))) {
      if (inWord) line.push_back(std::move(word));
      word = ListWord{};
      inWord = false;
      if (lineEnd) {
        // A quote left open ends with its line.
        inQuotes = false;
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
        if (ch == frontend::kEndOfFile) break;
      }
    } else if (ch == '"') {
      inQuotes = !inQuotes;
      if (!inWord) word.quoted = true;
      inWord = true;
    } else {
      inWord = true;
      if (word.text.size() < kListWordKept) word.text += static_cast<char>(ch);
    }
    frontend::ReadNextChar(c);
  }
  CloseFile(c, slot);
  // A pair of quotes with nothing between them names no file.
  for (ListLine& l : lines) std::erase_if(l, [](const ListWord& w) { return w.text.empty(); });
  std::erase_if(lines, [](const ListLine& l) { return l.empty(); });
  return lines;
}

std::optional<std::vector<RunWords>> ExpandListArgument(CommandState& c, const std::string& arg,
                                                        const RunWords& options) {
  Expansion expansion(c);
  if (!expansion.Argument(arg, options)) return std::nullopt;
  return std::move(expansion.runs);
}

}  // namespace zk::driver
