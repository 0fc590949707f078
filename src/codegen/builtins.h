// The built-in commands as the parsers find them: by name without regard
// to case, through a hash index made when zk32 is built (the rows are
// format/builtin_table.h).
#pragma once

#include <string_view>

#include "format/builtins.h"
#include "frontend/name_key.h"

namespace zk::frontend {
struct FrontState;
}

namespace zk::codegen {

// The command named `name` without regard to case, or nullptr (also for
// internal-only commands outside internal mode).
const format::BuiltinEntry* FindBuiltin(bool internalMode, std::string_view name);
const format::BuiltinEntry* FindBuiltin(const frontend::FrontState& c, std::string_view name);
// The same by the key of a name.
const format::BuiltinEntry* FindBuiltinKey(bool internalMode, const frontend::NameKey& key);

}  // namespace zk::codegen
