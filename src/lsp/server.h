// The language server's protocol: JSON-RPC requests and notifications of
// the Language Server Protocol 3.17 in, answers and notifications out, as
// message bodies (framing is jsonrpc.h's). The JSON, the URIs and the
// UTF-16 columns stay in here (with encoding.h and jsonrpc.h); the
// workspace and the features below it see paths, bytes and byte columns.
//
// A message is handled when it arrives: an edit changes the document at
// once, a request is answered at once (compiling its unit first when an
// edit left it out of date). Idle(), called when no message is waiting,
// compiles what the edits changed and publishes the diagnostics: edits
// that arrive together, or while a compile runs, cost one compile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lsp/workspace.h"

namespace zk::lsp {

class Server {
 public:
  using Sink = std::function<void(const std::string& body)>;

  Server(const FileSystem& files, Sink send);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // One message body.
  void Receive(std::string_view body);
  // A message the reader could not take (no header, a bad Content-Length):
  // answered as unreadable.
  void Malformed(const std::string& problem);
  // Nothing is waiting: compile what changed and publish.
  void Idle();

  bool Exited() const;
  int ExitCode() const;
  // Compiles so far.
  uint64_t Compiles() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace zk::lsp
