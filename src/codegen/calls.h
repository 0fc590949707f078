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

namespace zk::codegen {

struct BuiltinEntry;
struct ParseState;

// A call of a built-in command; the current token is its name. Returns the
// result type.
int32_t CallBuiltin(ParseState& c, const BuiltinEntry& entry);
// A call of a user procedure or menu; the current token is its name.
int32_t CallUserProc(ParseState& c, Symbol& s);
// Compiles and passes the arguments of a call, left to right.
void PassArguments(ParseState& c, const std::string& name, int optionalCount,
                   ParamDescriptor* signature);
// The argument list of Format, Message, Warn, Write and WriteLine.
void CompileFormatList(ParseState& c);
// The parameter descriptor of a built-in command, kept per run.
ParamDescriptor* BuiltinSignature(ParseState& c, const BuiltinEntry& entry);

}  // namespace zk::codegen
