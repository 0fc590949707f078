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

}  // namespace zk::decls
