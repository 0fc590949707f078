// The compiled macro file: a 50-byte header, the description text, the key
// tables, the table of public procedures and the bytecode. Also the publics
// table itself, built at the end of the unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/codes.h"

namespace zk {

constexpr int32_t kMacroHeaderSize = 50;
constexpr int32_t kPublicsArea = 8000;
constexpr int32_t kPublicsHeadSize = 4;  // block size and record count

// Every compiled file, and the editor's configuration area, begins with
// these bytes: the mark FF FF and the magic text.
constexpr uint8_t kFileSignature[] = {0xFF, 0xFF, 'Q', 'u', 'o', 'r', 'x'};
constexpr size_t kSignatureSize = sizeof kFileSignature;

// The header fields both headers share, by offset.
constexpr size_t kVersionField = 7;      // u16, kInternalVersion
constexpr size_t kImageKindField = 9;    // u8, ImageKind
constexpr size_t kEntryPointsField = 10; // 4 x i32: Main, WhenLoaded, WhenPurged, MainMenu
constexpr size_t kBlockTableField = 26;  // 4 x {u16 size, i32 offset}
constexpr size_t kBlockEntrySize = 6;
constexpr int kBlockCount = 4;           // key area, publics, bytecode, description
constexpr int kEntryPointCount = 4;

// What a file with the signature holds.
enum ImageKind : uint8_t {
  IMAGE_MACRO = 0,       // a compiled macro file
  IMAGE_SETTINGS = 1,    // korcfg.dat, or the head of a compiled interface
  IMAGE_DEBUG = 4,       // the macro-debugger information's head
  IMAGE_INTERFACE = 5,   // korui.dat, an interface appended to the editor, a burned-in area
  IMAGE_INTERFACE_ALT = 254,  // a burned-in area with -~
};

// The sizes of the key area, the publics block and the bytecode, as the
// block table records them.
struct BlockSizes {
  int32_t keys;
  int32_t publics;
  int32_t code;
};
// The description's size in the header and the count of its packed lines
// are 16-bit fields.
constexpr int32_t kDescriptionMax = 0xffff;

// The publics block of the compiled macro file.
struct PublicsBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kPublicsHeadSize, 0);  // head, then records
  int32_t count = 0;
  int32_t size = kPublicsHeadSize;  // block size, written into the head
};

namespace output {

struct OutputState;

// Fills the publics area: "++main++" when the unit compiled anything, then
// every public procedure in name order.
void RecordPublics(OutputState& c);
// Writes size and count into the head of the publics block.
void FinishPublicsBlock(OutputState& c);
// After a compile without errors: the compiled macro file, or the parts of
// an interface to install.
void WriteOutputs(OutputState& c);
BlockSizes OutputBlockSizes(const OutputState& c);
// The code offset of special procedure `which` (Main, WhenLoaded,
// WhenPurged, MainMenu), or -1 when the unit does not define it.
int32_t EntryPoint(const OutputState& c, int which);
// The 50-byte header of a compiled macro file.
std::vector<uint8_t> MacroHeader(OutputState& c, int32_t descriptionSize, int32_t firstLineSize);

}  // namespace output
}  // namespace zk
