// The map file (option -m): one line per definition with its code and
// stack size, then the code size of each kind and the total. A text with
// CR LF line ends, in slot 0 of the file table.
#pragma once

#include <cstdint>
#include <string>

#include "codegen/map_records.h"

namespace zk::output {

struct OutputState;

// The texts of the map, each ending in CR LF.
std::string MapHeaderText(const std::string& sourceName);
std::string MapLineText(const MapLine& line);
std::string MapSummaryText(const int32_t (&totals)[kMapKindCount], bool withCommandMaps);

// Creates the map file before the unit is compiled, marked incomplete.
void CreateMapFile(OutputState& c);
// After the end-of-unit passes: the whole map, then the file is complete.
// A compile with errors writes nothing, and finish deletes the file.
void WriteMap(OutputState& c);

}  // namespace zk::output
