#include "output/map_file.h"

#include <cstdio>

#include "output/state.h"

namespace zk::output {

namespace {

constexpr const char* kLineEnd = "\r\n";
// A name longer than this is shown as "..." and its tail.
constexpr size_t kMapNameMax = 65;
constexpr size_t kMapNameTail = kMapNameMax - 3;
constexpr size_t kMapNameColumn = 32;  // shorter names are padded to it
constexpr int kMapNumberWidth = 8;

// A number right-aligned in 8 characters; a longer one is written in full.
std::string Number(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", kMapNumberWidth, v);
  return buf;
}

}  // namespace

std::string MapHeaderText(const std::string& sourceName) {
  return "Map file of: " + sourceName + kLineEnd + kLineEnd + std::string(47, ' ') +
         "Code   Stack" + kLineEnd;
}

std::string MapLineText(const MapLine& line) {
  std::string text = kMapKinds[line.kind].label;
  text += line.isPublic ? '*' : ' ';
  if (line.name.size() > kMapNameMax) {
    text += "..." + line.name.substr(line.name.size() - kMapNameTail);
  } else {
    text += line.name;
    if (line.name.size() < kMapNameColumn) text.append(kMapNameColumn - line.name.size(), ' ');
  }
  return text + Number(line.code) + Number(line.stack) + kLineEnd;
}

std::string MapSummaryText(const int32_t (&totals)[kMapKindCount], bool withCommandMaps) {
  std::string text = std::string(kLineEnd) + std::string(25, ' ') + "*** Summary ***" + kLineEnd +
                     kLineEnd;
  int32_t total = 0;
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    bool listed = kind == MAP_CMDMAP ? withCommandMaps : kMapKinds[kind].inSummary;
    if (!listed) continue;
    text += kMapKinds[kind].label + std::string(34, ' ') + Number(totals[kind]) + kLineEnd;
    total += totals[kind];
  }
  return text + kLineEnd + "Total" + std::string(38, ' ') + Number(total) + kLineEnd;
}

void WriteMap(OutputState& c) {
  // Made after a compile with errors too: the sizes of what did compile
  // help to find the fault.
  if (!c.options.writeMap) return;
  std::string text = MapHeaderText(c.names.sourceName);
  for (const MapLine& line : c.map.lines) text += MapLineText(line);
  // Command maps are a construct of internal mode: listed when the run
  // ends in it.
  text += MapSummaryText(c.map.totals, c.internalMode);
  Deliver(c, OutputKind::Map, c.names.mapName, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace zk::output
