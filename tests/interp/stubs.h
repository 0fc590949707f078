// Simple behaviour for the built-in commands that test programs need a value
// from. The interpreter and the evaluator of generated programs both use
// these, so that a difference between them always points at the compiled
// code, never at the stubs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::interp {

struct StubArg {
  bool isStr = false;
  int32_t i = 0;
  std::string s;
  int cap = 0;  // capacity of a variable string argument
};

// Runs the stub of the built-in `name` (as the command table spells it) on
// `args`; variable arguments may be changed in place. False when the command
// has no stub: such a call is only recorded and gives 0 or an empty string.
bool RunStub(const std::string& name, std::vector<StubArg>& args, int32_t& intResult,
             std::string& strResult);

// The format helpers of format lists: a number in `base` or a string, padded
// with `fill` to `width` (numbers to the right, strings to the left; a
// negative width the other way round).
std::string FormatInt(int32_t value, int width, int fill, int base);
std::string FormatStr(const std::string& text, int width, int fill);

// An integer argument as a built-in receives it through the passing code
// `passing` ("byte" keeps the low 8 bits, "word" the low 16 bits as a signed
// number, every other code the whole value).
int32_t PassInt(const std::string& passing, int32_t value);

// A string argument in the form the recordings use: in double quotes, with
// quote, backslash and unprintable bytes escaped.
std::string Quote(const std::string& text);

}  // namespace zk::interp
