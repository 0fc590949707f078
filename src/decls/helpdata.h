// Help screens (`helpdef`) and blocks of text lines (`datadef`): lines of
// constant text stored packed in the code, a help screen behind a header
// with the window options of menus.
#pragma once

#include <cstdint>

namespace zk::codegen {
struct ParseState;
}

namespace zk::decls {

using codegen::ParseState;

void CompileHelpDef(ParseState& c);
void CompileDataDef(ParseState& c);
// The lines up to `end`, packed and appended to the code; returns the
// length of the longest line.
int32_t CollectLines(ParseState& c, int32_t& lineCount);

}  // namespace zk::decls
