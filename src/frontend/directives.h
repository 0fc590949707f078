// Compiler directives (#include, #define, conditional compilation, user
// messages, warning switches) and the description lines written with `$`.
#pragma once

namespace zk {
struct Context;
}

namespace zk::frontend {

// At `#` (the current character directly after it); returns with the first
// token after the directive current.
void HandleDirective(Context& c);
// Skips the tokens of a false branch up to its #else (when stopAtElse) or
// its #endif; line and column are those of the opening directive.
void SkipConditional(Context& c, bool stopAtElse, int column, int line);
// At a top-level `$`: the rest of the line is a description line.
void HandleDollarLine(Context& c);

}  // namespace zk::frontend
