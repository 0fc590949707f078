// Compiler directives (#include, #define, conditional compilation, user
// messages, warning switches) and the description lines written with `$`.
#pragma once

namespace zk {
struct Context;
}

namespace zk::frontend {

// At a top-level `$`: the rest of the line is a description line.
void HandleDollarLine(Context& c);

}  // namespace zk::frontend
