// The run's settings, as the command line or the interactive menu left them.
#pragma once

#include <string>

namespace zk {

struct CompileOptions {
  bool burnIn = false;         // -b, -s, menu choice B
  bool separateFiles = false;  // -s
  bool noPrompt = false;       // -!, or standard output is not a console
  bool writeMap = false;       // -m
  bool showUsage = false;      // -?
  bool debugInfo = false;      // -v
  bool quiet = false;          // -q
  bool forceInternal = false;  // -i
  bool bindingSource = false;  // -a
  bool configAsMacro = false;  // -c
  bool altImageKind = false;   // -~
};

// The separate interface and settings files written beside the editor.
inline constexpr const char* kInterfaceFileName = "korui.dat";
inline constexpr const char* kSettingsFileName = "korcfg.dat";

// File names hold 254 characters; a longer name is never cut short (that
// could name another file): opening or creating a file by it fails.
constexpr size_t kNameMax = 254;

// The base names of the editor's executable (with ".exe"), tried in this
// order when burning in without a name: the editor's two product names,
// then their one-letter short forms and that of KOR, the name the editor's
// own files carry (korhelp, korui.dat, korcfg.dat). Three characters at most.
inline constexpr const char* kDefaultEditorBases[] = {"z32", "q32", "z", "q", "k"};

struct FileNames {
  std::string sourceName;
  std::string outputName;
  std::string headerName;
  std::string mapName;
  std::string editorName;
  // Base name of the default editor file (3 characters at most).
  std::string editorBase = kDefaultEditorBases[0];
};

}  // namespace zk
