// Prints the libFuzzer dictionary of the language's words from the
// compiler's own tables (reserved words, built-in commands, predefined
// constants, key names), so the dictionary never drifts from the tables.
// fuzz/base.dict adds the directives and operators, which are lexer rules
// rather than tables.
#include <cstdio>
#include <set>
#include <string>

#include "format/builtin_table.h"
#include "format/keys.h"
#include "frontend/constants.h"

namespace {

void Entry(std::set<std::string>& seen, const std::string& word) {
  if (word.empty() || !seen.insert(word).second) return;
  std::string quoted;
  for (char ch : word) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
      quoted += ch;
    } else if (u < 32 || u >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      quoted += hex;
    } else {
      quoted += ch;
    }
  }
  std::printf("\"%s\"\n", quoted.c_str());
}

}  // namespace

int main() {
  std::set<std::string> seen;
  for (const auto& w : zk::frontend::kReservedWords) Entry(seen, w.word);
  for (const auto& b : zk::format::kBuiltins) Entry(seen, b.name);
  for (const auto& k : zk::frontend::kConstants) Entry(seen, std::string("_") + k.name + "_");
  for (int shift = 1; shift < 8; ++shift) Entry(seen, zk::format::ShiftStateName(shift));
  for (int number = 1; number < 256; ++number) {
    std::string name;
    if (zk::format::KeyNameOf(static_cast<uint16_t>(zk::format::KEY_VIRTUAL | number), name))
      Entry(seen, "<" + name + ">");
  }
  return 0;
}
