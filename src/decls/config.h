// The `config` section: the editor's settings as an interface sets them,
// assigned into the settings image. The run-time access to the settings
// (Query, Set, Toggle, cfgint/cfgstr) is code: codegen/settings_access.h.
#pragma once

namespace zk::decls {

struct DeclState;

// `config` ... `endconfig`, with the current token at `config`: switches
// the unit to an interface (unless -c keeps an internal source a macro)
// and assigns the settings image.
void CompileConfig(DeclState& c);

}  // namespace zk::decls
