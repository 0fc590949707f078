// How people read a row of the built-in command table: its result, its
// arguments and the notes worth knowing. The reference document
// (docs/builtins.md, written by zkdoc) and the language server's hover,
// completion and signature help show the same words.
#pragma once

#include <string>
#include <vector>

#include "codegen/builtins.h"

namespace zk::codegen {

struct BuiltinText {
  // "none", "flag", "integer", "char", "string", "string(80)", or for the
  // setting commands "setting's type".
  std::string result;
  // Left to right, each as the reference writes it: "integer", "string?"
  // (may be left empty), "[integer]" (may be left out), "setting",
  // "format list".
  std::vector<std::string> arguments;
  std::vector<std::string> notes;
  // What the row holds that these words cannot describe (an argument kind or
  // command kind of no known meaning); empty when all of it is described.
  std::string unknown;
};

// `next` is the row after `e` (a "Name+" row holds the argument form of the
// row before it), or nullptr for the last row.
BuiltinText DescribeBuiltin(const BuiltinEntry& e, const BuiltinEntry* next);
// The arguments joined by ", ".
std::string ArgumentList(const BuiltinText& text);
// The row a call with arguments compiles to: the "Name+" row after a
// command that has one, else the row itself.
const BuiltinEntry& CallForm(const BuiltinEntry& e);

}  // namespace zk::codegen
