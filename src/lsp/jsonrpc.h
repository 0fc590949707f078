// The base protocol: each message is a header of `Name: value` lines, ended
// by an empty line, whose Content-Length gives the byte count of the body
// that follows. Part of the protocol's side of the server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zk::lsp {

class MessageReader {
 public:
  enum class Status { Message, Malformed, NeedMore };

  // Bytes as they arrive.
  void Feed(std::string_view bytes);
  // The next complete body, or what was wrong with the next header (which
  // is then skipped: reading goes on after its empty line).
  Status Next(std::string& body, std::string& problem);
  size_t Buffered() const { return buffer_.size() - start_; }

  // A header longer than this, or a body announced longer than this, is
  // refused rather than waited for.
  static constexpr size_t kHeaderMax = 64 * 1024;
  static constexpr size_t kBodyMax = 256 * 1024 * 1024;

 private:
  std::string buffer_;
  size_t start_ = 0;
  size_t bodyLength_ = 0;  // of the body being read, once its header is read
  bool inBody_ = false;
};

// One body with its header.
std::string Frame(std::string_view body);

}  // namespace zk::lsp
