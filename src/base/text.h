// Text helpers used across the compiler. Letter case is mapped for ASCII
// letters only; other byte values are left as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::base {

constexpr bool IsLetter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
constexpr bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
constexpr bool IsUpper(int ch) { return ch >= 'A' && ch <= 'Z'; }
constexpr bool IsLower(int ch) { return ch >= 'a' && ch <= 'z'; }
constexpr int ToUpper(int ch) { return IsLower(ch) ? ch - 32 : ch; }
constexpr int ToLower(int ch) { return IsUpper(ch) ? ch + 32 : ch; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Difference of the first differing pair after mapping to upper case
// (second minus first), or 0; only the sign matters.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Counted comparisons: over the shorter length, then the shorter is smaller.
int CompareCounted(std::string_view a, std::string_view b);
int CompareCountedNoCase(std::string_view a, std::string_view b);
// 1-based position of the first occurrence, or 0.
int FindByte(std::string_view text, uint8_t byte);
int FindText(std::string_view text, std::string_view pattern);

// Numeric literal conversion with automatic base (base 0): `0x` prefix,
// `h` and `b` suffixes; 32-bit wrap-around. `consumed` receives the number of
// characters used; a non-zero `widthLimit` stops after that many.
int32_t StrToInt(int base, std::string_view text, int* consumed = nullptr, int widthLimit = 0);
std::string IntToStr(int32_t value, int base = 10);

}  // namespace zk::base
