// A plain evaluator of generated programs: runs the program model directly
// with the language's meaning, to give the values that the compiled code
// must produce.
#pragma once

#include <string>
#include <vector>

#include "interp.h"
#include "program.h"

namespace zk::interp::gen {

struct EvalResult {
  // False when the run strays where the language leaves the outcome open
  // (overflow, division by zero, a substring outside its string, a loop
  // that does not end within the budget, ...): such programs are not used.
  bool defined = true;
  std::string why;
  bool halted = false;
  std::vector<RecordedCall> calls;
  std::vector<std::string> globals;  // final value of each global, as text
};

EvalResult Evaluate(const Program& p, long budget = 200000);

// The text form of a global's value that both sides compare: a number in
// decimal, a string quoted.
std::string IntText(int32_t v);

}  // namespace zk::interp::gen
