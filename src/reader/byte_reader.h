// Reading the little-endian fields of a file that may be damaged: every
// read stays inside the given range, and the first one that would not is
// remembered, so a listing can say where a file ends too soon instead of
// reading past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zk::reader {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t limit, size_t at = 0) : data_(data), limit_(limit), pos_(at) {}

  // Whether n more bytes lie inside the range (a failed read does not
  // change the answer).
  bool Has(size_t n) const { return pos_ + n <= limit_; }
  size_t pos() const { return pos_; }
  void Seek(size_t p) { pos_ = p; }
  bool failed() const { return failed_; }

  // Once a read has failed, every later one fails too and gives 0.
  uint32_t U8() { return Ok(1) ? data_[pos_++] : Fail(); }
  uint32_t U16() {
    if (!Ok(2)) return Fail();
    uint32_t v = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (U16() << 16);
  }
  // n bytes in place; nullptr (and the position at the end) when they are
  // not all there.
  const uint8_t* Bytes(size_t n) {
    if (!Ok(n)) {
      Fail();
      pos_ = limit_;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  std::string Text(size_t n) {
    const uint8_t* p = Bytes(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
  }
  // A text with a length byte in front.
  std::string Counted() { return Text(U8()); }

 private:
  bool Ok(size_t n) const { return !failed_ && Has(n); }
  uint32_t Fail() {
    failed_ = true;
    return 0;
  }

  const uint8_t* data_;
  size_t limit_;
  size_t pos_;
  bool failed_ = false;
};

}  // namespace zk::reader
