// Calls: the editor's built-in commands with their signatures, repeat
// counts and format lists; user procedures, external functions and menus;
// character sets and tab sets.
#pragma once

#include <cstdint>
#include <string>

namespace zk {
struct Context;
struct Symbol;
struct ParamDescriptor;
namespace codegen {
struct BuiltinEntry;
}  // namespace codegen
}  // namespace zk

namespace zk::codegen {

// A call of a built-in command; the current token is its name. Returns the
// result type.
int32_t CallBuiltin(Context& c, const BuiltinEntry& entry);
// A call of a user procedure or menu; the current token is its name.
int32_t CallUserProc(Context& c, Symbol& s);
// Compiles and passes the arguments of a call, left to right.
void PassArguments(Context& c, const std::string& name, int optionalCount,
                   ParamDescriptor* signature);
// The argument list of Format, Message, Warn, Write and WriteLine.
void CompileFormatList(Context& c);
// The parameter descriptor of a built-in command, kept per run.
ParamDescriptor* BuiltinSignature(Context& c, const BuiltinEntry& entry);

}  // namespace zk::codegen
