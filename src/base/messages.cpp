/*
 * Sends everything the compiler prints through one write path, and turns numbered messages into
 * lines, records and counts. Every write passes through Raw, which puts the banner out once before
 * the first text. The "File: " header and the progress dots leave a pending line that the next
 * Show breaks first. Report filters switched-off warnings, prints the header when the file
 * changes, then the numbered line and optional hints. It keeps a record that carries the notes of
 * any NoteContext in force, raises the exit level, and may end the compile by throwing FatalStop.
 */
#include "base/messages.h"

#include <cctype>

#include "base/codes.h"
#include "base/state.h"

namespace zk {

const WarningName kWarningNames[kWarningCount - 1] = {
    {"DeclaredButNeverUsed", 1},      {"AssignedButNeverUsed", 2},
    {"InfiniteLoop", 3},              {"MenuWidthTooLarge", 4},
    {"KORKeyName", 5},                {"CreateLoadableMacros", 6},
    {"MessageDirective", 7},          {"UsedBeforeInitialization", 101},
    {"NotInitialized", 102},          {"DivideByZero", 103},
    {"ReturnValueExpected", 104},     {"StringTruncated", 105},
    {"DuplicateKeyDefined", 106},     {"TooManyElementsInArray", 107},
    {"NotUsed", 108},                 {"WarnDirective", 109},
};

// Compares the whole name, letter case aside, and returns the entry's index plus one. A mere
// prefix or an empty name finds nothing and gives 0.
int FindWarningByName(std::string_view name) {
  for (int i = 0; i < kWarningCount - 1; ++i) {
    const char* w = kWarningNames[i].name;
    size_t k = 0;
    while (w[k] && k < name.size() &&
           std::toupper(static_cast<unsigned char>(w[k])) ==
               std::toupper(static_cast<unsigned char>(name[k])))
      ++k;
    if (!w[k] && k == name.size()) return i + 1;
  }
  return 0;
}

const std::string& MessageLog::SourceListName(int file) const {
  static const std::string empty;
  // An index out of range, such as -1 for no file, gets a static empty string, so the returned
  // reference stays valid.
  if (file < 0 || file >= static_cast<int>(sourceList.size())) return empty;
  return sourceList[file];
}

namespace base {

namespace {

const char kBannerTemplate[] =
    "ZOK Compiler V4.50.16 - Windows 32-bit (bcc) 2025 Dec 08 (12345)\n";

const char kUsage[] =
    "\n"
    "Syntax:  ZK32 [options] <source> [<source2> <source3> ...]\n"
    "\n"
    "source      - Macro source or interface filename.\n"
    "              If standalone macro, default extension is '.s'\n"
    "              If burning in a new configuration, default extension is '.ui'\n"
    "\n"
    "                               Options\n"
    "\n"
    "-b[Editor]  - Burn-in new interface into the editor\n"
    "              [Editor] is optional filename of KOR executable\n"
    "              Default is 'q32.exe'\n"
    "-s[Path]    - Same as -b, except the interface is written to disk\n"
    "              [Path] is optional path of where to write the interface\n"
    "-m[Mapfile] - Generate map file\n"
    "              [Mapfile] is optional name of map file\n"
    "              Default is <source> with '.map' extension\n"
    "-dSym[=Val] - Define symbol Sym and optionally define to constant value Val\n"
    "-v          - Generate macro debugger information\n"
    "-!          - No prompting\n"
    "-? or /?    - Show Syntax\n";

void Raw(BaseState& c, const std::string& text) {
  // Every output path starts here, so the banner comes before the first text, whatever prints it.
  if (!c.diag.bannerShown) ShowBanner(c);
  c.console->Write(text.data(), text.size());
}

int WarningIndexOf(int number) {
  // Maps a catalogue number to the same 1-based index that warningSwitch uses, or to -1 when the
  // number has no entry.
  for (int i = 0; i < kWarningCount - 1; ++i)
    if (kWarningNames[i].number == number) return i + 1;
  return -1;
}

}  // namespace

std::string BannerText() {
  std::string banner = kBannerTemplate;
  size_t open = banner.rfind('(');
  // The five characters after the last '(' give way to the digits of kInternalVersion.
  banner.replace(open + 1, 5, std::to_string(kInternalVersion));
  return banner;
}

void ShowBanner(BaseState& c) {
  // The flag is set even when quiet, so Raw does not try again at each write.
  c.diag.bannerShown = true;
  if (c.options.quiet) return;
  std::string banner = BannerText();
  c.console->Write(banner.data(), banner.size());
}

void ShowUsage(BaseState& c) { PutText(c, kUsage); }

std::string AskLine(BaseState& c, const std::string& prompt, int n) {
  Show(c, prompt);
  c.console->Flush();
  std::string line;
  if (!c.console->ReadLine(line)) return "";
  // Drops at most two line-end characters, which is enough for a "\r\n" ending.
  for (int k = 0; k < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); ++k)
    line.pop_back();
  if (static_cast<int>(line.size()) > n - 1) line.resize(static_cast<size_t>(n - 1));
  return line;
}

void PutChar(BaseState& c, char ch) { Raw(c, std::string(1, ch)); }

void NewLine(BaseState& c) { Raw(c, "\n"); }

void PutText(BaseState& c, const std::string& text) { Raw(c, text); }

void PutLine(BaseState& c, const std::string& text) {
  PutText(c, text);
  NewLine(c);
}

void Show(BaseState& c, const std::string& text) {
  if (c.diag.linePending) {
    NewLine(c);
    c.diag.linePending = false;
  }
  PutText(c, text);
}

void ShowLine(BaseState& c, const std::string& text) {
  Show(c, text);
  NewLine(c);
}

void FileHeader(BaseState& c, int file) {
  Show(c, "File: ");
  PutText(c, c.log.SourceListName(file));
  c.diag.linePending = true;
  c.diag.headerFile = file;
}

void ProgressDot(BaseState& c) {
  PutChar(c, '.');
  c.diag.linePending = true;
}

void RaiseExitLevel(BaseState& c, int level) {
  if (c.diag.exitLevel < level) c.diag.exitLevel = level;
}

void Report(BaseState& c, const std::string& text, const Position& at, int number) {
  Diagnostics& d = c.diag;
  // Notes and warnings (numbers below 200) can be switched off. An unknown number is reported as
  // an internal fault and then checked against slot 0.
  if (number < 200) {
    int index = WarningIndexOf(number);
    if (index < 0) {
      InternalError(c, msg::kWarningIndexOutOfRange);
      index = 0;
    }
    if (d.warningSwitch[index] == 1) return;
  }
  if (at.file != d.headerFile) FileHeader(c, at.file);

  const char* word;
  int offset;
  MessageClass kind;
  if (number < 100) {
    word = "Note    ";
    offset = 0;
    kind = MessageClass::Note;
  } else if (number < 200 || d.messageMode == 1) {
    word = "Warning ";
    offset = 1000;
    kind = MessageClass::Warning;
  } else {
    word = "Error   ";
    offset = 2000;
    kind = MessageClass::Error;
  }
  RaiseExitLevel(c, static_cast<int>(kind));
  std::string field = word;
  // Adding 10000 gives at least five digits, and overwriting the first of them with a space leaves
  // a zero-padded four-digit number after a seven-character word. Error 335 gives "Error   2335 ",
  // and note 5 gives "Note    0005 ".
  field = field.substr(0, 7) + std::to_string(number + offset + 10000);
  field[7] = ' ';
  field += ' ';
  Show(c, field);

  std::string where =
      " (" + std::to_string(at.line) + "," + std::to_string(at.column) + ")        ";
  // The position is padded out to 12 characters, so " (12,5)" is followed by five spaces.
  PutText(c, where.substr(0, 12));
  PutLine(c, text);
  d.linePending = false;

  MessageRecord& record = c.log.records.emplace_back();
  record.kind = kind;
  record.number = number;
  record.shown = number + offset;
  // This uses the same test as the throw below, so the record says whether this message stopped
  // the compile.
  record.fatal = number >= 300 && d.messageMode == 2 && !c.finished;
  record.text = text;
  // A text that ends its own line (an invalid option) is one line all the same.
  while (!record.text.empty() && record.text.back() == '\n') record.text.pop_back();
  record.file = at.file;
  record.fileName = c.log.SourceListName(at.file);
  record.line = at.line;
  record.column = at.column;
  record.notes = c.contextNotes;
  c.AddNotes(record);
  if (c.log.showHints) {
    std::string source = at.line > 0 ? c.SourceLine(at.file, at.line) : std::string();
    PutText(c, HintText(record, source));
  }


  // The count does not yet include this message, so the stop comes with the 257th message.
  if (d.messageCount >= 256) {
    PutLine(c, msg::kTooManyMessages.text);
    // From here on, the throw test and the error count go by the stop message's number, not the
    // reported one.
    number = msg::kTooManyMessages.number;
    MessageRecord& stop = c.log.records.emplace_back();
    stop.number = number;
    stop.shown = number + 2000;
    stop.fatal = d.messageMode == 2 && !c.finished;
    stop.text = msg::kTooManyMessages.text;
    // The stop is fatal whatever the class of the message that hit the limit.
    RaiseExitLevel(c, d.messageMode == 2 ? 2 : 1);
  }
  // Once finishing has begun a fatal message no longer cuts the run short.
  if (number >= 300 && d.messageMode == 2 && !c.finished) throw FatalStop{};
  // A message that throws is not counted, because these increments come after the throw.
  if (number >= 200) ++d.errorCount;
  ++d.messageCount;
}

NoteContext::NoteContext(BaseState& c, RelatedNote note) : c_(c) {
  // Report copies the notes standing at that moment into each record, innermost last. The
  // destructor pops the last one, so nested contexts must end in reverse order, as scopes do.
  c.contextNotes.push_back(std::move(note));
}

NoteContext::~NoteContext() { c_.contextNotes.pop_back(); }

namespace {

constexpr const char* kHintIndent = "    ";
constexpr int kLineNumberWidth = 5;

}  // namespace

std::string HintText(const MessageRecord& m, const std::string& sourceLine) {
  std::string out;
  if (!sourceLine.empty() && m.column > 0) {
    std::string number = std::to_string(m.line);
    if (number.size() < kLineNumberWidth) number.insert(0, kLineNumberWidth - number.size(), ' ');
    out += kHintIndent + number + " | " + sourceLine + "\n";
    // The caret stands under the column; tabs before it stay tabs, so that
    // it lines up however wide a terminal shows them.
    std::string under;
    // Copies the line up to the character before the column, keeping tabs and turning everything
    // else into spaces. Column 1 puts the caret at once, and a column past the end stops at the
    // line's length.
    for (size_t i = 0; i + 1 < static_cast<size_t>(m.column) && i < sourceLine.size(); ++i)
      under += sourceLine[i] == '\t' ? '\t' : ' ';
    out += kHintIndent + std::string(kLineNumberWidth, ' ') + " | " + under + "^\n";
  }
  for (const RelatedNote& n : m.notes) {
    out += kHintIndent;
    out += "note: ";
    if (n.line > 0) {
      // A note names its file only when it differs from the message's own file. A note without a
      // line is bare text.
      if (!n.file.empty() && n.file != m.fileName) out += n.file;
      out += "(" + std::to_string(n.line) + "," + std::to_string(n.column) + "): ";
    }
    out += n.text + "\n";
  }
  return out;
}

void ReportAt(BaseState& c, const Msg& m, const Position& pos, FmtArgs args) {
  Report(c, Format(m.text, args), pos, m.number);
}

void ReportNoPos(BaseState& c, const Msg& m, FmtArgs args) {
  Report(c, Format(m.text, args), {c.diag.headerFile, 0, 0}, m.number);
}

void InternalError(BaseState& c, const Msg& m, FmtArgs args) {
  ReportAt(c, m, c.CurrentPosition(), args);
}

}  // namespace base
}  // namespace zk
