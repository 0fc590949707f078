// The interface header and the interface image. The image is the
// 329-byte interface header and the 3668-byte settings image behind it. The
// editor's executable carries one as its configuration area; korcfg.dat is
// one; korui.dat and an interface appended to the editor begin with the
// header alone.
//
// Interface header (little-endian):
//     0   the 50-byte macro-file header (signature, version, image kind,
//         entry points, block table with zero-extended offsets, entry 3 zero)
//    50   i32  code offset of the help definition KeyAssignments, or -1
//    54   i32  offset of the key definition PromptKeys, or -1
//    58   i32  size of the editor's executable before any interface was
//              appended (0 until the first burn-in)
//    62   u16  DOS date (UTC) of the last burn-in of settings
//    64   u16  DOS time (UTC) of it
//    66   u16  DOS date (UTC) of the last burn-in of interface code
//    68   u16  DOS time (UTC) of it
//    70   i32  length of the appended interface: 329 + key area + publics + code
//    74   255 bytes: the source's path, NUL-terminated, home written as ~
// The fields from 58 to 73 are kept only in the editor's configuration
// area; every header the compiler writes holds zeros there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/codes.h"
#include "format/bytes.h"
#include "format/compiled_file.h"
#include "format/settings.h"

namespace zk::format {

constexpr int32_t kInterfaceHeaderSize = 329;
constexpr int32_t kInterfaceImageSize = kInterfaceHeaderSize + kSettingsImageSize;

constexpr size_t kKeyAssignmentsField = 50;
constexpr size_t kPromptKeysField = 54;
constexpr size_t kOriginalSizeField = 58;
constexpr size_t kConfigDateField = 62;
constexpr size_t kConfigTimeField = 64;
constexpr size_t kMacroDateField = 66;
constexpr size_t kMacroTimeField = 68;
constexpr size_t kInterfaceLengthField = 70;
constexpr size_t kSourcePathField = 74;
constexpr size_t kSourcePathSize = 255;
static_assert(kSourcePathField + kSourcePathSize == kInterfaceHeaderSize);

struct BlockEntry {
  uint16_t size = 0;
  int32_t offset = 0;
};

struct InterfaceHeader {
  uint16_t version = kInternalVersion;
  uint8_t imageKind = IMAGE_INTERFACE;
  std::array<int32_t, kEntryPointCount> entryPoints{-1, -1, -1, -1};
  std::array<BlockEntry, kBlockCount> blocks{};
  int32_t keyAssignmentsAddress = -1;
  int32_t promptKeysAddress = -1;
  int32_t originalSize = 0;
  uint16_t configDate = 0;
  uint16_t configTime = 0;
  uint16_t macroDate = 0;
  uint16_t macroTime = 0;
  int32_t interfaceLength = 0;
  std::string sourcePath;  // 254 characters at most
};

// The 329 bytes of a header, field by field.
std::vector<uint8_t> EncodeInterfaceHeader(const InterfaceHeader& h);
// Reads a header; false when `size` is below 329 bytes or the signature is
// missing. The source path is read up to its NUL.
bool DecodeInterfaceHeader(const uint8_t* bytes, size_t size, InterfaceHeader& h);

}  // namespace zk::format
