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

namespace zk::output {

struct OutputState;

// Burns the interface in (unless -s), and writes the settings files when
// -s, the settings' GuiStartupFlags or the user ask for them. Error 228
// when neither worked. Returns success.
bool InstallInterface(OutputState& c);
// Burns into the editor's executable; failures are messages of the
// caller's message mode. Returns success.
bool BurnIntoEditor(OutputState& c, int32_t macroSize);
// Writes korui.dat and korcfg.dat (each when asked for) into the directory
// of the editor name. Returns success (false when neither is asked for).
bool WriteSeparateFiles(OutputState& c, bool interfaceFile, bool settingsFile);
// Writes the interface header, key area, publics and code to an open file;
// the byte count written, or -1 when a write failed.
int64_t WriteInterfacePart(OutputState& c, int slot);

}  // namespace zk::output
