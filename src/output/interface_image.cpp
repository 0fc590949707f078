#include "output/interface_image.h"

#include <algorithm>

#include "base/text.h"
#include "output/state.h"
#include "platform/platform.h"

namespace zk::output {

using namespace format;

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
  h.keyAssignmentsAddress = c.results.keyAssignmentsOffset;
  h.promptKeysAddress = c.results.promptKeysOffset;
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
