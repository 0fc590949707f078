// Predefined names: the numeric constants written between underscores, the
// reserved words, and the colour attributes of `color(...)`.
#pragma once

#include <cstdint>
#include <string>

namespace zk::frontend {

struct FrontState;

struct ConstantEntry {
  const char* name;  // lower case, letters and digits only
  int32_t value;
};

constexpr int kConstantCount = 411;
extern const ConstantEntry kConstants[kConstantCount];

// Looks a constant up by its name; every underscore of the name is ignored.
bool FindConstant(const std::string& name, int32_t& value);

struct ReservedWord {
  const char* word;
  int kind;
};
constexpr int kReservedWordCount = 66;
// In the order they are entered into the hash table.
extern const ReservedWord kReservedWords[kReservedWordCount];

// Reads `color ( [blink] [intense] [bright] colour [on colour] )` with the
// current token at `color`; returns the attribute value.
int32_t ReadColorAttribute(FrontState& c);

}  // namespace zk::frontend
