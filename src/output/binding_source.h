// The binding source (option -a): the bytecode and the key area as C
// source for a build that compiles them in. The definitions file (.c)
// initialises the structure `bind_stuff`, the declarations file (.h)
// declares its type `BindStuff`: one byte array per stretch of code
// between public procedures and per stretch of the key area between key
// definitions, each named after what starts it. CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::output {

struct OutputState;

// Where a stretch begins and the name of its member.
struct StretchStart {
  std::string name;
  int32_t offset = 0;
};

struct BindingTexts {
  std::string definitions;   // the .c file
  std::string declarations;  // the .h file
};

// The two texts for a code block and a key area, each cut at the given
// starts (in increasing order; those outside the area are left out).
BindingTexts MakeBindingSource(const std::vector<uint8_t>& code,
                               const std::vector<StretchStart>& publics,
                               const std::vector<uint8_t>& keyArea,
                               const std::vector<StretchStart>& keydefs);

// After a compile without errors: both files.
void WriteBindingSource(OutputState& c);

}  // namespace zk::output
