// Everything the compiler shows goes through here: the banner, the usage
// text, "File: " headers, progress dots and the numbered messages with their
// counting, the warning switches and the exit level.
#pragma once

#include <string>

#include "driver/catalogue.h"
#include "driver/format.h"

namespace zk {

struct Context;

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
int FindWarningByName(const std::string& name);

namespace driver {

// Output primitives.
void PutChar(Context& c, char ch);
void NewLine(Context& c);
void PutText(Context& c, const std::string& text);
void PutLine(Context& c, const std::string& text);
void Show(Context& c, const std::string& text);
void ShowLine(Context& c, const std::string& text);
void FileHeader(Context& c, int file);
void ProgressDot(Context& c);
void ShowBanner(Context& c);
void ShowUsage(Context& c);

// Numbered messages.
void Report(Context& c, const std::string& text, int column, int line, int file, int number);
void ReportAt(Context& c, const Msg& m, const Position& pos, FmtArgs args = {});
void ReportAtToken(Context& c, const Msg& m, FmtArgs args = {});
void ReportNoPos(Context& c, const Msg& m, FmtArgs args = {});
void InternalError(Context& c, const Msg& m, FmtArgs args = {});

// The common report for a token that no rule accepts: an invalid character,
// the end of the file, or a syntax error.
void ReportUnexpected(Context& c);
// "Unexpected end of file in %s started at (%d,%d)" at the current position.
void ReportEofIn(Context& c, const char* construct, int line, int column);

// Sets the exit level to at least `level`.
void RaiseExitLevel(Context& c, int level);

}  // namespace driver
}  // namespace zk
