// The compiled macro file: a 50-byte header, the description text, the key
// area (format/records.h), the publics block and the bytecode, and with -v
// the debugger information (format/debug_block.h). The header's layout is
// shared by the interface header (format/interface_header.h) and the head
// of the debugger information.
//
// Header (little-endian):
//     0   the signature: FF FF "Quorx"
//     7   u16  the compiler's internal version
//     9   u8   what the file holds (ImageKind)
//    10   4 x i32  the code offsets of Main, WhenLoaded, WhenPurged and
//              MainMenu, -1 for one the unit does not define
//    26   4 x {u16 size, i32 offset}: the key area, the publics block and
//              the bytecode, offsets counted from the key area (16-bit
//              values, sign-extended); the fourth entry holds the
//              description's size and the length of its first line
//
// The description follows the header: its first line as it is, then the
// other lines packed (format/text_pack.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zk::format {

constexpr int32_t kMacroHeaderSize = 50;

// Every compiled file, and the editor's configuration area, begins with
// these bytes: the mark FF FF and the magic text.
constexpr uint8_t kFileSignature[] = {0xFF, 0xFF, 'Q', 'u', 'o', 'r', 'x'};
constexpr size_t kSignatureSize = sizeof kFileSignature;
constexpr size_t kMarkSize = 2;  // FF FF; the magic text follows

// The header fields both headers share, by offset.
constexpr size_t kVersionField = 7;      // u16, kInternalVersion
constexpr size_t kImageKindField = 9;    // u8, ImageKind
constexpr size_t kEntryPointsField = 10; // 4 x i32: Main, WhenLoaded, WhenPurged, MainMenu
constexpr size_t kBlockTableField = 26;  // 4 x {u16 size, i32 offset}
constexpr size_t kBlockEntrySize = 6;
constexpr int kBlockCount = 4;           // key area, publics, bytecode, description
constexpr int kEntryPointCount = 4;

// The blocks of the block table, and the entry points, in their order.
enum Block { BLOCK_KEYS, BLOCK_PUBLICS, BLOCK_CODE, BLOCK_DESCRIPTION };
enum EntryPoint { ENTRY_MAIN, ENTRY_WHEN_LOADED, ENTRY_WHEN_PURGED, ENTRY_MAIN_MENU };

// What a file with the signature holds.
enum ImageKind : uint8_t {
  IMAGE_MACRO = 0,       // a compiled macro file
  IMAGE_SETTINGS = 1,    // korcfg.dat, or the head of a compiled interface
  IMAGE_DEBUG = 4,       // the macro-debugger information's head
  IMAGE_INTERFACE = 5,   // korui.dat, an interface appended to the editor, a burned-in area
  IMAGE_INTERFACE_ALT = 254,  // a burned-in area with -~
};

// The description's size in the header and the count of its packed lines
// are 16-bit fields.
constexpr int32_t kDescriptionMax = 0xffff;

// The publics block: u16 its size, u16 the count of records, then the
// records. A record is u16 its length after this word, u16 the code
// offset, u8 its kind, eight zero bytes, and the counted name.
constexpr int32_t kPublicsHeadSize = 4;  // block size and record count
constexpr size_t kPublicAddressAt = 2;
constexpr size_t kPublicKindAt = 4;
constexpr size_t kPublicNameLengthAt = 13;
constexpr size_t kPublicNameAt = 14;
// The record's length word counts what follows it.
constexpr size_t kPublicLengthWordSize = 2;
enum PublicKind : uint8_t {
  PUBLIC_PROCEDURE = 0,
  PUBLIC_MAIN = 1,  // "++main++": the unit's main code
  PUBLIC_PROTECTED = 2,
};

}  // namespace zk::format
