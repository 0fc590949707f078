// The editor's settings: the run-time access through Query, Set, Toggle and
// cfgint/cfgstr, and the `config` section that changes the settings image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::codegen {
struct ParseState;
}
namespace zk::frontend {
struct FrontState;
}

namespace zk::decls {

using codegen::ParseState;

struct EditorVariable;

// The variable named `name` without regard to case, or nullptr (also for
// internal-only names outside internal mode).
const EditorVariable* FindEditorVariable(const frontend::FrontState& c, std::string_view name);

// `config` ... `endconfig`, with the current token at `config`: switches
// the unit to an interface (unless -c keeps an internal source a macro)
// and assigns the settings image.
void CompileConfig(ParseState& c);
// The variable named by the current token; "configuration variable
// expected" when there is none. Gives warning 108 for names the editor
// does not use here.
const EditorVariable* LookupConfigVariable(frontend::FrontState& c);
// Query (kind 2), Toggle (3) or Set (4) of the variable named by the current
// token; returns the result type.
int32_t CompileSettingAccess(ParseState& c, int kind);
// cfgint(name) / cfgstr(name): the slot number or string index.
int32_t CompileCfgIndex(frontend::FrontState& c, int tokenKind);
// The settings-image slot of an integer variable, or -1.
int32_t SlotNumber(const EditorVariable& v);
// The index of a string setting, or -1.
int32_t StringIndex(const EditorVariable& v);

// Which ways of naming a setting reach it. The compiler's checks and the
// settings reference (docs/settings.md) both read these.
// Whether the value has a place in the settings image: a slot or a string.
bool HasStorage(const EditorVariable& v);
// Whether a `config` section may assign it (else error 319); one without
// storage is accepted and changes nothing.
bool ConfigAssigns(const EditorVariable& v);
bool QueryReaches(const EditorVariable& v);
// Set refused by the access bits, before its value is read.
bool SetRefusedByAccess(const EditorVariable& v);
bool SetReaches(const EditorVariable& v);
bool ToggleReaches(const EditorVariable& v);
// The built-in command that Query or Set compiles to, or -1 when they read
// or write the settings image.
int32_t QueryCommand(const EditorVariable& v);
int32_t SetCommand(const EditorVariable& v);

}  // namespace zk::decls
