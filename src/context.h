// The state of one run of the zk32 command (the compile it runs has a state
// of its own, made by Compile()). Nothing lives in mutable globals, so that
// tests can run the command many times in one process.
#pragma once

#include "driver/state.h"

namespace zk {

struct Context : driver::CommandState {
  explicit Context(Console& out) : CommandState(out) {}
};

}  // namespace zk
