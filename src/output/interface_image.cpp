#include "output/interface_image.h"

#include <algorithm>

#include "base/text.h"
#include "output/state.h"
#include "platform/platform.h"

namespace zk::output {

namespace {

// Offsets in the block table are 16-bit values; the interface header
// widens them without a sign.
int32_t ZeroExtend16(int32_t v) { return v & 0xFFFF; }

// "...\450\name.ui" is recorded as "...\ui\name.ui": a release directory
// named by a number stands for the directory of the interface sources.
std::string UiDirectoryRule(const std::string& path) {
  size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  size_t leaf = base::FileNamePart(path);
  if (leaf <= drive + 1) return path;
  // The directory part ends in a separator; its last component lies before it.
  size_t end = leaf - 1;
  size_t start = end;
  while (start > drive && !platform::IsPathSeparator(path[start - 1])) --start;
  if (start == end || !base::IsDigit(static_cast<unsigned char>(path[start]))) return path;
  return path.substr(0, start) + "ui" + path.substr(end);
}

}  // namespace

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetU16(p)) |
                              static_cast<uint32_t>(GetU16(p + 2)) << 16);
}

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutI32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  PutU16(p, static_cast<uint16_t>(u & 0xFFFF));
  PutU16(p + 2, static_cast<uint16_t>(u >> 16));
}

std::vector<uint8_t> EncodeInterfaceHeader(const InterfaceHeader& h) {
  std::vector<uint8_t> out(kInterfaceHeaderSize, 0);
  uint8_t* p = out.data();
  std::copy(std::begin(kFileSignature), std::end(kFileSignature), p);
  PutU16(p + kVersionField, h.version);
  p[kImageKindField] = h.imageKind;
  for (int i = 0; i < kEntryPointCount; ++i) PutI32(p + kEntryPointsField + 4 * i, h.entryPoints[i]);
  for (int i = 0; i < kBlockCount; ++i) {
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
  size_t n = std::min(h.sourcePath.size(), kSourcePathSize - 1);
  std::copy(h.sourcePath.begin(), h.sourcePath.begin() + static_cast<long>(n), p + kSourcePathField);
  return out;
}

bool DecodeInterfaceHeader(const uint8_t* bytes, size_t size, InterfaceHeader& h) {
  if (size < static_cast<size_t>(kInterfaceHeaderSize)) return false;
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
  h.sourcePath.assign(path, std::find(path, path + kSourcePathSize, '\0'));
  return true;
}

std::string RecordedSourcePath(const OutputState& c) {
  std::string name = c.names.sourceName;
  std::string home = c.homeDirectory;
  // "/home/me/" and "/home/me" are the same directory, and "/home/meg"
  // is not inside it.
  while (!home.empty() && platform::IsPathSeparator(home.back())) home.pop_back();
  if (!home.empty() && name.size() >= home.size() &&
      base::EqualsNoCase(std::string_view(name).substr(0, home.size()), home) &&
      (name.size() == home.size() || platform::IsPathSeparator(name[home.size()])))
    name = "~" + name.substr(home.size());
  if (c.options.quiet && c.options.noPrompt) name = UiDirectoryRule(name);
  if (name.size() > kSourcePathSize - 1) name.resize(kSourcePathSize - 1);
  return name;
}

int32_t MacroSize(const OutputState& c) {
  BlockSizes s = OutputBlockSizes(c);
  if (s.keys == 0 && s.publics == kPublicsHeadSize && s.code == 0) return 0;
  return s.keys + s.publics + s.code;
}

InterfaceHeader BuildInterfaceHeader(const OutputState& c) {
  InterfaceHeader h;
  for (int i = 0; i < kEntryPointCount; ++i) h.entryPoints[i] = EntryPoint(c, i);
  BlockSizes s = OutputBlockSizes(c);
  const int32_t sizes[] = {s.keys, s.publics, s.code};
  int32_t offset = 0;
  for (int i = 0; i < 3; ++i) {
    h.blocks[i].size = static_cast<uint16_t>(sizes[i]);
    h.blocks[i].offset = ZeroExtend16(offset);
    offset += sizes[i];
  }
  h.keyAssignmentsAddress = c.unit.keyAssignmentsOffset;
  h.promptKeysAddress = c.unit.promptKeysOffset;
  h.sourcePath = RecordedSourcePath(c);
  return h;
}

std::vector<uint8_t> InterfaceImageBytes(const OutputState& c, uint8_t kind) {
  InterfaceHeader h = c.iface.header;
  h.imageKind = kind;
  std::vector<uint8_t> image = EncodeInterfaceHeader(h);
  image.insert(image.end(), c.settings.bytes.begin(), c.settings.bytes.end());
  return image;
}

}  // namespace zk::output
