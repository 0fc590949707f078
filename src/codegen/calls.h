// Calls: the editor's built-in commands with their signatures, repeat
// counts and format lists; user procedures, external functions and menus;
// character sets and tab sets.
#pragma once

#include <cstdint>
#include <string>

namespace zk {
struct Symbol;
struct ParamDescriptor;
}  // namespace zk

namespace zk::format {
struct BuiltinEntry;
}

namespace zk::codegen {

struct ParseState;

// A call of a built-in command; the current token is its name. Returns the
// result type. With bareAllowed the name may stand alone, without an
// argument list, for a command that needs no arguments.
int32_t CallBuiltin(ParseState& c, const format::BuiltinEntry& entry, bool bareAllowed = false);
// A call of a user procedure or menu; the current token is its name.
// "integer Helper(integer, var string)", for a note.
std::string ProcedureSignature(const Symbol& s);
int32_t CallUserProc(ParseState& c, Symbol& s, bool bareAllowed = false);
// The call named by the current token (a procedure, menu or built-in
// command), with or without an argument list: `startup = Init` in a
// command map, `command = Open` in a menu.
int32_t CompileCallByName(ParseState& c);
// MENU or MENUARG with the menu's code offset.
void EmitMenuCall(ParseState& c, Symbol& s, int opcode);
// A procedure's or menu's code offset as an operand: a reference patched
// at the end of the run while it is not defined yet.
void EmitCodeAddress(ParseState& c, Symbol& s);
// Compiles and passes the arguments of a call, left to right; `bare`: the
// name stood without an argument list, so every argument is left out.
void PassArguments(ParseState& c, const std::string& name, int optionalCount,
                   ParamDescriptor* signature, bool bare = false);
// The argument list of Format, Message, Warn, Write and WriteLine.
void CompileFormatList(ParseState& c);
// The parameter descriptor of a built-in command, kept per run.
ParamDescriptor* BuiltinSignature(ParseState& c, const format::BuiltinEntry& entry);

}  // namespace zk::codegen
