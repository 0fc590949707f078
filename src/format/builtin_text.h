// How people read a built-in command: its result, its arguments and what
// else is worth knowing, as the reference of the built-in commands, the
// hints of messages and the language server show them.
#pragma once

#include <string>
#include <vector>

#include "format/builtin_table.h"

namespace zk::format {

constexpr int kAnyCount = -1;

struct BuiltinDescription {
  std::string result;     // none, flag, integer, char, string, string(N), ...
  // Left to right, each as people read it: "integer", "string?" (may be
  // left empty), "[integer]" (may be left out), "setting", "format list".
  std::vector<std::string> arguments;
  std::vector<std::string> notes;
  int minArguments = 0;   // how many a call must give, and may give
  int maxArguments = 0;   // kAnyCount: a format list of any length
  // A row of a kind this description does not know: what it is. The
  // reference refuses to be written then.
  std::string surprise;
};

// `next` is the row after `e` (the form with arguments of a "+" command),
// or nullptr.
BuiltinDescription DescribeBuiltin(const BuiltinEntry& e, const BuiltinEntry* next);
// The arguments joined by ", ": "string, [integer?]"; empty for none.
std::string ArgumentList(const BuiltinDescription& d);
// "GetText(integer, integer) -> string", for a note.
std::string BuiltinSignatureText(const BuiltinEntry& e);
// The row a call with arguments compiles to: the "Name+" row after a
// command that has one, else the row itself.
const BuiltinEntry& CallForm(const BuiltinEntry& e);

}  // namespace zk::format
