// What each fuzz target does with one input. The libFuzzer entry points and
// the unit test that replays fuzz/regressions both call these, so a saved
// crashing input is replayed exactly as the fuzzer ran it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// The layout's proof: every source among `files` (paths relative to
// `directory`; those ending in .s, .si, .ui or .inc) is laid out, and each
// of `mains` compiled with `options` from the sources as they were and as
// laid out. The layout must leave the files the compiles make (all but the
// map and the debugger information, whose line numbers move) the same
// bytes and their messages the same numbers, and a second layout must
// change nothing.
struct LayoutCheck {
  std::string problem;  // the first property broken, empty when none is
  int laidOut = 0;      // sources the layout changed
  int refused = 0;      // sources it refused (left as they were)
};
LayoutCheck CheckLayout(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::vector<std::string>& mains,
                        const std::vector<std::string>& options,
                        const std::string& directory = "/proof");

// The layout target: a compile input laid out (main source and include
// file), with the properties of CheckLayout (options as the first line
// chooses them, but -v).
void RunLayout(std::string_view data);

// The other targets: each returns normally unless the code under test
// breaks one of the properties the target checks (then it aborts).
void RunKeyText(const uint8_t* data, size_t size);
void RunNumber(const uint8_t* data, size_t size);
void RunDisassembler(const uint8_t* data, size_t size);

}  // namespace zk::fuzz
