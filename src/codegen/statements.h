// Statement lists: control flow, assignments and calls.
#pragma once

#include <cstdint>

namespace zk {
struct Symbol;
}

namespace zk::codegen {

struct ParseState;

// Compiles statements until a terminator of the current context; returns it.
int CompileStatements(ParseState& c);
bool IsTerminator(ParseState& c);
// `name = value` (or `name[...] = value`) with the current token after the
// name.
void CompileAssignment(ParseState& c, bool subscriptAllowed, Symbol& s);

}  // namespace zk::codegen
