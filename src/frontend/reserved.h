// The reserved words by key, in a table built by the compiler that builds
// zk32: a perfect hash, so that classifying an identifier costs one slot's
// comparison and no copy.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/constants.h"
#include "frontend/name_key.h"

namespace zk::frontend {

// A word as two chunks of its key: the reserved words have at most 15
// characters.
struct ReservedSlot {
  uint64_t low = 0;
  uint64_t high = 0;
  uint8_t length = 0;  // 0: empty slot
  uint8_t kind = 0;
};

constexpr int kReservedSlotBits = 9;
constexpr size_t kReservedSlots = size_t{1} << kReservedSlotBits;
constexpr size_t kReservedLengthMax = 2 * kChunk - 1;

constexpr size_t ReservedSlotOf(uint32_t hash, uint32_t multiplier) {
  return (hash * multiplier) >> (32 - kReservedSlotBits);
}

constexpr ReservedSlot ReservedEntry(const ReservedWord& w) {
  ReservedSlot e;
  std::string_view word = w.word;
  for (size_t i = 0; i < word.size(); ++i) {
    uint64_t folded = FoldChar(static_cast<unsigned char>(word[i]));
    if (i < kChunk)
      e.low |= folded << (8 * i);
    else
      e.high |= folded << (8 * (i - kChunk));
  }
  e.length = static_cast<uint8_t>(word.size());
  e.kind = static_cast<uint8_t>(w.kind);
  return e;
}

// The first multiplier that gives every reserved word a slot of its own.
constexpr uint32_t FindReservedMultiplier() {
  for (uint32_t m = 1;; m += 2) {
    std::array<bool, kReservedSlots> used{};
    bool distinct = true;
    for (const ReservedWord& w : kReservedWords) {
      size_t slot = ReservedSlotOf(KeyHashOf(w.word), m);
      if (used[slot]) {
        distinct = false;
        break;
      }
      used[slot] = true;
    }
    if (distinct) return m;
  }
}

inline constexpr uint32_t kReservedMultiplier = FindReservedMultiplier();

constexpr std::array<ReservedSlot, kReservedSlots> MakeReservedTable() {
  std::array<ReservedSlot, kReservedSlots> table{};
  for (const ReservedWord& w : kReservedWords)
    table[ReservedSlotOf(KeyHashOf(w.word), kReservedMultiplier)] = ReservedEntry(w);
  return table;
}

inline constexpr std::array<ReservedSlot, kReservedSlots> kReservedTable = MakeReservedTable();

constexpr bool ReservedWordsFit() {
  for (const ReservedWord& w : kReservedWords)
    if (std::string_view(w.word).size() > kReservedLengthMax) return false;
  return true;
}
static_assert(ReservedWordsFit());

// The token kind of the word of `length` folded characters whose first two
// chunks (zeros after the word) are `low` and `high`, or 0.
inline int FindReservedChunks(uint64_t low, uint64_t high, size_t length, uint32_t hash) {
  const ReservedSlot& e = kReservedTable[ReservedSlotOf(hash, kReservedMultiplier)];
  return e.length == length && e.low == low && e.high == high ? e.kind : 0;
}

// The token kind of the reserved word with this key, or 0.
inline int FindReservedKind(const NameKey& key) {
  const size_t n = key.folded.size();
  if (n == 0 || n > kReservedLengthMax) return 0;
  uint64_t low = LoadChunk(key.folded.data());
  uint64_t high = n > kChunk ? LoadChunk(key.folded.data() + kChunk) : 0;
  return FindReservedChunks(low, high, n, key.hash);
}

}  // namespace zk::frontend
