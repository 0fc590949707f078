// Everything the compiler shows goes through here: the banner, the usage
// text, "File: " headers, progress dots and the numbered messages with their
// counting, the warning switches and the exit level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/console.h"
#include "base/format.h"

namespace zk {

constexpr int kWarningCount = 17;  // index 0 is the end marker

struct Diagnostics {
  bool bannerShown = false;
  int messageMode = 2;  // 1 while burning in: errors shown as warnings
  bool linePending = false;
  int errorCount = 0;
  int messageCount = 0;
  int headerFile = 0;
  int exitLevel = 0;
  int warningSwitch[kWarningCount] = {};  // 1 = switched off
};

// A place in a source file for a message.
struct Position {
  int file = 0;
  int line = 0;
  int column = 0;
};

// How a message is shown: the class decides the word, the number's
// thousands and the exit level it raises.
enum class MessageClass { Note = 0, Warning = 1, Error = 2 };

// A note that belongs to a message: where something it speaks of began, a
// hint at the fault itself.
struct RelatedNote {
  std::string text;
  std::string file;  // empty: the message's own file
  int line = 0;
  int column = 0;
};

// One numbered message as a record, for the front doors that show messages
// their own way (an editor's diagnostics, a page): the same facts as the
// numbered line.
struct MessageRecord {
  MessageClass kind = MessageClass::Error;
  int number = 0;     // in the catalogue: 335
  int shown = 0;      // as the line shows it: 2335
  bool fatal = false; // the compile stopped here
  std::string text;
  int file = -1;      // index among the sources of the run, -1 for none
  std::string fileName;
  int line = 0;
  int column = 0;
  std::vector<RelatedNote> notes;
};

// Thrown by a fatal message; the driver catches it and runs the finish step.
struct FatalStop {};

// Where the messages of a run go: the text as zk32 shows it, written to
// `console` as it is made, and every numbered message as a record. A front
// door that reports messages of its own around a compile (zk32 writing its
// outputs) shares one log with the compile, so that counting, the exit
// level and the "File: " headers run on across both.
struct MessageLog {
  explicit MessageLog(Console& out) : console(&out) {}
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  Console* console;
  Diagnostics diag;
  // Show the hints of a message (its source line with a caret under the
  // place, and its notes) below its numbered line: zk32 on a terminal or
  // with --hints. The records carry the notes in any case.
  bool showHints = false;
  // Names of the source files as passed, in opening order; messages name
  // their file by its index here.
  std::vector<std::string> sourceList;
  std::vector<MessageRecord> records;

  const std::string& SourceListName(int file) const;
};

struct WarningName {
  const char* name;
  int number;
};
// The switchable warnings and notes; entry i is warning index i + 1.
extern const WarningName kWarningNames[kWarningCount - 1];
// Index (1..16) of a warning name compared without regard to case, or 0.
int FindWarningByName(std::string_view name);

namespace base {

struct BaseState;

// Output primitives.
void PutChar(BaseState& c, char ch);
void NewLine(BaseState& c);
void PutText(BaseState& c, const std::string& text);
void PutLine(BaseState& c, const std::string& text);
void Show(BaseState& c, const std::string& text);
void ShowLine(BaseState& c, const std::string& text);
void FileHeader(BaseState& c, int file);
void ProgressDot(BaseState& c);
void ShowBanner(BaseState& c);
// The banner's line: the compiler's name, version and internal version.
std::string BannerText();
void ShowUsage(BaseState& c);
// Shows `prompt` and reads one reply of at most n - 1 characters, without
// its line end ("" for an empty line or the end of input).
std::string AskLine(BaseState& c, const std::string& prompt, int n);

// Numbered messages.
void Report(BaseState& c, const std::string& text, const Position& at, int number);
void ReportAt(BaseState& c, const Msg& m, const Position& pos, FmtArgs args = {});
void ReportNoPos(BaseState& c, const Msg& m, FmtArgs args = {});
// A fault of the compiler itself, shown where the parsers stand.
void InternalError(BaseState& c, const Msg& m, FmtArgs args = {});

// Sets the exit level to at least `level`.
void RaiseExitLevel(BaseState& c, int level);

// A note that every message made while it stands carries: the option or
// the directive being read, when the message alone would not say it.
class NoteContext {
 public:
  NoteContext(BaseState& c, RelatedNote note);
  ~NoteContext();
  NoteContext(const NoteContext&) = delete;
  NoteContext& operator=(const NoteContext&) = delete;

 private:
  BaseState& c_;
};

// The hint lines shown below a numbered line: the source line with a
// caret under `column`, then one line per note. `sourceLine` is empty when
// the line is unknown.
std::string HintText(const MessageRecord& m, const std::string& sourceLine);

}  // namespace base
}  // namespace zk
