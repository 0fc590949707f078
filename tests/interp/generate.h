// Random test programs: procedures with parameters and locals, nested
// control flow, integer and string expressions, calls of other generated
// procedures and of a few built-in commands.
#pragma once

#include <cstdint>

#include "program.h"

namespace zk::interp::gen {

struct GenOptions {
  // Patterns that reach compiler faults already known and reported. They
  // stay off in the random run, which looks for new faults; a test turns
  // each on alone to show that the generator still finds its fault.
  bool ascOfConstant = false;      // asc() of a constant string
  bool charSelector = false;       // case/in on a constant character with string values
  bool charSelectorVar = false;    // case/in on chr() of a variable with string values
  bool unaryOnTruth = false;       // unary - or ~ on a comparison, and, or, not
  bool truthNeZero = false;        // (a and b) <> 0, (a or b) <> 0
  bool truthPassed = false;        // a truth value passed, returned or selected unnormalised
  bool varTruth = false;           // and/or, x <> 0 on var integer parameters or iif() of truth values
  bool foldedCompare = false;      // ("a" < "b") == 0, length(chr(x)) <> 0
  bool tempLeak = false;           // a string joined after another operand: x and s + t == u
};

Program Generate(uint64_t seed, const GenOptions& options = {});

// The first pattern of a known fault in `p` that `options` leaves off, in
// words, or an empty text. The reducer keeps its candidates free of them, so
// that a reduction does not drift from a new fault to a known one.
std::string KnownPattern(const Program& p, const GenOptions& options);


}  // namespace zk::interp::gen
