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

void Write(OutputState& c, const std::string& text) {
  base::WriteFile(c, static_cast<int64_t>(text.size()), text.data(), c.files.mapSlot);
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

void CreateMapFile(OutputState& c) {
  // Creating the map empties the file of its name: never the source being
  // compiled, nor an output of the same run.
  const FileNames& n = c.names;
  if (n.mapName == n.sourceName || n.mapName == n.outputName ||
      (c.options.bindingSource && n.mapName == n.headerName)) {
    base::ReportNoPos(c, msg::kErrorCreating, {n.mapName});
    return;
  }
  // The map takes slot 0, below the sources.
  int top = c.files.top;
  c.files.top = -1;
  int slot = base::CreateOutput(c, c.names.mapName, msg::kErrorCreating);
  c.files.top = top;
  if (slot < 0) return;
  c.files.mapSlot = slot;
}

void WriteMap(OutputState& c) {
  if (c.files.mapSlot < 0 || c.diag.errorCount != 0) return;
  std::string text = MapHeaderText(c.names.sourceName);
  for (const MapLine& line : c.map.lines) text += MapLineText(line);
  // Command maps are a construct of internal mode: listed when the run
  // ends in it.
  text += MapSummaryText(c.map.totals, c.internalMode);
  Write(c, text);
  c.files.slots[c.files.mapSlot].deleteOnClose = false;
}

}  // namespace zk::output
