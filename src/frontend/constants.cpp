/*
 * Looks up predefined constants by name and reads colour attributes into one value.
 */
#include "frontend/constants.h"

#include "base/text.h"
#include "frontend/lexer.h"
#include "frontend/state.h"

namespace zk::frontend {

bool FindConstant(const std::string& name, int32_t& value) {
  std::string bare;
  for (char ch : name)
    if (ch != '_') bare += ch;
  for (const ConstantEntry& e : kConstants) {
    // Underscores were dropped before this, so "_a_b_" matches the entry "ab". Comparing lengths
    // first skips the case-insensitive compare for most entries.
    if (std::char_traits<char>::length(e.name) == bare.size() && base::EqualsNoCase(e.name, bare)) {
      value = e.value;
      return true;
    }
  }
  return false;
}

namespace {

const char* const kColourNames[] = {"black", "blue",   "green", "cyan",  "red",
                                    "magenta", "yellow", "white", nullptr};

}  // namespace

int32_t ReadColorAttribute(FrontState& c) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  int32_t value = 0;
  // Each modifier is tried once, in this fixed order, so "intense blink" leaves blink unread;
  // blink and intense set the same 0x80 bit.
  if (MatchWord(c, "blink")) value |= 0x80;
  if (MatchWord(c, "intense")) value |= 0x80;
  if (MatchWord(c, "bright")) value += 8;
  value += ExpectWord(c, kColourNames);
  // The background word's value is scaled by 16 into the upper bits.
  if (MatchWord(c, "on")) value += ExpectWord(c, kColourNames) * 16;
  ExpectToken(c, TK_RPAREN);
  return value;
}

}  // namespace zk::frontend
