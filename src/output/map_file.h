// The map file (option -m): a line per compiled definition with its code and
// stack sizes, and a summary of the code size per kind.
#pragma once

#include <cstdint>
#include <string>

namespace zk {

struct Context;

enum MapKind : int {
  MAP_UNKNOWN = 0,
  MAP_LABEL = 1,
  MAP_PROC = 2,
  MAP_BINARY = 3,
  MAP_PUBLICS = 4,
  MAP_KEYDEF = 5,
  MAP_CMDMAP = 6,
  MAP_MENU = 7,
  MAP_HELP = 8,
  MAP_DATA = 9,
  MAP_VARIABLE = 10,
};

struct MapState {
  int16_t totals[11] = {};
};

namespace output {

// Adds the code size of a top-level variable declaration (with -m).
void AddVariableSize(Context& c, int32_t size);

}  // namespace output
}  // namespace zk
