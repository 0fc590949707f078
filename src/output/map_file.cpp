#include "output/map_file.h"

#include "driver/context.h"

namespace zk::output {

void AddVariableSize(Context& c, int32_t size) {
  if (!c.options.writeMap) return;
  c.map.totals[MAP_VARIABLE] = static_cast<int16_t>(c.map.totals[MAP_VARIABLE] + size);
}

}  // namespace zk::output
