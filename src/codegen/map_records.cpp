/*
 * Only when writeMap is set, this records each definition's map line and adds code bytes to the
 * total of its kind. AddMapLine adds the line's code to that total itself, so a caller needs no
 * separate AddMapTotal for it.
 */
#include "codegen/map_records.h"

#include "codegen/state.h"

namespace zk::codegen {

void AddVariableSize(ParseState& c, int32_t size) { AddMapTotal(c, MAP_VARIABLE, size); }

void AddMapTotal(ParseState& c, int kind, int32_t size) {
  if (!c.options.writeMap) return;
  c.map.totals[kind] += size;
}

void AddMapLine(ParseState& c, int kind, const std::string& name, int32_t code, int32_t stack) {
  if (!c.options.writeMap) return;
  c.map.lines.push_back({kind, name, code, stack, c.unit.publicMode});
  AddMapTotal(c, kind, code);
}

}  // namespace zk::codegen
