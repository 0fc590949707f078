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
// `name = value` (or `name[...] = value`) with the current token after the
// name.
void CompileAssignment(Context& c, bool subscriptAllowed, Symbol& s);
// Declarations; with procAllowed, `integer proc`/`string proc` go on to the
// procedure compiler, and the procedure's symbol is returned.
Symbol* DeclareIntegers(Context& c, bool procAllowed);
Symbol* DeclareStrings(Context& c, bool procAllowed);
// `constant a [= v], ...`; with noEquals a single name followed by its value.
void DeclareConstants(Context& c, bool noEquals);
void DeclareRegister(Context& c);
// Reserves local frame space; returns the new local size.
int32_t AllocLocal(Context& c, int32_t n);

}  // namespace zk::codegen
