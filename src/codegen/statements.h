// Statement lists and the declarations of variables, constants and
// registers, at the top level (global data inline in the code buffer) and at
// the start of a procedure body (locals in the frame).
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
// The declarations at the start of a procedure body.
void CompileLocalDeclarations(ParseState& c);
// `name = value` (or `name[...] = value`) with the current token after the
// name.
void CompileAssignment(ParseState& c, bool subscriptAllowed, Symbol& s);
// Declarations; with procAllowed, `integer proc`/`string proc` go on to the
// procedure compiler, and the procedure's symbol is returned.
Symbol* DeclareIntegers(ParseState& c, bool procAllowed);
Symbol* DeclareStrings(ParseState& c, bool procAllowed);
// `constant a [= v], ...`; with noEquals a single name followed by its value.
void DeclareConstants(ParseState& c, bool noEquals);
void DeclareRegister(ParseState& c);
// Reserves local frame space; returns the new local size.
int32_t AllocLocal(ParseState& c, int32_t n);

}  // namespace zk::codegen
