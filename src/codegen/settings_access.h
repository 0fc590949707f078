// The editor's settings at run time: Query, Set and Toggle of a named
// setting, and cfgint/cfgstr, compiled from the editor-variable table
// (format/editor_vars.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "format/editor_vars.h"

namespace zk::frontend {
struct FrontState;
}

namespace zk::codegen {

struct ParseState;

// The variable named `name` without regard to case, or nullptr (also for
// internal-only names outside internal mode).
const format::EditorVariable* FindEditorVariable(bool internalMode, std::string_view name);
const format::EditorVariable* FindEditorVariable(const frontend::FrontState& c,
                                                 std::string_view name);
// The variable named by the current token; "configuration variable
// expected" when there is none. Gives warning 108 for names the editor
// does not use here.
const format::EditorVariable* LookupConfigVariable(frontend::FrontState& c);
// Query (kind 2), Toggle (3) or Set (4) of the variable named by the current
// token; returns the result type.
int32_t CompileSettingAccess(ParseState& c, int kind);
// cfgint(name) / cfgstr(name): the slot number or string index.
int32_t CompileCfgIndex(frontend::FrontState& c, int tokenKind);

}  // namespace zk::codegen
