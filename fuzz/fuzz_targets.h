// What each fuzz target does with one input. The libFuzzer entry points and
// the unit test that replays fuzz/regressions both call these, so a saved
// crashing input is replayed exactly as the fuzzer ran it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk::fuzz {

// A compile input is a main source and, after a line holding only
// kIncludeMarker, the text of the one include file, which the main source
// reaches as kIncludeName. A first line of the form
//   // zkfuzz -m -v -i -a -c -dNAME
// chooses command-line options (only those that write beside the source).
inline constexpr std::string_view kIncludeMarker = "//zkfuzz-include";
inline constexpr std::string_view kOptionsPrefix = "// zkfuzz";
inline constexpr const char* kMainName = "main.s";
inline constexpr const char* kIncludeName = "fz.inc";

struct CompileInput {
  std::string main;
  std::string include;
  bool hasInclude = false;
  std::vector<std::string> options;  // validated, in input order
};

CompileInput SplitCompileInput(std::string_view data);

// What a compile of one input gave.
struct CompileOutcome {
  int status = 0;
  std::string output;  // the text zk32 would show
  std::vector<std::string> files;  // the names of the files it made
};

// Compiles one input in this process, from memory alone: the main source
// and the include file are all there is (an `#ifexist` finds nothing else),
// and nothing is written.
CompileOutcome RunCompile(std::string_view data);

// The other targets: each returns normally unless the code under test
// breaks one of the properties the target checks (then it aborts).
void RunKeyText(const uint8_t* data, size_t size);
void RunNumber(const uint8_t* data, size_t size);
void RunDisassembler(const uint8_t* data, size_t size);

}  // namespace zk::fuzz
