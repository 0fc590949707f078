/*
 * Finds rows of kBuiltins by name or by name key through a hash index computed at compile time,
 * turning a negative row from the search into nullptr.
 */
#include "codegen/builtins.h"

#include "format/builtin_table.h"
#include "frontend/symbols.h"

namespace zk::codegen {

using format::BuiltinEntry;
using format::kBuiltins;

// Checked when zk32 is built, so a badly ordered table fails to compile.
static_assert(frontend::SortedNameTable(kBuiltins),
              "names sorted without regard to case, each once, at most 31 letters");
constexpr auto kBuiltinIndex = frontend::MakeNameHashIndex<2048>(kBuiltins);

const BuiltinEntry* FindBuiltin(bool internalMode, std::string_view name) {
  int row = frontend::FindTableName(kBuiltins, kBuiltinIndex, name, internalMode);
  return row < 0 ? nullptr : &kBuiltins[row];
}

const BuiltinEntry* FindBuiltinKey(bool internalMode, const frontend::NameKey& key) {
  int row = frontend::FindTableKey(kBuiltins, kBuiltinIndex, key, internalMode);
  return row < 0 ? nullptr : &kBuiltins[row];
}

}  // namespace zk::codegen
