/*
 * Converts an InterfaceHeader to and from its fixed 329-byte little-endian layout, using the field
 * offsets and the Put/Get helpers declared with it. EncodeInterfaceHeader starts from a zeroed
 * buffer, so every byte that no field writes stays 0. DecodeInterfaceHeader checks the length and
 * the signature before it reads anything, then reads the same fields at the same offsets; a field
 * added to one must be added to the other.
 */
#include "format/interface_header.h"

#include <algorithm>
#include <iterator>

namespace zk::format {

std::vector<uint8_t> EncodeInterfaceHeader(const InterfaceHeader& h) {
  std::vector<uint8_t> out(kInterfaceHeaderSize, 0);
  uint8_t* p = out.data();
  std::copy(std::begin(kFileSignature), std::end(kFileSignature), p);
  PutU16(p + kVersionField, h.version);
  p[kImageKindField] = h.imageKind;
  // Each entry point takes 4 bytes, so entry i sits at kEntryPointsField + 4 * i.
  for (int i = 0; i < kEntryPointCount; ++i) PutI32(p + kEntryPointsField + 4 * i, h.entryPoints[i]);
  for (int i = 0; i < kBlockCount; ++i) {
    // Each block entry holds the u16 size at its start and the i32 offset two bytes after it.
    uint8_t* entry = p + kBlockTableField + kBlockEntrySize * i;
    PutU16(entry, h.blocks[i].size);
    PutI32(entry + 2, h.blocks[i].offset);
  }
  PutI32(p + kKeyAssignmentsField, h.keyAssignmentsAddress);
  PutI32(p + kPromptKeysField, h.promptKeysAddress);
  PutI32(p + kOriginalSizeField, h.originalSize);
  PutU16(p + kConfigDateField, h.configDate);
  PutU16(p + kConfigTimeField, h.configTime);
  PutU16(p + kMacroDateField, h.macroDate);
  PutU16(p + kMacroTimeField, h.macroTime);
  PutI32(p + kInterfaceLengthField, h.interfaceLength);
  // At most 254 characters are copied, so the last byte of the 255-byte field keeps the 0 of the
  // zeroed buffer and the decoder always finds a NUL; a 300-character path keeps only its first
  // 254.
  size_t n = std::min(h.sourcePath.size(), kSourcePathSize - 1);
  std::copy(h.sourcePath.begin(), h.sourcePath.begin() + static_cast<long>(n), p + kSourcePathField);
  return out;
}

bool DecodeInterfaceHeader(const uint8_t* bytes, size_t size, InterfaceHeader& h) {
  if (size < static_cast<size_t>(kInterfaceHeaderSize)) return false;
  // On both false returns `h` is left exactly as the caller passed it.
  if (!std::equal(std::begin(kFileSignature), std::end(kFileSignature), bytes)) return false;
  h.version = GetU16(bytes + kVersionField);
  h.imageKind = bytes[kImageKindField];
  for (int i = 0; i < kEntryPointCount; ++i) h.entryPoints[i] = GetI32(bytes + kEntryPointsField + 4 * i);
  for (int i = 0; i < kBlockCount; ++i) {
    const uint8_t* entry = bytes + kBlockTableField + kBlockEntrySize * i;
    h.blocks[i].size = GetU16(entry);
    h.blocks[i].offset = GetI32(entry + 2);
  }
  h.keyAssignmentsAddress = GetI32(bytes + kKeyAssignmentsField);
  h.promptKeysAddress = GetI32(bytes + kPromptKeysField);
  h.originalSize = GetI32(bytes + kOriginalSizeField);
  h.configDate = GetU16(bytes + kConfigDateField);
  h.configTime = GetU16(bytes + kConfigTimeField);
  h.macroDate = GetU16(bytes + kMacroDateField);
  h.macroTime = GetU16(bytes + kMacroTimeField);
  h.interfaceLength = GetI32(bytes + kInterfaceLengthField);
  const char* path = reinterpret_cast<const char*>(bytes + kSourcePathField);
  // Reading stops at the first NUL, or after all 255 bytes when the field holds none.
  h.sourcePath.assign(path, std::find(path, path + kSourcePathSize, '\0'));
  return true;
}

}  // namespace zk::format
