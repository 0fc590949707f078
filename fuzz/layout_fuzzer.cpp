// libFuzzer target: the layout's proof on one compile input (a source and
// its include file): laid out, it compiles to the same bytes with the same
// messages, and a second layout changes nothing (RunLayout). It mutates as
// the compile target does, so deep nests test the layout's speed too.
#include <string_view>

#include "fuzz_targets.h"
#include "nest_mutator.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return zk::fuzz::MutateWithNests(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (zk::fuzz::CountIncludes(text) > zk::fuzz::kIncludeSkip) return -1;
  zk::fuzz::RunLayout(text);
  return 0;
}
