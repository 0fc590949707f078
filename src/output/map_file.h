// The map file (option -m): one line per definition with its code and
// stack size, then the code size of each kind and the total. A text with
// CR LF line ends.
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

// After the end-of-unit passes, errors or not: the whole map. A compile
// stopped by a fatal error makes none.
void WriteMap(OutputState& c);

}  // namespace zk::output
