// The driver's share of a run: the compiler's own program for child runs,
// and whether a source was opened (the finish step then cleans up after a
// failed compile).
#pragma once

#include <string>

#include "output/state.h"

namespace zk::driver {

struct DriverState : output::OutputState {
  using OutputState::OutputState;

  std::string selfPath;  // the compiler's own program, for child runs
  bool sourceOpened = false;
};

}  // namespace zk::driver
