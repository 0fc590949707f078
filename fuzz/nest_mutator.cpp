/*
 * Supplies a custom mutator that, for one seed in three, splices a deeply repeated construct into
 * the input, plus a case-insensitive count that the fuzz entry points use to skip inputs with many
 * includes. MutateWithNests seeds one mt19937 from libFuzzer's seed, so a given seed always makes
 * the same choice. InsertNest picks a row of kConstructs, sizes the repeat with RepeatCount and
 * writes the result in place. It returns 0 when nothing fits, which sends the call on to
 * libFuzzer's own mutation.
 */
#include "nest_mutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "fuzz_targets.h"

// Provided by libFuzzer at link time.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace zk::fuzz {

// Occurrences of "include" in any letter case, as directive names are.
int CountIncludes(std::string_view text) {
  static constexpr std::string_view kWord = "include";
  int count = 0;
  for (size_t i = 0; i + kWord.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < kWord.size() && (text[i + k] | 0x20) == kWord[k]) ++k;
    if (k == kWord.size()) ++count;
  }
  return count;
}

namespace {

struct Construct {
  // Empty strings are allowed; the #include row has an empty core and close, so it repeats the
  // line alone.
  const char* open;   // repeated
  const char* core;   // once, in the middle
  const char* close;  // repeated after the core
};

const Construct kConstructs[] = {
    {"(", "1", ")"},
    {"-", "1", ""},
    {"not ", "x", ""},
    {"~", "1", ""},
    {"- not ~", "1", ""},
    {"abs(", "1", ")"},
    {"[", "1", "]"},
    {"iif(1, ", "2", ", 3)"},
    {"str(", "1", ")"},
    {"chr(", "65", ")"},
    {"(1 + ", "x", ")"},
    {"if x\n", "x = 1\n", "endif\n"},
    {"while x\n", "x = 1\n", "endwhile\n"},
    {"repeat\n", "x = 1\n", "until x\n"},
    {"loop\n", "break\n", "endloop\n"},
    {"for x = 1 to 2\n", "x = 1\n", "endfor\n"},
    {"do 2 times\n", "x = 1\n", "enddo\n"},
    {"case x\nwhen 1\n", "x = 1\n", "endcase\n"},
    {"if x\nelse\n", "x = 1\n", "endif\n"},
    {"#ifdef WIN32\n", "integer q\n", "#endif\n"},
    {"#if 1\n", "integer q\n", "#endif\n"},
    {"#include \"fz.inc\"\n", "", ""},
    {"x = ", "1", "\n"},
    {"Message(", "\"a\"", ")"},
};

// A count with a log-uniform spread: mostly small, sometimes tens of
// thousands.
size_t RepeatCount(std::mt19937& rng, size_t limit) {
  // n is 1 plus a value below 2^bits: bits 0 gives 1, bits 3 gives 1..8, and bits 16 gives
  // 1..65536.
  int bits = static_cast<int>(rng() % 17);  // up to 65,535
  size_t n = 1 + (rng() & ((1u << bits) - 1));
  return std::min(n, limit);
}

// Inserts `open` x n, `core`, `close` x n at a random place; or, as a whole
// new input, a procedure around such a nest.
size_t InsertNest(uint8_t* data, size_t size, size_t maxSize, std::mt19937& rng) {
  const Construct& k = kConstructs[rng() % (sizeof kConstructs / sizeof kConstructs[0])];
  size_t unit = std::strlen(k.open) + std::strlen(k.close);
  size_t fixed = std::strlen(k.core) + 64;
  // 64 bytes are reserved beyond the core for the procedure frame that wrapping adds.
  if (maxSize <= fixed + unit) return 0;
  std::string nest;
  bool wrap = rng() % 3 == 0;
  // A wrapped nest replaces the whole input, so the existing size does not use up room.
  size_t room = maxSize - fixed - (wrap ? 0 : size);
  if (maxSize < fixed + (wrap ? 0 : size) || room < unit) return 0;
  // The limit keeps n * unit within room; for example, with room 1000 and "(" ")" (unit 2), n is
  // capped at 500.
  size_t n = RepeatCount(rng, unit ? room / unit : 1);
  for (size_t i = 0; i < n; ++i) nest += k.open;
  nest += k.core;
  for (size_t i = 0; i < n; ++i) nest += k.close;

  std::string text;
  if (wrap) {
    text = "integer x\nproc Main()\n";
    text += nest;
    text += "\nend\n";
    // For directive rows, half the time the same nest also becomes the include file, so "#include
    // \"fz.inc\"" yields an fz.inc that includes itself n times.
    if (k.open[0] == '#' && rng() % 2) {
      text += kIncludeMarker;
      text += "\n";
      text += nest;
    }
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
    // The position ranges over 0..size, so the nest can also go after the last byte.
    size_t at = size ? rng() % (size + 1) : 0;
    text.insert(at, nest);
  }
  // This final check covers the wrapped case, whose frame text is not counted in room.
  if (text.size() > maxSize) return 0;
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace

size_t MutateWithNests(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::mt19937 rng(seed);
  if (rng() % 3 == 0) {
    size_t n = InsertNest(data, size, maxSize, rng);
    if (n) return n;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace zk::fuzz
