/*
 * Packs a list of text lines into a nibble stream and reads it back. PackText cuts each line to
 * 255 bytes and picks the fourteen most frequent bytes. It writes a two-byte little-endian line
 * count, then those fourteen bytes. Each line follows as a two-nibble length and a series of
 * tokens: a one-nibble frequent code, a three-nibble escape (14, high, low), or a run (15, count
 * minus two, character). UnpackText walks the same layout with a nibble cursor and fails at the
 * first token the data cuts short.
 */
#include "format/text_pack.h"

namespace zk::format {

namespace {

constexpr int kFrequent = 14;

class NibbleWriter {
 public:
  explicit NibbleWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Each byte is filled low nibble first: one Put appends a byte and the next ORs into its high
  // half, so an odd count leaves the last high nibble zero.
  void Put(int nibble) {
    if (low_) {
      out_.push_back(static_cast<uint8_t>(nibble & 0x0f));
    } else {
      out_.back() = static_cast<uint8_t>(out_.back() | ((nibble & 0x0f) << 4));
    }
    low_ = !low_;
  }

 private:
  std::vector<uint8_t>& out_;
  bool low_ = true;
};

}  // namespace

PackedText PackText(const std::vector<std::string>& lines) {
  PackedText result;
  if (lines.empty()) return result;
  std::vector<std::string> cut = lines;
  for (std::string& line : cut)
    if (line.size() > 255) line.resize(255);

  long counts[256] = {};
  for (const std::string& line : cut)
    for (unsigned char ch : line) ++counts[ch];
  uint8_t frequent[kFrequent];
  // Takes the fourteen largest counts by repeated maximum search, zeroing each winner; with strict
  // comparison a tie goes to the lower byte.
  for (int k = 0; k < kFrequent; ++k) {
    int best = 0;
    for (int ch = 1; ch < 256; ++ch)
      if (counts[ch] > counts[best]) best = ch;
    frequent[k] = static_cast<uint8_t>(best);
    counts[best] = 0;
  }
  int code[256] = {};
  // Codes run 1..14 so that 0 in code[] means not frequent; the nibble written is the code minus
  // one.
  for (int k = 0; k < kFrequent; ++k) code[frequent[k]] = k + 1;

  std::vector<uint8_t>& out = result.bytes;
  out.push_back(static_cast<uint8_t>(cut.size()));
  out.push_back(static_cast<uint8_t>(cut.size() >> 8));
  out.insert(out.end(), frequent, frequent + kFrequent);
  NibbleWriter w(out);
  auto single = [&](unsigned char x) {
    if (code[x]) {
      w.Put(code[x] - 1);
    } else {
      w.Put(14);
      w.Put(x >> 4);
      w.Put(x & 0x0f);
    }
  };
  for (const std::string& line : cut) {
    int len = static_cast<int>(line.size());
    if (len > result.maxLength) result.maxLength = len;
    w.Put(len >> 4);
    w.Put(len & 0x0f);
    int i = 0;
    while (i < len) {
      unsigned char x = static_cast<unsigned char>(line[i]);
      // For a byte outside the frequent set, a pair is already shorter as a run (5 nibbles against
      // 6). A frequent byte needs three copies, where the run's 3 nibbles first tie the singles.
      bool run = i + 1 < len && static_cast<unsigned char>(line[i + 1]) == x &&
                 (!code[x] || (i + 2 < len && static_cast<unsigned char>(line[i + 2]) == x));
      if (run) {
        int n = 1;
        while (i + n < len && n < 17 && static_cast<unsigned char>(line[i + n]) == x) ++n;
        w.Put(15);
        w.Put(n - 2);
        single(x);
        i += n;
      } else {
        single(x);
        ++i;
      }
    }
  }
  return result;
}

bool UnpackText(const uint8_t* data, size_t size, std::vector<std::string>& lines,
                size_t& used) {
  lines.clear();
  used = 0;
  if (size < 2 + kFrequent) return false;
  int count = data[0] | (data[1] << 8);
  const uint8_t* frequent = data + 2;
  // The cursor starts after the count and frequent-byte header, at nibble 32 (byte 16).
  size_t nibble = 2 * (2 + kFrequent);
  auto get = [&](int& v) {
    size_t byte = nibble / 2;
    if (byte >= size) return false;
    // Even positions read the low nibble, the same order NibbleWriter fills.
    v = (nibble % 2 == 0) ? (data[byte] & 0x0f) : (data[byte] >> 4);
    ++nibble;
    return true;
  };
  auto single = [&](int first, unsigned char& ch) {
    if (first < 14) {
      ch = frequent[first];
      return true;
    }
    int hi = 0, lo = 0;
    // A first nibble of 15 fails here, so a run's character can't be another run token.
    if (first != 14 || !get(hi) || !get(lo)) return false;
    ch = static_cast<unsigned char>(hi * 16 + lo);
    return true;
  };
  for (int k = 0; k < count; ++k) {
    int hi = 0, lo = 0;
    if (!get(hi) || !get(lo)) return false;
    int len = hi * 16 + lo;
    std::string line;
    while (static_cast<int>(line.size()) < len) {
      int n = 0;
      if (!get(n)) return false;
      unsigned char ch = 0;
      if (n == 15) {
        int repeat = 0, first = 0;
        if (!get(repeat) || !get(first) || !single(first, ch)) return false;
        line.append(static_cast<size_t>(repeat + 2), static_cast<char>(ch));
      } else {
        if (!single(n, ch)) return false;
        line += static_cast<char>(ch);
      }
    }
    lines.push_back(line);
  }
  // Rounds up so a final half-filled byte counts as used.
  used = (nibble + 1) / 2;
  return true;
}

}  // namespace zk::format
