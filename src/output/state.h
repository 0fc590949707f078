// The output layer's share of a run: the publics block built at the end
// of the unit, whether the compiled macro file was begun, whether the map
// was written, and the interface header with what installing an interface
// needs.
#pragma once

#include "codegen/state.h"
#include "output/interface_image.h"
#include "output/macro_file.h"

namespace zk::output {

struct OutputState : codegen::ParseState {
  using ParseState::ParseState;

  PublicsBlock publics;
  bool macroFileOpened = false;  // the writing of the compiled macro file began
  bool mapWritten = false;       // this run's map is complete
  InterfaceState iface;
};

}  // namespace zk::output
