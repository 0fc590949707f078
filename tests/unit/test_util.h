// Helpers for unit tests: a compile's state whose output is captured, and
// sources written to a temporary directory.
#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "context.h"
#include "driver/driver.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "output/state.h"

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

// A compile's state, started, reading `text` as its main source: for the
// tests of the parts of a compile.
struct Harness {
  TempDir dir;
  StringConsole console;
  MessageLog log{console};
  std::unique_ptr<output::OutputState> c = std::make_unique<output::OutputState>(log);
  bool fatal = false;

  Harness() {
    c->options.quiet = true;
    frontend::EnterPredefinedSymbols(*c);
    frontend::EnterSpecialNames(*c);
    frontend::InitReservedWords(*c);
  }
  void Open(const std::string& text, const std::string& name = "main.s") {
    std::string path = dir.Write(name, text);
    c->names.sourceName = path;
    Guard([&] { frontend::OpenSource(*c, nullptr, path); });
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
