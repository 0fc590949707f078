// The nibble coding of help texts, data definitions and description lines:
// the fourteen most frequent characters take one nibble, any other byte
// three, and runs of equal characters a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::format {

struct PackedText {
  std::vector<uint8_t> bytes;  // empty when there are no lines
  int32_t maxLength = 0;       // longest line
};

// Lines longer than 255 characters are cut there: the coding holds the
// length in two nibbles.
PackedText PackText(const std::vector<std::string>& lines);

// Reads packed text back; false when the data ends too early. `used`
// receives the bytes taken.
bool UnpackText(const uint8_t* data, size_t size, std::vector<std::string>& lines,
                size_t& used);

}  // namespace zk::format
