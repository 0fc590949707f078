// What the map file (option -m) needs from the compile: the code size of
// each kind of definition.
#pragma once

#include <cstdint>

namespace zk {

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

struct MapRecords {
  int16_t totals[11] = {};  // code bytes per MapKind
};

namespace codegen {

struct ParseState;

// Adds the code size of a top-level variable declaration (with -m).
void AddVariableSize(ParseState& c, int32_t size);

}  // namespace codegen
}  // namespace zk
