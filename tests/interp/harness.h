// The differential check of generated programs: compile with the real
// compiler, run the compiled code in the interpreter, run the program model
// in the evaluator, and compare the final values of the globals and the
// recorded built-in calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "evaluate.h"
#include "generate.h"
#include "interp.h"
#include "program.h"

namespace zk::interp {

// Compiles `source` with the compiler binary `zk32` in a fresh temporary
// directory. True when a compiled macro file was written; `output` gets the
// compiler's messages either way.
bool CompileSource(const std::string& zk32, const std::string& source, MacImage& image,
                   std::string& output);

struct Verdict {
  bool match = true;
  std::string report;  // the first difference, for a mismatch
};

// Runs program `p`, compiled into `image` with its names prefixed by
// `prefix` and its globals from code offset `globalBase`, and compares it
// with the evaluator's result `expected`.
Verdict CheckProgram(const gen::Program& p, const gen::EvalResult& expected, const MacImage& image,
                     const std::string& prefix, int globalBase, long stepLimit = 20000000);

// The whole check of a single program: evaluate, compile alone, run,
// compare. `defined` is false when the evaluator rejects the program and
// `compiled` false when the compiler wrote no output; both make no verdict.
struct SingleCheck {
  bool defined = false;
  bool compiled = false;
  Verdict verdict;
  std::string compilerOutput;
};
SingleCheck CheckAlone(const std::string& zk32, const gen::Program& p);

// Shrinks `p` while `fails` holds: drops statements, procedures and
// variables, and replaces expressions with simpler ones. At most
// `maxChecks` candidates are tried.
gen::Program Reduce(const gen::Program& p, const std::function<bool(const gen::Program&)>& fails,
                    int maxChecks = 4000);

// The seed of program `index` of a run with `seed`.
uint64_t ProgramSeed(uint64_t seed, int index);

struct DiffOptions {
  std::string zk32;     // the compiler binary
  uint64_t seed = 1;
  int count = 1000;     // defined programs to check
  int batch = 25;       // programs compiled in one source
  int maxFailures = 3;  // stop after this many mismatches
  bool reduce = true;
};

struct DiffFailure {
  int index = 0;  // the program's number in the run
  std::string report, source, reduced, reducedReport;
  std::string batch, prefix;  // the whole source compiled, and the program's prefix in it
};

struct DiffStats {
  int generated = 0;
  int undefined = 0;  // programs the evaluator rejected
  int checked = 0;
  int mismatches = 0;
  std::vector<DiffFailure> failures;
  std::vector<std::string> errors;  // programs the compiler rejected
};

// Generates, compiles, runs and compares `count` programs.
DiffStats RunDifferential(const DiffOptions& options);

}  // namespace zk::interp
