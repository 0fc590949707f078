// libFuzzer target: the disassembler on damaged compiled macro files. The
// seeds are real compiled files; besides libFuzzer's byte mutations, a third
// of the mutations set a header field or a length to an extreme value or
// cut the file short, the damage a loader meets in practice.
#include <cstring>
#include <random>

#include "fuzz_targets.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// The 50-byte header: mark, magic, version, kind, four entry points, and
// four {uint16 size, int32 offset} blocks.
constexpr size_t kHeaderSize = 50;
constexpr size_t kField16[] = {7, 26, 32, 38, 44, 48};
constexpr size_t kField32[] = {10, 14, 18, 22, 28, 34, 40, 46};
constexpr uint32_t kExtremes[] = {0,          1,          2,          0x7f,       0x80,
                                  0xff,       0x100,      0x7fff,     0x8000,     0xfffe,
                                  0xffff,     0x10000,    0x7fffffff, 0x80000000, 0xfffffffe,
                                  0xffffffff, kHeaderSize};

void Put(uint8_t* data, size_t size, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width && at + i < size; ++i)
    data[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  std::mt19937 rng(seed);
  if (size >= kHeaderSize && rng() % 3 == 0) {
    uint32_t value = kExtremes[rng() % (sizeof kExtremes / sizeof kExtremes[0])];
    if (rng() % 4 == 0) value = static_cast<uint32_t>(size - rng() % 8);  // near the real length
    switch (rng() % 4) {
      case 0: Put(data, size, kField16[rng() % 6], value, 2); break;
      case 1: Put(data, size, kField32[rng() % 8], value, 4); break;
      case 2: Put(data, size, rng() % size, value, 1 + static_cast<int>(rng() % 4)); break;
      default: return 1 + rng() % size;  // cut short
    }
    return size;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::fuzz::RunDisassembler(data, size);
  return 0;
}
