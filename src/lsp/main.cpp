// zkls: the language server of the macro language. It speaks the Language
// Server Protocol over standard input and output; an editor starts it and
// talks to it for as long as the editor runs.
//
// One thread reads the messages as they arrive; the main thread handles
// them. Whatever arrived while it was busy (a compile, most likely) it
// handles in one go, and only then compiles again: a burst of edits costs
// one compile.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/messages.h"
#include "lsp/jsonrpc.h"
#include "lsp/server.h"
#include "platform/platform.h"

namespace {

constexpr int kStdin = 0;
constexpr int kStdout = 1;

const char kUsage[] =
    "Usage: zkls [--stdio]\n"
    "\n"
    "The language server of the zk32 macro language: diagnostics as you type,\n"
    "hover, completion, signature help, definition, references, rename,\n"
    "symbols and folding for any editor with a Language Server Protocol\n"
    "client. It speaks the protocol over standard input and output; the\n"
    "editor starts it (see zkls(1), and the guide, section 4.4, for the\n"
    "configuration of each editor).\n"
    "\n"
    "  --stdio     talk over standard input and output (the only way; accepted\n"
    "              for clients that pass it)\n"
    "  --version   show the version and stop\n"
    "  --help      show this text and stop\n";

struct Item {
  enum Kind { Message, Malformed, End } kind = Message;
  std::string text;
};

class Inbox {
 public:
  void Put(Item item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }
  // Everything waiting; waits for something when `wait` is set.
  std::deque<Item> Take(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) ready_.wait(lock, [this] { return !items_.empty(); });
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Item> items_;
};

void ReadMessages(Inbox& inbox) {
  zk::lsp::MessageReader reader;
  char buffer[65536];
  for (;;) {
    int64_t n = zk::platform::ReadSome(kStdin, buffer, sizeof buffer);
    if (n <= 0) break;
    reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    std::string body;
    std::string problem;
    for (;;) {
      auto status = reader.Next(body, problem);
      if (status == zk::lsp::MessageReader::Status::NeedMore) break;
      if (status == zk::lsp::MessageReader::Status::Message)
        inbox.Put({Item::Message, std::move(body)});
      else
        inbox.Put({Item::Malformed, problem});
    }
  }
  inbox.Put({Item::End, ""});
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zkls, the language server of %s", zk::base::BannerText().c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--stdio") != 0) {
      std::fprintf(stderr, "zkls: unknown argument '%s'\n\n%s", argv[i], kUsage);
      return 2;
    }
  }
  zk::platform::IgnoreBrokenPipe();
  bool clientGone = false;
  zk::lsp::DiskFileSystem disk;
  zk::lsp::Server server(disk, [&clientGone](const std::string& body) {
    std::string frame = zk::lsp::Frame(body);
    if (zk::platform::WriteFile(kStdout, frame.data(), static_cast<int64_t>(frame.size())) !=
        static_cast<int64_t>(frame.size()))
      clientGone = true;
  });
  Inbox inbox;
  std::thread reader(ReadMessages, std::ref(inbox));
  reader.detach();
  for (;;) {
    std::deque<Item> items = inbox.Take(true);
    while (!items.empty()) {
      for (Item& item : items) {
        if (item.kind == Item::End) std::_Exit(server.ExitCode());
        if (item.kind == Item::Malformed)
          server.Malformed(item.text);
        else
          server.Receive(item.text);
        if (server.Exited()) std::_Exit(server.ExitCode());
        if (clientGone) std::_Exit(1);
      }
      // What arrived meanwhile joins this round before anything compiles.
      items = inbox.Take(false);
    }
    server.Idle();
    if (clientGone) std::_Exit(1);
  }
}
