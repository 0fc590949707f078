// The declarations' share of a run, built on the code generator's: what
// the unit leaves for the files made from it, the key bindings, the menus
// waiting for their key texts, the settings image, and the #define being
// read.
#pragma once

#include <string>

#include "codegen/state.h"
#include "decls/keydefs.h"
#include "decls/menus.h"
#include "decls/unit.h"
#include "format/settings.h"

namespace zk::decls {

struct DeclState : codegen::ParseState {
  using ParseState::ParseState;

  UnitResults results;
  KeyState keys;
  MenuState menus;
  // The editor's settings as the configuration section leaves them.
  format::SettingsImage settings = format::DefaultSettingsImage();
  // The name of the #define being read (line 0 outside one): its value
  // belongs on the same line.
  Position defining;
  std::string definingName;

  void CompileDefine() override;
  // The hint of a #define whose value is missing, then the parsers'.
  void AddNotes(MessageRecord& m) override;
};

}  // namespace zk::decls
