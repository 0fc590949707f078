// The names every compilation starts with: the predefined symbols that
// conditional compilation tests, and the four special routines whose
// addresses the output headers record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk {
struct Symbol;
}

namespace zk::frontend {

struct FrontState;

struct PredefinedSymbol {
  const char* name;
  int32_t type;
  int32_t value;
};
constexpr int kPredefinedCount = 14;
extern const PredefinedSymbol kPredefinedSymbols[kPredefinedCount];

// The special routines, in the order of the entry-point slots.
enum SpecialName { kMain = 0, kWhenLoaded = 1, kWhenPurged = 2, kMainMenu = 3 };
constexpr int kSpecialCount = 4;
struct SpecialNameEntry {
  const char* name;
  int32_t kind;
  int32_t type;
  int32_t destinations;  // bit 0: interface image, bit 1: compiled macro file
};
extern const SpecialNameEntry kSpecialNames[kSpecialCount];

void EnterPredefinedSymbols(FrontState& c);
void EnterSpecialNames(FrontState& c);
// A name defined from outside the sources (-dName[=Value]): an integer
// constant.
struct Define {
  std::string name;
  int32_t value = 1;
};

// Defines `Name[=Value]` from the command line as an integer constant,
// reporting what is wrong with it (a value that is no number, a name that
// is taken); returns the definition as entered.
Define DefineFromCommandLine(FrontState& c, const char* text);
// Reads `Name[=Value]` as DefineFromCommandLine does, without a message:
// false when the value is no number or the name is empty.
bool ParseDefine(std::string_view text, Define& d);
// Enters a definition made by DefineFromCommandLine, which has reported on
// it already: no message.
void EnterDefine(FrontState& c, const Define& d);

}  // namespace zk::frontend
