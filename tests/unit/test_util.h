// Helpers for unit tests: a compiler context whose output is captured, and
// sources written to a temporary directory.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "context.h"
#include "driver/driver.h"
#include "frontend/lexer.h"

namespace zk::test {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zk32-unit-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string full = path_ + "/" + name;
    std::ofstream(full, std::ios::binary) << text;
    return full;
  }

 private:
  std::string path_;
};

// A started compiler context reading `text` as its main source.
struct Harness {
  TempDir dir;
  StringConsole console;
  std::unique_ptr<Context> c = std::make_unique<Context>(console);
  bool fatal = false;

  Harness() {
    c->options.quiet = true;
    driver::StartUp(*c);
  }
  void Open(const std::string& text, const std::string& name = "main.s") {
    std::string path = dir.Write(name, text);
    c->names.sourceName = path;
    Guard([&] { frontend::OpenSource(*c, false, 0, 0, 0, path); });
  }
  // Runs `f`, noting a fatal stop instead of letting it escape.
  template <typename F>
  void Guard(F f) {
    try {
      f();
    } catch (const FatalStop&) {
      fatal = true;
    }
  }
  int Next() {
    int kind = frontend::TK_EOF;
    Guard([&] { kind = frontend::NextToken(*c); });
    return kind;
  }
  const frontend::Token& tok() const { return c->lex.token; }
  std::string out() const { return console.output; }
};

}  // namespace zk::test
