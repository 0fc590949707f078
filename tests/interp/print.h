// Source text of generated programs.
#pragma once

#include <string>
#include <vector>

#include "program.h"

namespace zk::interp::gen {

// The name a global or procedure gets in a source that holds several
// programs: `prefix` keeps the programs apart.
std::string GlobalName(const Program& p, int index, const std::string& prefix);
std::string ProcName(const Program& p, int index, const std::string& prefix);

// One source holding `programs`, the k-th with the names prefixed by
// prefixes[k]: all global declarations first (so that their addresses are
// the running sum of their sizes), then the procedures.
std::string PrintSource(const std::vector<const Program*>& programs,
                        const std::vector<std::string>& prefixes);

// A single program without a prefix.
std::string PrintProgram(const Program& p);

}  // namespace zk::interp::gen
