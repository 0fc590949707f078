// Character sets and tab sets (256-bit sets built from a string), and the
// readers of string lengths and constant strings that declarations use.
#pragma once

#include <cstdint>
#include <string>

namespace zk::codegen {

struct Operand;
struct ParseState;

// chrset(...) / tabset(...) with the current token at the word.
void CompileCharSet(ParseState& c, bool isTabSet, Operand& op);
// Reads one member of a character set at `cursor` (escapes included);
// -1 for a bad escape.
int ReadSetChar(const std::string& text, size_t& cursor);
// A declared string length: a constant from 0 to 255.
int32_t ReadStringLength(ParseState& c);
// A constant string whose literal stays in the code; returns its length.
int32_t ConstantStringLength(ParseState& c);
// A constant string copied out; its literal is removed from the code.
int32_t ReadConstantStringInto(ParseState& c, std::string& out);

}  // namespace zk::codegen
