/*
 * Finds a built-in row by id with a linear scan of kBuiltins, the first match winning.
 */
#include "format/builtins.h"

#include "format/builtin_table.h"

namespace zk::format {

const BuiltinEntry* BuiltinById(int id) {
  for (const BuiltinEntry& e : kBuiltins)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace zk::format
