// The output layer's share of a run: the publics block built at the end
// of the unit, whether the compiled macro file was begun, and the
// interface header with what installing an interface needs.
#pragma once

#include "codegen/state.h"
#include "output/interface_image.h"
#include "output/macro_file.h"

namespace zk::output {

struct OutputState : codegen::ParseState {
  using ParseState::ParseState;

  PublicsBlock publics;
  bool macroFileOpened = false;  // the writing of the compiled macro file began
  InterfaceState iface;
};

}  // namespace zk::output
