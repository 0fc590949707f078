/*
 * Case mapping, comparison, search and integer-text conversion over byte strings; each function
 * reads only its arguments and returns a new value. Bytes are cast to unsigned char before the
 * ASCII tests, so values of 128 and above stay positive and pass through unmapped. Search results
 * are 1-based with 0 for none, and the comparisons differ in sign: CompareNoCase gives second
 * minus first, the counted ones first against second.
 */
#include "base/text.h"

namespace zk::base {

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(ToUpper(static_cast<unsigned char>(ch)));
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(ToLower(static_cast<unsigned char>(ch)));
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = ToUpper(static_cast<unsigned char>(a[i]));
    int y = ToUpper(static_cast<unsigned char>(b[i]));
    // Example: "ab" against "AC" gives 'C' - 'B' = 1, so a positive result means `a` sorts first.
    if (x != y) return y - x;
  }
  // The terminator of the shorter text is the first differing pair.
  if (a.size() < b.size()) return ToUpper(static_cast<unsigned char>(b[n]));
  if (a.size() > b.size()) return -ToUpper(static_cast<unsigned char>(a[n]));
  return 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpper(static_cast<unsigned char>(a[i])) != ToUpper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {

// Bytes compare unsigned, so a byte of 200 sorts after "z"; "ab" against "abc" gives -1 by length.
int Counted(std::string_view a, std::string_view b, bool noCase) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]);
    int y = static_cast<unsigned char>(b[i]);
    if (noCase) {
      x = ToUpper(x);
      y = ToUpper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int CompareCounted(std::string_view a, std::string_view b) { return Counted(a, b, false); }

int CompareCountedNoCase(std::string_view a, std::string_view b) { return Counted(a, b, true); }

int FindByte(std::string_view text, uint8_t byte) {
  for (size_t i = 0; i < text.size(); ++i)
    if (static_cast<uint8_t>(text[i]) == byte) return static_cast<int>(i) + 1;
  return 0;
}

int FindText(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  size_t from = 0;
  while (from < text.size()) {
    int at = FindByte(text.substr(from), static_cast<uint8_t>(pattern[0]));
    if (at == 0) return 0;
    // `at` is 1-based within the text from `from`: for "ab" in "xaab", start 1 fails on "aa", the
    // next search finds start 2 and the result is 3.
    size_t start = from + static_cast<size_t>(at) - 1;
    if (text.size() - start < pattern.size()) return 0;
    if (text.compare(start, pattern.size(), pattern) == 0) return static_cast<int>(start) + 1;
    from = start + 1;
  }
  return 0;
}

int32_t StrToInt(int base, std::string_view text, int* consumed, int widthLimit) {
  int used = 0;
  size_t i = 0;
  // Blanks and digits count toward `widthLimit`; a sign, prefix or suffix is counted but never
  // stops the scan.
  auto atLimit = [&] { return widthLimit != 0 && used >= widthLimit; };
  auto done = [&](int32_t v) {
    if (consumed) *consumed = used;
    return v;
  };
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
    ++used;
    if (atLimit()) return done(0);
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    ++used;
  }
  // Needs at least two characters after the sign, else base 10 below. The suffix is the last
  // character of the whole text, counted as used but not stepped over: the digit loop stops at it,
  // since 'B' is 11 and 'H' 17.
  if (base == 0 && text.size() - i > 1) {
    char last = text.back();
    if (text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
      used += 2;
    } else if (last == 'b' || last == 'B') {
      base = 2;
      ++used;
    } else if (last == 'h' || last == 'H') {
      base = 16;
      ++used;
    }
  }
  if (base < 2 || base > 36) base = 10;
  uint32_t value = 0;
  while (i < text.size() && !atLimit()) {
    int ch = static_cast<unsigned char>(text[i]);
    int digit;
    if (IsDigit(ch))
      digit = ch - '0';
    else if (IsLetter(ch))
      digit = ToUpper(ch) - 'A' + 10;
    else
      break;
    if (digit >= base) break;
    // Wraps modulo 2^32. Traced: "  -1Fh" takes two blanks, the sign, the suffix and two digits,
    // giving -31 with consumed 6.
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    ++i;
    ++used;
  }
  if (negative) value = 0u - value;
  return done(static_cast<int32_t>(value));
}

std::string IntToStr(int32_t value, int base) {
  if (base < 2 || base > 36) base = 10;
  // Only base 10 shows a sign; other bases print the 32-bit pattern, so -1 in base 16 is
  // "ffffffff". INT32_MIN's magnitude 2147483648 fits in uint32_t.
  bool negative = value < 0 && base == 10;
  uint32_t v = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string digits;
  // A do/while, so 0 still yields "0".
  do {
    uint32_t d = v % static_cast<uint32_t>(base);
    digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    v /= static_cast<uint32_t>(base);
  } while (v != 0);
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace zk::base
