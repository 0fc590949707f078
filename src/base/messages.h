// Everything the compiler shows goes through here: the banner, the usage
// text, "File: " headers, progress dots and the numbered messages with their
// counting, the warning switches and the exit level.
#pragma once

#include <string>
#include <string_view>

#include "base/catalogue.h"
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

// Thrown by a fatal message; the driver catches it and runs the finish step.
struct FatalStop {};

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
void ShowUsage(BaseState& c);
// Shows `prompt` and reads one reply of at most n - 1 characters, without
// its line end ("" for an empty line or the end of input).
std::string AskLine(BaseState& c, const std::string& prompt, int n);

// Numbered messages.
void Report(BaseState& c, const std::string& text, int column, int line, int file, int number);
void ReportAt(BaseState& c, const Msg& m, const Position& pos, FmtArgs args = {});
void ReportNoPos(BaseState& c, const Msg& m, FmtArgs args = {});
// A fault of the compiler itself, shown where the parsers stand.
void InternalError(BaseState& c, const Msg& m, FmtArgs args = {});

// Sets the exit level to at least `level`.
void RaiseExitLevel(BaseState& c, int level);

}  // namespace base
}  // namespace zk
