// The language server's fuzz target: a stream of bytes as a client would
// send it (framed JSON-RPC messages), read by the message reader and handed
// to the request handlers, in this process, with no disk behind the server.
// The libFuzzer entry point and the test that replays fuzz/regressions/lsp
// both call it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::fuzz {

// Aborts when the server answers with something that is not JSON.
void RunLsp(const uint8_t* data, size_t size);

}  // namespace zk::fuzz
