// All state of one run of the compiler: each layer's state, the lowest
// (base::BaseState) first, the driver's last. Nothing lives in mutable
// globals, so that tests and the fuzzer can compile many sources in one
// process.
#pragma once

#include "driver/state.h"

namespace zk {

struct Context : driver::DriverState {
  explicit Context(Console& out) : DriverState(out) {}
};

}  // namespace zk
