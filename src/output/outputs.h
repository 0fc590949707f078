// The files a compile makes, as bytes: the compile writes nothing itself.
// A front door decides what becomes of them (zk32 writes each through a
// work file renamed into place; an editor keeps them in memory).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

enum class OutputKind {
  Macro,                // the compiled macro file (.mac), or a compiled interface
  Map,                  // the map file (-m)
  DebugOnly,            // -a -v in internal mode: a compiled file holding the debugger information
  BindingDefinitions,   // the binding source's .c (-a)
  BindingDeclarations,  // its .h, which takes its place together with the .c
  InterfaceFile,        // korui.dat: an interface's header, key area, publics and code (-b, -s)
  SettingsFile,         // korcfg.dat: the interface image with the settings (-b, -s)
};

struct OutputFile {
  OutputKind kind = OutputKind::Macro;
  // Where it belongs. The interface and settings files are named alone:
  // they go into the directory of the editor they are installed for.
  std::string path;
  std::vector<uint8_t> bytes;
};

}  // namespace zk
