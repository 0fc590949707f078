/*
 * Stands in for built-in commands. RunStub picks the stub by the command's name, reads string and
 * integer arguments by position, and either returns a result or changes variable arguments in
 * place. Every string result is then cut to 255 characters. FormatInt and FormatStr pad to a width
 * that is capped at the same limit. Clamp turns a 1-based position and count into substring bounds
 * for SubStr, DelStr and InsStr. PassInt narrows an integer by its passing code, and Quote escapes
 * text for the recordings.
 */
#include "stubs.h"

#include <algorithm>
#include <cctype>

namespace zk::interp {

namespace {

// The longest string any stub returns; padding widths are capped at it too.
constexpr size_t kMaxText = 255;

std::string Cut(std::string text, size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

// Compares byte by byte after toupper, and the first differing byte decides. When one text is a
// prefix of the other, the shorter sorts first: "ab" against "ABC" gives -1, and "aB" against "Ab"
// gives 0.
int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    int x = std::toupper(static_cast<unsigned char>(a[k]));
    int y = std::toupper(static_cast<unsigned char>(b[k]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Start (0-based) and count of the piece `count` characters long at the
// 1-based `pos`, clamped to a text of `length` characters.
void Clamp(int length, int32_t pos, int32_t count, size_t& start, size_t& n) {
  // A position below 1 counts as 1 and a negative count as 0; 64-bit arithmetic keeps from + c
  // from overflowing. For length 5, pos 4 and count 10, from is 3 and c is 2, which selects "de"
  // of "abcde". With pos 9, from is clamped to 5 and c to 0, which gives an empty piece.
  int64_t from = std::max<int64_t>(pos, 1) - 1;
  int64_t c = std::max<int64_t>(count, 0);
  if (from > length) from = length;
  if (from + c > length) c = length - from;
  start = static_cast<size_t>(from);
  n = static_cast<size_t>(c);
}

// Only the space character is trimmed, not tabs; text of spaces alone becomes empty.
std::string Trim(const std::string& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  while (left && b < e && s[b] == ' ') ++b;
  while (right && e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

// "word?" narrows like "word". For example, 0x18000 as a word keeps 0x8000, which is -32768; -1 as
// a byte gives 255.
int32_t PassInt(const std::string& passing, int32_t value) {
  if (passing == "byte") return value & 0xff;
  if (passing == "word" || passing == "word?") return static_cast<int16_t>(value & 0xffff);
  return value;
}

std::string FormatInt(int32_t value, int width, int fill, int base) {
  std::string digits;
  // Bases outside 2..16 fall back to decimal.
  if (base < 2 || base > 16) base = 10;
  if (base == 10) {
    digits = std::to_string(value);
  } else {
    // Other bases print the 32-bit pattern as unsigned, so -1 in base 16 gives FFFFFFFF; the
    // do-while makes 0 give "0".
    uint32_t u = static_cast<uint32_t>(value);
    do {
      digits.insert(digits.begin(), "0123456789ABCDEF"[u % static_cast<uint32_t>(base)]);
      u /= static_cast<uint32_t>(base);
    } while (u != 0);
  }
  char f = static_cast<char>(fill);
  int64_t w = width;
  // A positive width pads on the left and a negative one on the right, to at most kMaxText
  // characters. For example, 42 with width 5 and fill '0' gives "00042". The 64-bit w keeps -width
  // from overflowing at INT_MIN.
  if (w > static_cast<int64_t>(digits.size()))
    digits.insert(0, static_cast<size_t>(std::min<int64_t>(w, kMaxText)) - digits.size(), f);
  else if (-w > static_cast<int64_t>(digits.size()))
    digits.append(static_cast<size_t>(std::min<int64_t>(-w, kMaxText)) - digits.size(), f);
  return Cut(digits, kMaxText);
}

std::string FormatStr(const std::string& text, int width, int fill) {
  std::string out = text;
  char f = static_cast<char>(fill);
  int64_t w = width;
  // The reverse of numbers: a positive width pads on the right (text left-aligned), a negative one
  // on the left.
  if (w > static_cast<int64_t>(out.size()))
    out.append(static_cast<size_t>(std::min<int64_t>(w, kMaxText)) - out.size(), f);
  else if (-w > static_cast<int64_t>(out.size()))
    out.insert(0, static_cast<size_t>(std::min<int64_t>(-w, kMaxText)) - out.size(), f);
  return Cut(out, kMaxText);
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 32 || ch >= 127) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

bool RunStub(const std::string& name, std::vector<StubArg>& args, int32_t& intResult,
             std::string& strResult) {
  // args.at throws std::out_of_range when a stub reads more arguments than were passed.
  auto str = [&](size_t k) -> const std::string& { return args.at(k).s; };
  auto num = [&](size_t k) { return args.at(k).i; };
  // Both results are reset, so the one a stub leaves alone is 0 or empty.
  intResult = 0;
  strResult.clear();
  if (name == "Pos") {
    // Gives the 1-based index of the first occurrence of str(0) in str(1), or 0 when it is absent
    // or the needle is empty. For example, Pos("b", "abc") gives 2.
    size_t at = str(0).empty() ? std::string::npos : str(1).find(str(0));
    intResult = at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
  } else if (name == "SubStr") {
    size_t start, n;
    Clamp(static_cast<int>(str(0).size()), num(1), num(2), start, n);
    strResult = str(0).substr(start, n);
  } else if (name == "LeftStr") {
    // The count is clamped to 0..255, and substr takes the whole text when the count runs past it.
    strResult = str(0).substr(0, static_cast<size_t>(std::clamp<int32_t>(num(1), 0, 255)));
  } else if (name == "RightStr") {
    // Taking min with the size keeps the start from going below 0, so RightStr("abc", 5) gives
    // "abc".
    size_t n = std::min(str(0).size(), static_cast<size_t>(std::clamp<int32_t>(num(1), 0, 255)));
    strResult = str(0).substr(str(0).size() - n);
  } else if (name == "DelStr") {
    size_t start, n;
    Clamp(static_cast<int>(str(0).size()), num(1), num(2), start, n);
    strResult = str(0);
    strResult.erase(start, n);
  } else if (name == "InsStr") {
    size_t start, n;
    // Clamp only places the insertion point, with count 0: a position past the end appends, and
    // one below 1 prepends str(0) to str(1).
    Clamp(static_cast<int>(str(1).size()), num(2), 0, start, n);
    strResult = str(1);
    strResult.insert(start, str(0));
  } else if (name == "Trim" || name == "LTrim" || name == "RTrim") {
    // Trim strips both sides, LTrim only the left and RTrim only the right.
    strResult = Trim(str(0), name != "RTrim", name != "LTrim");
  } else if (name == "Upper+" || name == "Lower+") {
    strResult = str(0);
    for (char& ch : strResult)
      ch = static_cast<char>(name == "Upper+" ? std::toupper(static_cast<unsigned char>(ch))
                                              : std::tolower(static_cast<unsigned char>(ch)));
  } else if (name == "CmpiStr") {
    intResult = CompareNoCase(str(0), str(1));
  } else if (name == "EquiStr") {
    intResult = CompareNoCase(str(0), str(1)) == 0;
  } else if (name == "StrCount") {
    // Counts non-overlapping matches, because each search resumes after the previous match: "aa"
    // occurs twice in "aaaa". An empty needle counts 0.
    if (!str(0).empty())
      for (size_t at = str(1).find(str(0)); at != std::string::npos;
           at = str(1).find(str(0), at + str(0).size()))
        ++intResult;
  } else if (name == "Val") {
    const std::string& s = str(0);
    // An optional '-' is read, then digits up to the first non-digit, in wrapping unsigned
    // arithmetic; num(1) is added at the end. "-12x" with num(1) = 5 gives -7, and text with no
    // digits gives num(1).
    size_t k = 0;
    bool negative = k < s.size() && s[k] == '-';
    if (negative) ++k;
    uint32_t v = 0;
    for (; k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); ++k)
      v = v * 10 + static_cast<uint32_t>(s[k] - '0');
    if (negative) v = 0 - v;
    intResult = static_cast<int32_t>(v + static_cast<uint32_t>(num(1)));
  } else if (name == "isDigit+") {
    intResult = !str(0).empty() && std::isdigit(static_cast<unsigned char>(str(0)[0]));
  } else if (name == "GetStr") {
    // Fills the variable argument with num(1) & 7 'g' characters, cut to its capacity (none when
    // cap <= 0), and returns the length kept.
    args.at(0).s = Cut(std::string(static_cast<size_t>(num(1) & 7), 'g'),
                       static_cast<size_t>(std::max(args.at(0).cap, 0)));
    intResult = static_cast<int32_t>(args.at(0).s.size());
  } else if (name == "Read") {
    // Stores "rd" and the low 8 bits of num(1), cut to the capacity, and returns those 8 bits.
    args.at(0).s = Cut("rd" + std::to_string(num(1) & 255),
                       static_cast<size_t>(std::max(args.at(0).cap, 0)));
    intResult = num(1) & 255;
  } else if (name == "GetCharWidthHeight") {
    // Changes both variable arguments in place and leaves the result at 0.
    args.at(0).i ^= 5;
    args.at(1).i = ~args.at(1).i;
  } else if (name == "Left" || name == "Right" || name == "Up" || name == "Down") {
    intResult = 1;
  } else if (name == "Str") {
    // Base 0 means decimal; FormatInt also maps any other base outside 2..16 to decimal.
    strResult = FormatInt(num(0), 0, ' ', num(1) == 0 ? 10 : num(1));
  } else {
    return false;
  }
  // Applies to every string result; variable arguments are cut by their own capacity instead.
  strResult = Cut(strResult, kMaxText);
  return true;
}

}  // namespace zk::interp
