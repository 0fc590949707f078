/*
 * Splits the incoming byte stream into message bodies and frames outgoing ones. Feed appends bytes
 * to one buffer. Next walks that buffer from start_: it skips blank lines, finds the empty line
 * that ends the header, reads Content-Length, then switches to the body state until that many
 * bytes are buffered. A malformed header is reported and skipped, so reading goes on after it.
 * Frame writes the one header that Next requires.
 */
#include "lsp/jsonrpc.h"

#include <cstdint>

namespace zk::lsp {

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Setting bit 0x20 folds ASCII upper case to lower case, so "content-length" matches
  // "Content-Length".
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsNameChar(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '_';
}

size_t FindNoCase(std::string_view s, std::string_view what) {
  for (size_t i = 0; i + what.size() <= s.size(); ++i)
    if (SameNoCase(s.substr(i, what.size()), what)) return i;
  return std::string_view::npos;
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
  // Drop what was read before growing, so a long session keeps one buffer.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

MessageReader::Status MessageReader::Next(std::string& body, std::string& problem) {
  for (;;) {
    if (inBody_) {
      // The body state lasts across calls: a body split over several Feeds waits here until
      // bodyLength_ bytes are buffered.
      if (buffer_.size() - start_ < bodyLength_) return Status::NeedMore;
      body.assign(buffer_, start_, bodyLength_);
      start_ += bodyLength_;
      inBody_ = false;
      return Status::Message;
    }
    // Blank lines between messages mean nothing.
    while (start_ < buffer_.size() && (buffer_[start_] == '\r' || buffer_[start_] == '\n')) ++start_;
    if (start_ == buffer_.size()) return Status::NeedMore;
    std::string_view rest(buffer_);
    rest.remove_prefix(start_);
    // Bytes that cannot begin a header (a body sent without one) are
    // refused at once, up to the next header, not waited on.
    if (!IsNameChar(rest.front())) {
      // Reading starts again at the next Content-Length, found without regard to case; if there is
      // none, all buffered bytes are dropped.
      size_t next = FindNoCase(rest, "Content-Length");
      start_ = next == std::string_view::npos ? buffer_.size() : start_ + next;
      problem = "a message without a header";
      return Status::Malformed;
    }
    // The header ends at an empty line (CR LF CR LF, or bare LFs).
    size_t end = std::string_view::npos;
    size_t after = 0;
    // Looks at no more than kHeaderMax + 1 bytes for an LF, an optional CR and another LF. For "A:
    // 1\r\n\r\nX", the LF at 5, the CR at 6 and the LF at 7 give end = 5 and after = 8.
    for (size_t i = 0; i < rest.size() && i <= kHeaderMax; ++i) {
      if (rest[i] != '\n') continue;
      size_t next = i + 1;
      if (next < rest.size() && rest[next] == '\r') ++next;
      if (next < rest.size() && rest[next] == '\n') {
        end = i;
        after = next + 1;
        break;
      }
    }
    if (end == std::string_view::npos) {
      // If no terminator is found, a buffer shorter than kHeaderMax may still grow; a longer one
      // is dropped whole.
      if (rest.size() <= kHeaderMax) return Status::NeedMore;
      start_ = buffer_.size();
      problem = "a message header longer than " + std::to_string(kHeaderMax) + " bytes";
      return Status::Malformed;
    }
    std::string_view header = rest.substr(0, end);
    start_ += after;
    bool haveLength = false;
    uint64_t length = 0;
    // Cleared so that text left from an earlier call cannot make this header Malformed.
    problem.clear();
    while (!header.empty()) {
      size_t nl = header.find('\n');
      std::string_view line = header.substr(0, nl);
      header = nl == std::string_view::npos ? std::string_view() : header.substr(nl + 1);
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) {
        problem = "a header line without a colon";
        // A bad line is noted and the loop reads the remaining lines, but the header is still
        // refused at the end.
        continue;
      }
      if (!SameNoCase(Trim(line.substr(0, colon)), "Content-Length")) continue;
      std::string_view value = Trim(line.substr(colon + 1));
      // Allowing at most 12 digits keeps length below 10^12, so the uint64_t cannot overflow. A
      // later Content-Length line replaces an earlier one.
      bool digits = !value.empty() && value.size() <= 12;
      length = 0;
      for (char ch : value) {
        if (ch < '0' || ch > '9') digits = false;
        if (digits) length = length * 10 + static_cast<uint64_t>(ch - '0');
      }
      if (!digits) {
        problem = "Content-Length is no number";
        continue;
      }
      haveLength = true;
    }
    // A problem found in a line takes precedence over a missing or too large length. In both cases
    // start_ already points past the header.
    if (problem.empty() && !haveLength) problem = "a message header without Content-Length";
    if (problem.empty() && length > kBodyMax) problem = "a message body too long";
    if (!problem.empty()) return Status::Malformed;
    // Looping with inBody_ set returns the body at once if it is already buffered.
    bodyLength_ = static_cast<size_t>(length);
    inBody_ = true;
  }
}

std::string Frame(std::string_view body) {
  // The length is the body's byte count, which is what Next waits for.
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}

}  // namespace zk::lsp
