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

// How the map file shows a kind: its label (9 characters) and whether the
// summary lists its total (the command maps' only in internal mode).
struct MapKindInfo {
  const char* label;
  bool inSummary;
};

constexpr MapKindInfo kMapKinds[kMapKindCount] = {
    {"Unknown: ", false},  // MAP_UNKNOWN
    {"Label:   ", false},  // MAP_LABEL
    {"Proc:    ", true},   // MAP_PROC
    {"Binary:  ", true},   // MAP_BINARY
    {"Publics: ", true},   // MAP_PUBLICS
    {"KeyDef:  ", true},   // MAP_KEYDEF
    {"CmdMap:  ", false},  // MAP_CMDMAP
    {"Menu:    ", true},   // MAP_MENU
    {"Help:    ", true},   // MAP_HELP
    {"Data:    ", true},   // MAP_DATA
    {"Variable:", true},   // MAP_VARIABLE
};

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
  // Code bytes per MapKind. The code and the tables beside it can pass
  // 32767 bytes: the totals are kept (and shown) in full.
  int32_t totals[kMapKindCount] = {};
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
