// Names of the language are equal without regard to case. A name is looked
// up by its key: the name folded to upper case (ASCII letters only) and a
// hash of the folded text. The lexer computes the key while it reads an
// identifier, so a look-up of the current token folds nothing again.
//
// The folded text of a key is followed by zero bytes up to a multiple of
// eight (a key's storage is that long), so that keys are hashed and
// compared eight bytes at a time: a chunk holds eight bytes, the first in
// its low byte, whatever the byte order of the machine.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zk::frontend {

constexpr unsigned char FoldChar(unsigned char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 32) : ch;
}

constexpr size_t kChunk = 8;

// The length of a key's storage: the name and its zero bytes.
constexpr size_t PaddedLength(size_t n) { return (n + kChunk - 1) & ~(kChunk - 1); }

constexpr uint64_t ByteSwap(uint64_t v) {
  uint64_t r = 0;
  for (size_t i = 0; i < kChunk; ++i) r = (r << 8) | ((v >> (8 * i)) & 0xff);
  return r;
}

inline uint64_t LoadChunk(const void* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, kChunk);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return v;
}

inline void StoreChunk(void* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  std::memcpy(p, &v, kChunk);
}

// The first n bytes (1 to 8) of a chunk.
constexpr uint64_t FirstBytes(size_t n) { return n >= kChunk ? ~0ull : (1ull << (8 * n)) - 1; }

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// FoldChar on each byte of a chunk: a byte from 'a' to 'z' loses 0x20.
constexpr uint64_t FoldChunk(uint64_t x) {
  uint64_t low7 = x & (0x7f * kEveryByte);
  uint64_t atLeastA = low7 + (0x80 - 'a') * kEveryByte;  // high bit: low7 >= 'a'
  uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * kEveryByte;  // high bit: low7 > 'z'
  uint64_t lower = atLeastA & ~aboveZ & ~x & (0x80 * kEveryByte);
  return x - (lower >> 2);
}

// The same for bytes that are letters, digits and underscores only: of
// those, the lower-case letters alone have both 0x40 and 0x20 set.
constexpr uint64_t FoldWordChunk(uint64_t x) {
  return x - ((x & (x << 1) & (0x40 * kEveryByte)) >> 1);
}

// The hash: the length, then each folded chunk, multiplied in; the last
// step brings the high bits down, which a table's slot is taken from.
constexpr uint64_t KeySeed(size_t length) { return 0x243f6a8885a308d3ull + length; }
constexpr uint64_t KeyMix(uint64_t hash, uint64_t chunk) {
  return (hash ^ chunk) * 0x9e3779b97f4a7c15ull;
}
constexpr uint32_t KeyFinish(uint64_t hash) {
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ull;
  return static_cast<uint32_t>(hash >> 32);
}

// The hash of `n` folded bytes at `folded`, readable up to PaddedLength(n)
// with zeros after the name.
inline uint32_t HashFolded(const char* folded, size_t n) {
  uint64_t hash = KeySeed(n);
  for (size_t k = 0; k < n; k += kChunk) hash = KeyMix(hash, LoadChunk(folded + k));
  return KeyFinish(hash);
}

// The hash of a name's key, folding as it goes (for tables made when zk32
// is built).
constexpr uint32_t KeyHashOf(std::string_view name) {
  uint64_t hash = KeySeed(name.size());
  for (size_t k = 0; k < name.size(); k += kChunk) {
    uint64_t chunk = 0;
    for (size_t i = 0; i < kChunk && k + i < name.size(); ++i)
      chunk |= static_cast<uint64_t>(FoldChar(static_cast<unsigned char>(name[k + i]))) << (8 * i);
    hash = KeyMix(hash, chunk);
  }
  return KeyFinish(hash);
}

struct NameKey {
  std::string_view folded;  // its storage goes on to PaddedLength with zeros
  uint32_t hash = 0;
};

// The key of `name`; the folded text is kept in `buffer`.
inline NameKey MakeKey(std::string_view name, std::string& buffer) {
  const size_t n = name.size();
  buffer.assign(PaddedLength(n), '\0');
  std::copy(name.begin(), name.end(), buffer.begin());
  uint64_t hash = KeySeed(n);
  for (size_t k = 0; k < n; k += kChunk) {
    uint64_t chunk = FoldChunk(LoadChunk(buffer.data() + k));
    StoreChunk(buffer.data() + k, chunk);
    hash = KeyMix(hash, chunk);
  }
  return {std::string_view(buffer.data(), n), KeyFinish(hash)};
}

}  // namespace zk::frontend
