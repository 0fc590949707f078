#include "base/console.h"

#include <cstdio>

#include "platform/platform.h"

namespace zk {

void StdConsole::Write(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

void StdConsole::Flush() { std::fflush(stdout); }

bool StdConsole::ReadLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') return true;
    line += static_cast<char>(c);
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
