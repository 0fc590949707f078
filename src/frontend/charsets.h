// Character sets and tab sets (256-bit sets built from a string), and the
// readers of string lengths and constant strings that declarations use.
#pragma once

#include <cstdint>
#include <string>

namespace zk {
struct Context;
namespace codegen {
struct Operand;
}
}  // namespace zk

namespace zk::frontend {

// chrset(...) / tabset(...) with the current token at the word.
void CompileCharSet(Context& c, bool isTabSet, codegen::Operand& op);
// Reads one member of a character set at `cursor` (escapes included);
// -1 for a bad escape.
int ReadSetChar(const std::string& text, size_t& cursor);
// A declared string length: a constant from 0 to 255.
int32_t ReadStringLength(Context& c);
// A constant string whose literal stays in the code; returns its length.
int32_t ConstantStringLength(Context& c);
// A constant string copied out; its literal is removed from the code.
int32_t ReadConstantStringInto(Context& c, std::string& out);

}  // namespace zk::frontend
