// Data declarations: variables, constants and registers, at the top level
// (global data inline in the code buffer) and at the start of a procedure
// body (locals in the frame), and `#define`, which declares a constant.
#pragma once

namespace zk {
struct Symbol;
}

namespace zk::decls {

struct DeclState;

// The declarations at the start of a procedure body.
void CompileLocalDeclarations(DeclState& c);
// Declarations; with procAllowed, `integer proc`/`string proc` go on to the
// procedure compiler, and the procedure's symbol is returned.
Symbol* DeclareIntegers(DeclState& c, bool procAllowed);
Symbol* DeclareStrings(DeclState& c, bool procAllowed);
// `constant a [= v], ...`; with noEquals a single name followed by its value.
void DeclareConstants(DeclState& c, bool noEquals);
void DeclareRegister(DeclState& c);
// `#define NAME value`, with the current token after the word.
void CompileDefine(DeclState& c);

}  // namespace zk::decls
