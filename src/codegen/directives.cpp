#include "codegen/directives.h"

#include "codegen/expr.h"
#include "codegen/scoped.h"
#include "codegen/state.h"
#include "frontend/directives.h"

namespace zk::codegen {

using namespace base;
using namespace frontend;

namespace {

// `#warning Name value`: value 0 switches the warning or note off.
void WarningSwitch(ParseState& c) {
  NextToken(c);
  int index = FindWarningByName(c.lex.token.text);
  if (index == 0) {
    ReportAtToken(c, msg::kUnknownWarning, {std::string(c.lex.token.text)});
    return;
  }
  NextToken(c);
  int32_t value = ParseConstant(c);
  c.diag.warningSwitch[index] = value == 0 ? 1 : 0;
}

// `#if expression`: the word `defined` is known only while it is read, and
// the lexer reports nothing of the expression or of the section it opens.
void IfDirective(ParseState& c, const Position& hash) {
  AddDefinedWord(c);
  NextToken(c);
  ScopedValue quiet(c.lex.lexReporting, false);
  int32_t value = ParseConstant(c);
  RemoveDefinedWord(c);
  OpenSection(c, value != 0, false, hash);
}

}  // namespace

void CompileDirective(ParseState& c) {
  Position hash = TokenPosition(c);
  int directive = ReadDirectiveWord(c);
  switch (directive) {
    case D_DEFINE: c.CompileDefine(); break;
    case D_IF: IfDirective(c, hash); break;
    case D_WARNING: WarningSwitch(c); break;
    default: HandleDirective(c, directive, hash); break;
  }
}

}  // namespace zk::codegen
