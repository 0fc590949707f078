/*
 * Checks Format's printf-like conversions against expected strings, with one argument per case,
 * and checks that arguments are taken in order.
 */
#include "base/format.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

struct FormatCase {
  const char* pattern;
  FmtArg arg;
  const char* expected;
};

// A value too long for its width prints as stars, as 300 in %2x or abcd in %3s. %d wraps 40000 to
// -25536, while %ld keeps it. %c uses the low byte, an unknown letter prints itself, and %f stays
// as written.
TEST(Format, ConversionsAndWidths) {
  const FormatCase cases[] = {
      {"%4x", 255, "  ff"},
      {"%04x", 255, "00ff"},
      {"%-4d", 7, "7   "},
      {"%2x", 300, "**"},
      {"%8x", -8, "fffffff8"},
      {"%4x", 40000, "****"},
      {"%d", 40000, "-25536"},
      {"%ld", 40000, "40000"},
      {"%lx", -1, "ffffffff"},
      {"%x", -1, "ffffffff"},
      {"%x", 0x7fff, "7fff"},
      {"%fs", "name", "name"},
      {"%s", "text", "text"},
      {"%c", 0x141, "A"},
      {"%i", -5, "-5"},
      {"100%%", 0, "100%"},
      {"%q", 0, "q"},
      {"%f", 0, "%f"},
      {"%lq", 0, "q"},
      {"[%-6s]", "ab", "[ab    ]"},
      {"%3s", "abcd", "***"},
  };
  for (const FormatCase& fc : cases) {
    EXPECT_EQ(Format(fc.pattern, {fc.arg}), fc.expected) << fc.pattern;
  }
}

TEST(Format, ArgumentsAreTakenInOrder) {
  EXPECT_EQ(Format("Undefined Fixup  Origin: %d   Destination: %d", {12, -4}),
            "Undefined Fixup  Origin: 12   Destination: -4");
  EXPECT_EQ(Format("%lq%d", {7}), "q7");  // `%l` with another letter takes no argument
  EXPECT_EQ(Format("%4x%4x", {1, 2}), "   1   2");
}

}  // namespace
}  // namespace zk
