#include "output/debug_info.h"

#include "driver/context.h"

namespace zk::output {

void ShiftLineRecords(Context& c, int32_t distance, int32_t after) {
  for (LineRecord& r : c.debug.lines)
    if (r.codeOffset > after) r.codeOffset += distance;
}

}  // namespace zk::output
