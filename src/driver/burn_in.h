// Installing a compiled interface: burned into the editor's executable, or
// written into the two settings files beside it.
//
// Burning in finds the editor's configuration area (an interface image) by
// its signature, updates it, and appends the interface after the size the
// executable had before any interface was appended, so that repeated
// burn-ins do not make it grow. The executable is never changed in place:
// like every output it is written as a complete new copy through
// CreateOutput and renamed over the old one (keeping its permission bits)
// by CompleteOutput, so that a failure at any point leaves the old
// executable as it was. The settings files korui.dat and korcfg.dat are
// written the same way and replace the old pair only when both are
// complete.
#pragma once

#include <cstdint>
#include <string>

#include "driver/compile.h"

namespace zk::driver {

struct CommandState;

// Installs what a compile without errors made for an interface: burns it
// in (unless -s), and writes the settings files when -s, the settings'
// GuiStartupFlags or the user ask for them. Error 228 when neither worked.
// Returns success.
bool InstallInterface(CommandState& c, const CompileResult& compiled);

// The user's home directory: USERPROFILE, else HOMEDRIVE and HOMEPATH,
// else HOME; empty when unknown.
std::string HomeDirectory();

}  // namespace zk::driver
