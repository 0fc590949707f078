// Program fixtures of the interpreter's tests: a source whose procedure
// `t` is run, and the built-in calls it is due to make.
//
//   # what the program shows (comment lines)
//   === source
//   integer r
//   public proc t()
//     r = 2 + 3
//     Message(r)
//   end
//   === due
//   Message("5")
#pragma once

#include <string>
#include <vector>

#include "harness.h"

namespace zk::interp {

struct Fixture {
  std::string path;
  std::string comment;
  std::string source;
  std::vector<std::string> due;  // RecordedCall::Text() of each call, in order
};

std::vector<Fixture> LoadFixtures(const std::string& dir);

// Compiles and runs the fixture's procedure `t`. An empty result means the
// run ended normally with the due calls; otherwise it tells how it differed.
std::string RunFixture(const std::string& zk32, const Fixture& f);

}  // namespace zk::interp
