// Names of the language are equal without regard to case. A name is looked
// up by its key: the name folded to upper case (ASCII letters only) and a
// hash of the folded text. The lexer computes the key while it reads an
// identifier, so a look-up of the current token folds nothing again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::frontend {

constexpr unsigned char FoldChar(unsigned char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 32) : ch;
}

// FNV-1a over the folded bytes.
constexpr uint32_t kKeySeed = 2166136261u;
constexpr uint32_t KeyStep(uint32_t hash, unsigned char folded) {
  return (hash ^ folded) * 16777619u;
}

struct NameKey {
  std::string_view folded;
  uint32_t hash = kKeySeed;
};

// The key of `name`; the folded text is kept in `buffer`.
inline NameKey MakeKey(std::string_view name, std::string& buffer) {
  buffer.resize(name.size());
  uint32_t hash = kKeySeed;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char up = FoldChar(static_cast<unsigned char>(name[i]));
    buffer[i] = static_cast<char>(up);
    hash = KeyStep(hash, up);
  }
  return {buffer, hash};
}

}  // namespace zk::frontend
