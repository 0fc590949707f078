/*
 * Converts a key literal's text to a code with ParseKeyText; text it does not know may name a
 * visible constant data symbol, whose value is used instead, and otherwise a message is reported.
 */
#include "frontend/key_literal.h"

#include <string>

#include "format/keys.h"
#include "frontend/state.h"

namespace zk::frontend {

bool KeyFromLiteral(FrontState& c, std::string_view literal, uint16_t& code, bool* skipped) {
  using namespace format;
  if (skipped) *skipped = false;
  const std::string text(literal.substr(0, kKeyTextMax));
  KeyParse p = ParseKeyText(text, code);
  if (p.status & kKeyUnknown) {
    Symbol* s = FindVisible(c, text);
    if (s && s->kind == SK_DATA && (s->flags & SF_CONST)) {
      // Only the low 16 bits are kept, so a value of 0x12345 gives 0x2345.
      code = static_cast<uint16_t>(s->value & 0xffff);
      return true;
    }
    if (p.status & kKeyBlameValid) {
      if (p.status & kKeyShiftWord)
        ReportAtToken(c, msg::kUnknownKeyIn, {BlamedKeyWord(text, p), text});
      else
        ReportAtToken(c, msg::kUnknownKey, {text});
      // The token is read only after a reported failure, which is what `skipped` tells the caller.
      NextToken(c);
      if (skipped) *skipped = true;
    }
    return false;
  }
  code = p.code;
  std::string name;
  // A key written as a number that has a name still converts, with a message naming it.
  if ((p.status & kKeyNumeric) && KeyNameOf(p.code, name)) ReportAtToken(c, msg::kKorKeyName, {text, name});
  return true;
}

}  // namespace zk::frontend
