// Help screens (`helpdef`) and blocks of text lines (`datadef`): lines of
// constant text stored packed in the code, a help screen behind a header
// with the window options of menus.
#pragma once

#include <cstdint>

namespace zk::decls {

struct DeclState;

void CompileHelpDef(DeclState& c);
void CompileDataDef(DeclState& c);
// The lines up to `end`, packed and appended to the code; returns the
// length of the longest line.
int32_t CollectLines(DeclState& c, int32_t& lineCount);

}  // namespace zk::decls
