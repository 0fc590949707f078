// What the compile and layout fuzzers add to libFuzzer's own mutations: a
// third of the mutations insert a construct repeated up to tens of
// thousands of times (brackets, unary operators, `abs(`, nested
// statements, `#include` chains), so that inputs reach nesting depths that
// byte-level mutation never builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk::fuzz {

// Inputs with more `#include` lines than this are not run: a guarded file
// that includes itself N times is read N times over, which takes seconds
// for a few thousand and only slows the search
// (fuzz/known/compile/slow-self-include.s).
constexpr int kIncludeSkip = 256;

// Occurrences of "include" in any letter case, as directive names are.
int CountIncludes(std::string_view text);

// libFuzzer's custom mutator.
size_t MutateWithNests(uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

}  // namespace zk::fuzz
