// libFuzzer target: the key-text parser and the reverse mappings from key
// codes to names. Input: two 16-bit key codes, then the text of a key
// literal (what stands between < and >).
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::fuzz::RunKeyText(data, size);
  return 0;
}
