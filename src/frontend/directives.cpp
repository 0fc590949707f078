#include "frontend/directives.h"

#include "driver/context.h"
#include "frontend/lexer.h"

namespace zk::frontend {

namespace {

// The first description line is kept in a field of 256 bytes.
constexpr size_t kFirstDescriptionMax = 256;

}  // namespace

void HandleDollarLine(Context& c) {
  ReadRestOfLine(c);
  UnitState& u = c.unit;
  if (!u.descriptionTaken) {
    u.firstDescription = c.lex.token.text.substr(0, kFirstDescriptionMax);
    u.descriptionTaken = true;
  } else {
    u.descriptionLines.push_back(c.lex.token.text);
  }
  NextToken(c);
}

}  // namespace zk::frontend
