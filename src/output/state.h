// The output layer's share of a compile: the publics block built at the
// end of the unit, the interface header, and the files made, in the order
// they were complete.
#pragma once

#include "decls/state.h"
#include "output/interface_image.h"
#include "output/macro_file.h"
#include "output/outputs.h"

namespace zk::output {

struct OutputState : decls::DeclState {
  using DeclState::DeclState;

  PublicsBlock publics;
  InterfaceState iface;
  std::vector<OutputFile> outputs;
  // The user's home directory, written `~` in an interface's source path.
  std::string homeDirectory;
};

// Hands a complete file to the compile's caller.
void Deliver(OutputState& c, OutputKind kind, std::string path, std::vector<uint8_t> bytes);

}  // namespace zk::output
