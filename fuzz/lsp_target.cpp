#include "lsp_target.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/jsonrpc.h"
#include "lsp/server.h"

namespace zk::fuzz {

namespace {

// Enough messages to open, edit and ask; more only make an input slow.
constexpr int kMessagesMax = 300;
// Edits are compiled after this many messages, as if the client paused.
constexpr int kBatch = 4;

}  // namespace

void RunLsp(const uint8_t* data, size_t size) {
  lsp::NoFileSystem nothing;
  lsp::Server server(nothing, [](const std::string& body) {
    if (nlohmann::json::parse(body, nullptr, false).is_discarded()) {
      std::fprintf(stderr, "zk fuzz: property broken: the server sent no JSON: %s\n", body.c_str());
      std::abort();
    }
  });
  lsp::MessageReader reader;
  // The first byte cuts the stream in two feeds, as pipes deliver it.
  size_t cut = size > 1 ? 1 + data[0] * size / 256 : size;
  int handled = 0;
  for (std::string_view part : {std::string_view(reinterpret_cast<const char*>(data), cut),
                                std::string_view(reinterpret_cast<const char*>(data) + cut, size - cut)}) {
    reader.Feed(part);
    std::string body;
    std::string problem;
    for (;;) {
      auto status = reader.Next(body, problem);
      if (status == lsp::MessageReader::Status::NeedMore) break;
      if (status == lsp::MessageReader::Status::Message)
        server.Receive(body);
      else
        server.Malformed(problem);
      if (server.Exited() || ++handled >= kMessagesMax) return;
      if (handled % kBatch == 0) server.Idle();
    }
  }
  server.Idle();
}

}  // namespace zk::fuzz
