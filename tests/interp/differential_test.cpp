// The differential test: random programs compiled by the real compiler and
// run in the interpreter must end as the evaluator says they are due to.
//
// ZK_DIFF_SEED sets the seed (a number, or "random"), ZK_DIFF_COUNT the
// number of programs; both are printed, so that a failure can be run again,
// also with zkdiff, which prints and reduces single programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "format/opcodes.h"
#include "generate.h"
#include "harness.h"
#include "print.h"

#ifndef ZK_DIFF_DEFAULT_COUNT
#define ZK_DIFF_DEFAULT_COUNT 3000
#endif

namespace zk::interp {
namespace {

using namespace gen;

constexpr uint64_t kDefaultSeed = 20260613;

uint64_t Seed() {
  const char* s = std::getenv("ZK_DIFF_SEED");
  if (!s || !*s) return kDefaultSeed;
  if (std::string(s) == "random")
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  return std::strtoull(s, nullptr, 0);
}

int Count(int fallback) {
  const char* s = std::getenv("ZK_DIFF_COUNT");
  return s && *s ? std::atoi(s) : fallback;
}

std::string Describe(const DiffStats& s, uint64_t seed) {
  std::string out;
  for (const std::string& e : s.errors) out += e + "\n";
  for (const DiffFailure& f : s.failures) {
    out += "program " + std::to_string(f.index) + " of seed " + std::to_string(seed) + ": " + f.report + "\n" +
           f.source;
    if (!f.reduced.empty()) out += "reduced (" + f.reducedReport + "):\n" + f.reduced;
  }
  return out;
}

TEST(differential, RandomProgramsRunAsDue) {
  DiffOptions o;
  o.zk32 = ZK32_BINARY;
  o.seed = Seed();
  o.count = Count(ZK_DIFF_DEFAULT_COUNT);
  std::printf("differential: seed %llu, %d programs (set ZK_DIFF_SEED and ZK_DIFF_COUNT to change)\n",
              static_cast<unsigned long long>(o.seed), o.count);
  DiffStats s = RunDifferential(o);
  std::printf("differential: %d generated, %d left out by the evaluator, %d checked, %d differ\n", s.generated,
              s.undefined, s.checked, s.mismatches);
  EXPECT_TRUE(s.errors.empty() && s.failures.empty()) << Describe(s, o.seed);
  EXPECT_EQ(s.checked, o.count);
}

// Every conditional jump of the code, from `from` on.
std::vector<int> ConditionalJumps(const MacImage& image, int from) {
  std::vector<int> out;
  for (int at = from; at < static_cast<int>(image.code.size());) {
    int op = image.code[static_cast<size_t>(at)];
    if (format::IsConditionalJump(op)) out.push_back(at);
    int size = InstructionSize(image.code, at);
    if (size == 0) break;
    at += size;
  }
  return out;
}

// A rewrite that gets a jump's sense wrong, written into compiled code.
void FlipJump(MacImage& image, int at) {
  uint8_t& op = image.code[static_cast<size_t>(at)];
  op = static_cast<uint8_t>(format::Negation(op));
}

TEST(differential, WrongJumpSenseIsCaught) {
  // A fixed program: each of its conditional jumps turned round changes
  // what it does.
  std::vector<Fixture> fixtures = LoadFixtures(ZK_INTERP_DIR "/programs");
  const Fixture* f = nullptr;
  for (const Fixture& x : fixtures)
    if (x.path.find("/conditions.test") != std::string::npos) f = &x;
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(RunFixture(ZK32_BINARY, *f), "");
  MacImage image;
  std::string output;
  ASSERT_TRUE(CompileSource(ZK32_BINARY, f->source, image, output)) << output;
  std::vector<int> jumps = ConditionalJumps(image, image.FindPublic("t"));
  ASSERT_GE(jumps.size(), 3u);
  for (int at : jumps) {
    MacImage wrong = image;
    FlipJump(wrong, at);
    Machine m(wrong);
    m.stepLimit = 100000;
    RunResult r = m.Call(wrong.FindPublic("t"));
    std::string got;
    for (const RecordedCall& c : m.calls()) got += c.Text() + "\n";
    std::string due;
    for (const std::string& d : f->due) due += d + "\n";
    EXPECT_TRUE(!r.ok() || got != due) << "the jump at " << at << " turned round goes unnoticed";
  }

  // Random programs: of the turned jumps that run, more than half are
  // caught; the others decide between paths that end alike (an item of
  // `in` that matches or not with the same result, a branch whose effect
  // is overwritten).
  int programs = 0, mutants = 0, caught = 0;
  for (int index = 0; programs < 20; ++index) {
    Program p = Generate(ProgramSeed(kDefaultSeed + 1, index));
    EvalResult due = Evaluate(p);
    if (!due.defined) continue;
    ++programs;
    ASSERT_TRUE(CompileSource(ZK32_BINARY, PrintProgram(p), image, output)) << output;
    ASSERT_TRUE(CheckProgram(p, due, image, "", 0).match);
    Machine run(image);
    run.Call(image.FindPublic("t"));
    int codeStart = 0;
    for (const Var& g : p.globals) codeStart += GlobalBytes(g);
    for (int at : ConditionalJumps(image, codeStart)) {
      if (!run.executed()[static_cast<size_t>(at)]) continue;
      MacImage wrong = image;
      FlipJump(wrong, at);
      ++mutants;
      if (!CheckProgram(p, due, wrong, "", 0, 1000000).match) ++caught;
    }
  }
  std::printf("differential: %d of %d jumps that run, turned round in %d programs, are caught\n", caught, mutants,
              programs);
  EXPECT_GE(mutants, 50);
  EXPECT_GE(caught * 2, mutants);
}

}  // namespace
}  // namespace zk::interp
