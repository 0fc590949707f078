// libFuzzer target: the numeric-literal converter and its inverse. Input: a
// base byte, a width-limit byte, then the text; its first four bytes also
// give a number that must read back from each of its written forms.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::fuzz::RunNumber(data, size);
  return 0;
}
