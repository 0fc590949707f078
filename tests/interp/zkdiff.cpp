// Runs the differential check of random programs from the command line, to
// reproduce a failure of the test or to look for new faults:
//
//   zkdiff [-seed N] [-count N] [-batch N] [-max N] [-noreduce] [-show I] [-why]
//          [-source I]
//
// -show I prints program I of the seed, its evaluation and its verdict;
// -why counts the reasons why the evaluator leaves programs out; -source I
// prints program I's source alone (the output comparison feeds on these).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "harness.h"
#include "print.h"

using namespace zk::interp;

int main(int argc, char** argv) {
  DiffOptions o;
  o.zk32 = ZK32_BINARY;
  int show = -1;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    auto next = [&] { return k + 1 < argc ? std::strtoull(argv[++k], nullptr, 0) : 0ULL; };
    if (a == "-seed") o.seed = next();
    else if (a == "-count") o.count = static_cast<int>(next());
    else if (a == "-batch") o.batch = static_cast<int>(next());
    else if (a == "-max") o.maxFailures = static_cast<int>(next());
    else if (a == "-noreduce") o.reduce = false;
    else if (a == "-show") show = static_cast<int>(next());
    else if (a == "-why") show = -2;
    else if (a == "-source") {
      std::printf("%s", zk::interp::gen::PrintProgram(
                            zk::interp::gen::Generate(ProgramSeed(o.seed, static_cast<int>(next()))))
                            .c_str());
      return 0;
    }
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (show == -2) {  // why the evaluator rejects programs
    std::map<std::string, int> why;
    for (int k = 0; k < o.count; ++k) {
      zk::interp::gen::EvalResult r = zk::interp::gen::Evaluate(zk::interp::gen::Generate(ProgramSeed(o.seed, k)));
      ++why[r.defined ? "defined" : r.why];
    }
    for (const auto& [w, n] : why) std::printf("%6d %s\n", n, w.c_str());
    return 0;
  }
  if (show >= 0) {
    zk::interp::gen::Program p = zk::interp::gen::Generate(ProgramSeed(o.seed, show));
    std::printf("%s", zk::interp::gen::PrintProgram(p).c_str());
    zk::interp::gen::EvalResult r = zk::interp::gen::Evaluate(p);
    std::printf("-- evaluation: %s %s\n", r.defined ? "defined" : "undefined", r.why.c_str());
    for (const RecordedCall& c : r.calls) std::printf("   %s\n", c.Text().c_str());
    for (const std::string& g : r.globals) std::printf("   global %s\n", g.c_str());
    SingleCheck c = CheckAlone(o.zk32, p);
    std::printf("-- compiled: %d\n%s", c.compiled, c.compilerOutput.c_str());
    if (c.compiled) std::printf("-- verdict: %s %s\n", c.verdict.match ? "match" : "MISMATCH", c.verdict.report.c_str());
    if (c.compiled && !c.verdict.match && o.reduce) {
      zk::interp::gen::Program q = Reduce(p, [&](const zk::interp::gen::Program& x) {
        SingleCheck k = CheckAlone(o.zk32, x);
        return k.defined && k.compiled && !k.verdict.match;
      });
      SingleCheck k = CheckAlone(o.zk32, q);
      std::printf("-- reduced: %s\n%s", k.verdict.report.c_str(), zk::interp::gen::PrintProgram(q).c_str());
    }
    return 0;
  }
  DiffStats s = RunDifferential(o);
  for (const std::string& e : s.errors) std::printf("COMPILE ERROR %s\n", e.c_str());
  for (const DiffFailure& f : s.failures) {
    std::printf("MISMATCH seed %llu program %d: %s\n%s", static_cast<unsigned long long>(o.seed), f.index,
                f.report.c_str(), f.source.c_str());
    if (std::getenv("ZKDIFF_BATCH")) std::printf("-- batch, prefix %s:\n%s", f.prefix.c_str(), f.batch.c_str());
    if (!f.reduced.empty()) std::printf("-- reduced: %s\n%s", f.reducedReport.c_str(), f.reduced.c_str());
  }
  std::printf("seed %llu: %d generated, %d undefined, %d checked, %d mismatches\n",
              static_cast<unsigned long long>(o.seed), s.generated, s.undefined, s.checked, s.mismatches);
  return s.mismatches || !s.errors.empty() ? 1 : 0;
}
