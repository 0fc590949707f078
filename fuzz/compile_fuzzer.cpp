// libFuzzer target: the whole compile of one source plus one include file,
// in this process, from memory, with the nest mutation of nest_mutator.h.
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
  zk::fuzz::RunCompile(text);
  return 0;
}
