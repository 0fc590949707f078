// The compiler directives as the parsers meet them: those whose operand is
// a constant expression (#if, #warning) are compiled here, #define by the
// declarations (through ParseState::CompileDefine), every other one is read
// by the frontend (frontend/directives.h).
#pragma once

namespace zk::codegen {

struct ParseState;

// At `#` (the current character directly after it); returns with the first
// token after the directive current.
void CompileDirective(ParseState& c);

}  // namespace zk::codegen
