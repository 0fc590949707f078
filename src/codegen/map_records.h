// What the map file (option -m) needs from the compile: the code size of
// each kind of definition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

constexpr int kMapKindCount = 11;

// One definition's line of the map: its kind, name, code size and stack
// size, and whether a public declaration was being read.
struct MapLine {
  int kind = MAP_UNKNOWN;
  std::string name;
  int32_t code = 0;
  int32_t stack = 0;
  bool isPublic = false;
};

struct MapRecords {
  int16_t totals[kMapKindCount] = {};  // code bytes per MapKind
  std::vector<MapLine> lines;          // in the order the definitions ended
};

namespace codegen {

struct ParseState;

// Adds the code size of a top-level variable declaration (with -m).
void AddVariableSize(ParseState& c, int32_t size);
// With -m: a definition's line, its code added to its kind's total.
void AddMapLine(ParseState& c, int kind, const std::string& name, int32_t code, int32_t stack);
// With -m: code that counts towards a kind without a line of its own.
void AddMapTotal(ParseState& c, int kind, int32_t size);

}  // namespace codegen
}  // namespace zk
