#include "base/console.h"

#include <cstdio>

#include "platform/platform.h"

namespace zk {

void StdConsole::Write(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

void StdConsole::Flush() { std::fflush(stdout); }

namespace {

// More than any reply is used for (file names hold 254 characters).
constexpr size_t kReplyKept = 1024;

}  // namespace

// A reply is read to its line end, keeping only so much of it: input that
// never ends a line (/dev/zero) must not fill the memory. No one types a NUL
// byte: it ends the input, so that such a stream cannot keep a prompt
// reading for ever either.
bool StdConsole::ReadLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF && c != '\0') {
    any = true;
    if (c == '\n') return true;
    if (line.size() < kReplyKept) line += static_cast<char>(c);
  }
  return any;
}

bool StdConsole::IsConsole() { return platform::StdoutIsConsole(); }

bool StringConsole::ReadLine(std::string& line) {
  line.clear();
  if (read_ >= input_.size()) return false;
  size_t end = input_.find('\n', read_);
  if (end == std::string::npos) end = input_.size();
  line = input_.substr(read_, end - read_);
  read_ = end + 1;
  return true;
}

}  // namespace zk
