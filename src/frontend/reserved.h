// The reserved words by key, in a table built by the compiler that builds
// zk32: classifying an identifier costs one probe, usually, and no copy.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "frontend/constants.h"
#include "frontend/name_key.h"

namespace zk::frontend {

struct ReservedSlot {
  uint32_t hash = 0;
  uint8_t length = 0;  // 0: empty slot
  uint8_t kind = 0;
  char folded[16] = {};  // the word, then zeros
};

constexpr size_t kReservedSlots = 256;  // a power of two, four times the words

constexpr std::array<ReservedSlot, kReservedSlots> MakeReservedTable() {
  std::array<ReservedSlot, kReservedSlots> table{};
  for (const ReservedWord& w : kReservedWords) {
    ReservedSlot e;
    uint32_t hash = kKeySeed;
    size_t n = 0;
    for (; w.word[n]; ++n) {
      e.folded[n] = static_cast<char>(FoldChar(static_cast<unsigned char>(w.word[n])));
      hash = KeyStep(hash, static_cast<unsigned char>(e.folded[n]));
    }
    e.hash = hash;
    e.length = static_cast<uint8_t>(n);
    e.kind = static_cast<uint8_t>(w.kind);
    size_t i = hash & (kReservedSlots - 1);
    while (table[i].length != 0) i = (i + 1) & (kReservedSlots - 1);
    table[i] = e;
  }
  return table;
}

inline constexpr std::array<ReservedSlot, kReservedSlots> kReservedTable = MakeReservedTable();

constexpr bool ReservedWordsFit() {
  for (const ReservedWord& w : kReservedWords)
    if (std::char_traits<char>::length(w.word) >= sizeof(ReservedSlot::folded)) return false;
  return true;
}
static_assert(ReservedWordsFit());

struct WordMask {
  unsigned char bytes[16] = {};
};

constexpr std::array<WordMask, 17> MakeWordMasks() {
  std::array<WordMask, 17> masks{};
  for (size_t n = 0; n <= 16; ++n)
    for (size_t i = 0; i < n; ++i) masks[n].bytes[i] = 0xff;
  return masks;
}

inline constexpr std::array<WordMask, 17> kWordMasks = MakeWordMasks();

// The same for a folded word of which 16 bytes can be read (the bytes after
// the word may hold anything): compared eight bytes at a time.
inline int FindReservedKindPadded(const char* folded, size_t length, uint32_t hash) {
  if (length >= sizeof(ReservedSlot::folded)) return 0;
  uint64_t low = 0;
  uint64_t high = 0;
  std::memcpy(&low, folded, 8);
  std::memcpy(&high, folded + 8, 8);
  // Keep the word's bytes (the masks are bytes in memory order, so that
  // the byte order of the machine does not matter).
  uint64_t lowMask = 0;
  uint64_t highMask = 0;
  std::memcpy(&lowMask, kWordMasks[length].bytes, 8);
  std::memcpy(&highMask, kWordMasks[length].bytes + 8, 8);
  low &= lowMask;
  high &= highMask;
  for (size_t i = hash & (kReservedSlots - 1);; i = (i + 1) & (kReservedSlots - 1)) {
    const ReservedSlot& e = kReservedTable[i];
    if (e.length == 0) return 0;
    if (e.hash == hash && e.length == length) {
      uint64_t wordLow = 0;
      uint64_t wordHigh = 0;
      std::memcpy(&wordLow, e.folded, 8);
      std::memcpy(&wordHigh, e.folded + 8, 8);
      if (wordLow == low && wordHigh == high) return e.kind;
    }
  }
}

// The token kind of the reserved word with this key, or 0.
inline int FindReservedKind(const NameKey& key) {
  if (key.folded.size() >= sizeof(ReservedSlot::folded)) return 0;
  size_t i = key.hash & (kReservedSlots - 1);
  for (;;) {
    const ReservedSlot& e = kReservedTable[i];
    if (e.length == 0) return 0;
    if (e.hash == key.hash && e.length == key.folded.size()) {
      size_t k = 0;
      while (k < e.length && e.folded[k] == key.folded[k]) ++k;
      if (k == e.length) return e.kind;
    }
    i = (i + 1) & (kReservedSlots - 1);
  }
}

}  // namespace zk::frontend
