#include "codegen/map_records.h"

#include "codegen/state.h"

namespace zk::codegen {

void AddVariableSize(ParseState& c, int32_t size) {
  if (!c.options.writeMap) return;
  c.map.totals[MAP_VARIABLE] = static_cast<int16_t>(c.map.totals[MAP_VARIABLE] + size);
}

}  // namespace zk::codegen
