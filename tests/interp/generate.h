// Random test programs: procedures with parameters and locals, nested
// control flow, integer and string expressions, calls of other generated
// procedures and of a few built-in commands.
#pragma once

#include <cstdint>

#include "program.h"

namespace zk::interp::gen {

Program Generate(uint64_t seed);

}  // namespace zk::interp::gen
