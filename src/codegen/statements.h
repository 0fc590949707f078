// Statement lists and the declarations of variables, constants and
// registers, at the top level (global data inline in the code buffer) and at
// the start of a procedure body (locals in the frame).
#pragma once

#include <cstdint>

namespace zk {
struct Context;
struct Symbol;
}

namespace zk::codegen {

// Compiles statements until a terminator of the current context; returns it.
int CompileStatements(Context& c);
bool IsTerminator(Context& c);
// The declarations at the start of a procedure body.
void CompileLocalDeclarations(Context& c);

}  // namespace zk::codegen
