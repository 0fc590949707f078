/*
 * Tests how base::Report prints and counts diagnostics, using a Harness whose Context collects the
 * text returned by h.out(). Guard wraps a call that may stop the run, and h.fatal then tells
 * whether it did. The position argument holds a file index, a line and a column. The message
 * number, together with diag.messageMode, picks the label, the exit level and whether the report
 * is fatal.
 */
#include "base/messages.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace zk {
namespace {

using test::Harness;

// Mode 2 is the default, so the expected texts below show the plain class of each number.
std::string ReportOne(int number, int line, int column, int mode = 2) {
  Harness h;
  h.c->diag.messageMode = mode;
  h.Guard([&] { base::Report(*h.c, "text", {0, line, column}, number); });
  return h.out();
}

TEST(Messages, LineFormat) {
  struct Case {
    int number, line, column, mode;
    const char* expected;
  };
  // The printed number is class * 1000 + number, and the position field is 11 columns wide. For
  // example, 333 prints "Error   2333", and "(123456,98765)" is cut to "(123456,987" with no space
  // left before the text.
  const Case cases[] = {
      {333, 12, 5, 2, "Error   2333  (12,5)     text\n"},
      {105, 1, 1, 2, "Warning 1105  (1,1)      text\n"},
      {3, 7, 10, 2, "Note    0003  (7,10)     text\n"},
      {201, 0, 0, 2, "Error   2201  (0,0)      text\n"},
      {305, 0, 0, 1, "Warning 1305  (0,0)      text\n"},
      {228, 0, 0, 1, "Warning 1228  (0,0)      text\n"},
      {333, 123456, 98765, 2, "Error   2333  (123456,987text\n"},
  };
  for (const Case& tc : cases)
    EXPECT_EQ(ReportOne(tc.number, tc.line, tc.column, tc.mode), tc.expected) << tc.number;
}

TEST(Messages, ClassesRaiseTheExitLevel) {
  struct Case {
    int number, mode, level;
    bool fatal;
  };
  // In mode 2, 333 is fatal at level 2; under mode 1 the same number only raises the level to 1
  // and the run goes on.
  const Case cases[] = {{1, 2, 0, false},   {105, 2, 1, false}, {210, 2, 2, false},
                        {333, 2, 2, true},  {333, 1, 1, false}, {228, 1, 1, false}};
  for (const Case& tc : cases) {
    Harness h;
    h.c->diag.messageMode = tc.mode;
    h.Guard([&] { base::Report(*h.c, "x", {0, 0, 0}, tc.number); });
    EXPECT_EQ(h.c->diag.exitLevel, tc.level) << tc.number;
    EXPECT_EQ(h.fatal, tc.fatal) << tc.number;
    // The error count follows the number and not the mode: 333 under mode 1 is counted once even
    // though its level is 1.
    EXPECT_EQ(h.c->diag.errorCount, tc.number >= 200 && !tc.fatal ? 1 : 0) << tc.number;
  }
}

TEST(Messages, FileHeadersWhenTheFileChanges) {
  Harness h;
  h.Open("x", "a.s");
  // This is file index 1; index 0 is the opened a.s.
  h.c->log.sourceList.push_back("inc.h");
  base::Report(*h.c, "one", {0, 1, 1}, 2);
  base::Report(*h.c, "two", {0, 2, 1}, 2);
  // A header is printed only when the file index differs from the last report's, and going back to
  // index 0 prints the full path of the main source.
  base::Report(*h.c, "three", {1, 1, 1}, 2);
  base::Report(*h.c, "four", {0, 3, 1}, 2);
  std::string a = h.dir.path() + "/a.s";
  // The driver shows the main source's header itself when it opens it.
  EXPECT_EQ(h.out(), "Note    0002  (1,1)      one\n"
                         "Note    0002  (2,1)      two\n"
                         "File: inc.h\nNote    0002  (1,1)      three\n"
                         "File: " + a + "\nNote    0002  (3,1)      four\n");
}

TEST(Messages, ProgressDotsStayOnTheHeaderLine) {
  Harness h;
  h.Open("x", "a.s");
  base::FileHeader(*h.c, 0);
  base::ProgressDot(*h.c);
  base::ProgressDot(*h.c);
  // The report first ends the dotted header line, so the dots stay on it.
  base::Report(*h.c, "msg", {0, 3, 2}, 1);
  EXPECT_EQ(h.out(), "File: " + h.dir.path() + "/a.s..\nNote    0001  (3,2)      msg\n");
}

TEST(Messages, SwitchedOffWarningsAreNeitherShownNorCounted) {
  Harness h;
  // Setting the switch for that warning's index hides 105: it is not printed, not counted and does
  // not raise the level.
  h.c->diag.warningSwitch[FindWarningByName("stringtruncated")] = 1;
  base::Report(*h.c, "String truncated", {0, 1, 1}, 105);
  EXPECT_EQ(h.out(), "");
  EXPECT_EQ(h.c->diag.exitLevel, 0);
  EXPECT_EQ(h.c->diag.messageCount, 0);
  EXPECT_EQ(FindWarningByName("MessageDirective"), 7);
  EXPECT_EQ(FindWarningByName("WarnDirective"), 16);
  EXPECT_EQ(FindWarningByName("Nonsense"), 0);
}

TEST(Messages, UnknownWarningNumberIsAnInternalError) {
  Harness h;
  // 150 has no entry in the warning table, so Report stops with internal error 2347 at (0,0).
  h.Guard([&] { base::Report(*h.c, "odd", {0, 1, 1}, 150); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Error   2347  (0,0)      Warning index out of range\n"),
            std::string::npos)
      << h.out();
}

TEST(Messages, The257thMessageEndsTheRun) {
  Harness h;
  for (int i = 0; i < 256; ++i) base::Report(*h.c, "w", {0, 1, 1}, 2);
  EXPECT_FALSE(h.fatal);
  h.Guard([&] { base::Report(*h.c, "last", {0, 1, 1}, 2); });
  EXPECT_TRUE(h.fatal);
  std::string out = h.out();
  // The last 55 characters are the 30 of the note line plus the 25 of the stop line.
  EXPECT_EQ(out.substr(out.size() - 55),
            "Note    0002  (1,1)      last\nToo many warnings/errors\n");
  EXPECT_EQ(h.c->diag.exitLevel, 2);  // the stop is fatal, though a note was shown
}

TEST(Messages, BannerAndQuiet) {
  StringConsole console;
  Context c(console);
  base::PutLine(c, "x");
  // The banner is printed before the first line unless options.quiet is set.
  EXPECT_EQ(console.output,
            "ZOK Compiler V4.50.16 - Windows 32-bit (bcc) 2025 Dec 08 (12425)\nx\n");
  StringConsole quietConsole;
  Context q(quietConsole);
  q.options.quiet = true;
  base::PutLine(q, "x");
  EXPECT_EQ(quietConsole.output, "x\n");
}

}  // namespace
}  // namespace zk
