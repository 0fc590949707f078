// Compiler directives: their words, #include, the conditional sections
// and the user messages. The directives whose operand is a constant
// expression (#define, #if, #warning) are compiled by the parsers
// (codegen::CompileDirective), which hand every other directive back here.
#pragma once

#include <string>

#include "base/messages.h"

namespace zk::frontend {

struct FrontState;

enum Directive {
  D_INCLUDE,
  D_DEFINE,
  D_IFDEF,
  D_IFNDEF,
  D_IFEXIST,
  D_IFNEXIST,
  D_IF,
  D_ELSE,
  D_ENDIF,
  D_ERROR,
  D_WARNING,
  D_WARN,
  D_MESSAGE,
};

// The directive words, by Directive; compared without regard to case.
inline constexpr const char* kDirectiveNames[] = {"include", "define", "ifdef",   "ifndef",
                                                  "ifexist", "ifnexist", "if",    "else",
                                                  "endif",   "error",   "warning", "warn",
                                                  "message"};
inline constexpr int kDirectiveCount = sizeof kDirectiveNames / sizeof kDirectiveNames[0];
static_assert(kDirectiveCount == D_MESSAGE + 1);

// At `#` (the current character directly after it): reads the directive's
// word; returns its Directive, or -1 for an unknown word.
int ReadDirectiveWord(FrontState& c);
// Handles a directive that takes no constant expression; `hash` is where
// its `#` stands. Returns with the first token after the directive current.
void HandleDirective(FrontState& c, int directive, const Position& hash);
// Opens the section of a conditional directive whose condition is known.
void OpenSection(FrontState& c, bool condition, bool skipName, const Position& hash);
// Skips the tokens of a false branch up to its #else (when stopAtElse) or
// its #endif; `hash` is where the opening directive stands.
void SkipConditional(FrontState& c, bool stopAtElse, const Position& hash);
// A file name operand: "name" or ["name"] (relative to the main source's
// directory); its last token stays current. False when there is none and it
// is not required.
bool ReadFileName(FrontState& c, bool required, std::string& name);

}  // namespace zk::frontend
