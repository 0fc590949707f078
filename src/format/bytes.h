// Little-endian fields inside a block of bytes: every file the compiler
// writes holds its numbers so.
#pragma once

#include <cstdint>

namespace zk::format {

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetU16(p)) | static_cast<uint32_t>(GetU16(p + 2)) << 16);
}

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutI32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  PutU16(p, static_cast<uint16_t>(u & 0xFFFF));
  PutU16(p + 2, static_cast<uint16_t>(u >> 16));
}

}  // namespace zk::format
