// libFuzzer target: the language server's message reader and request
// handlers on a client's byte stream (see lsp_target.h).
#include "lsp_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::fuzz::RunLsp(data, size);
  return 0;
}
