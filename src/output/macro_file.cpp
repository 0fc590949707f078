#include "output/macro_file.h"

#include <algorithm>
#include <vector>

#include "format/text_pack.h"
#include "output/debug_info.h"
#include "frontend/predefined.h"
#include "output/state.h"

namespace zk::output {

using namespace format;

namespace {

void PutWord(std::vector<uint8_t>& out, size_t at, int32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutDword(std::vector<uint8_t>& out, size_t at, int32_t v) {
  PutWord(out, at, v & 0xffff);
  PutWord(out, at + 2, (v >> 16) & 0xffff);
}

void AppendRecord(OutputState& c, const std::string& name, int32_t address, uint8_t kind) {
  std::vector<uint8_t>& area = c.publics.bytes;
  size_t at = area.size();
  area.resize(at + kPublicNameAt + name.size(), 0);
  PutWord(area, at, static_cast<int32_t>(kPublicNameAt - kPublicLengthWordSize + name.size()));
  PutWord(area, at + kPublicAddressAt, address & 0xffff);
  area[at + kPublicKindAt] = kind;
  area[at + kPublicNameLengthAt] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), area.begin() + static_cast<long>(at + kPublicNameAt));
  ++c.publics.count;
  if (area.size() >= kPublicsArea) base::ReportNoPos(c, msg::kTooManyPublics);
}


// Offsets in the compiled macro file are 16-bit values taken as signed.
int32_t SignExtend16(int32_t v) { return static_cast<int16_t>(v & 0xffff); }

}  // namespace

static_assert(frontend::kSpecialCount == kEntryPointCount);

int32_t EntryPoint(const OutputState& c, int which) {
  Symbol* s = c.specials[which];
  if (!s || !(s->flags & SF_DEFINED)) return -1;
  return s->address;
}

BlockSizes OutputBlockSizes(const OutputState& c) {
  return {static_cast<int32_t>(c.results.keyArea.size()), c.publics.size, c.code.length};
}

void RecordPublics(OutputState& c) {
  // Anything compiled: a key assignment, a body, or an instruction that
  // stayed in the code (what constants and initial values leave while
  // they are computed is cut away again).
  if (c.results.mainCodePresent || c.code.bodyStarted || c.body.lookBack.last >= 0)
    AppendRecord(c, "++main++", EntryPoint(c, frontend::kMain), PUBLIC_MAIN);
  // In the order of the names without regard to case.
  std::vector<const Symbol*> publics;
  for (const Symbol* s = c.sym.global.first; s; s = s->next)
    if ((s->flags & SF_PUBLIC) && s != c.specials[frontend::kMain]) publics.push_back(s);
  std::sort(publics.begin(), publics.end(),
            [](const Symbol* a, const Symbol* b) { return a->key < b->key; });
  for (const Symbol* s : publics)
    AppendRecord(c, s->name, s->address, (s->flags & SF_PROTECTED) ? PUBLIC_PROTECTED : PUBLIC_PROCEDURE);
  c.map.totals[MAP_PUBLICS] = static_cast<int32_t>(c.publics.bytes.size());
}

void FinishPublicsBlock(OutputState& c) {
  PublicsBlock& p = c.publics;
  p.size = static_cast<int32_t>(p.bytes.size());
  PutWord(p.bytes, 0, p.size);
  PutWord(p.bytes, 2, p.count);
}

std::vector<uint8_t> MacroHeader(OutputState& c, int32_t descriptionSize, int32_t firstLineSize) {
  std::vector<uint8_t> h(kMacroHeaderSize, 0);
  std::copy(std::begin(kFileSignature), std::end(kFileSignature), h.begin());
  PutWord(h, kVersionField, kInternalVersion);
  h[kImageKindField] = IMAGE_MACRO;
  for (int i = 0; i < kEntryPointCount; ++i) PutDword(h, kEntryPointsField + 4 * i, EntryPoint(c, i));
  BlockSizes s = OutputBlockSizes(c);
  int32_t sizes[3] = {s.keys, s.publics, s.code};
  int32_t offset = 0;
  for (int i = 0; i < 3; ++i) {
    PutWord(h, kBlockTableField + kBlockEntrySize * i, sizes[i]);
    PutDword(h, kBlockTableField + kBlockEntrySize * i + 2, SignExtend16(offset));
    offset += sizes[i];
  }
  // The fourth entry describes the description text instead of a block.
  PutWord(h, kBlockTableField + kBlockEntrySize * 3, descriptionSize);
  PutDword(h, kBlockTableField + kBlockEntrySize * 3 + 2, firstLineSize & 0xffff);
  return h;
}

void Deliver(OutputState& c, OutputKind kind, std::string path, std::vector<uint8_t> bytes) {
  c.outputs.push_back({kind, std::move(path), std::move(bytes)});
}

namespace {

void Append(std::vector<uint8_t>& out, const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  out.insert(out.end(), p, p + n);
}

// What an interface installs: its header, key area, publics and code.
std::vector<uint8_t> InterfacePart(const OutputState& c) {
  std::vector<uint8_t> out = EncodeInterfaceHeader(c.iface.header);
  BlockSizes s = OutputBlockSizes(c);
  Append(out, c.results.keyArea.data(), static_cast<size_t>(s.keys));
  Append(out, c.publics.bytes.data(), static_cast<size_t>(s.publics));
  Append(out, c.code.bytes.get(), static_cast<size_t>(s.code));
  return out;
}

}  // namespace

void WriteOutputs(OutputState& c) {
  if (c.diag.errorCount != 0) return;
  c.iface.header = BuildInterfaceHeader(c);
  // An interface goes into the editor or its settings files, never into a
  // compiled macro file: the parts, each when there is something to install.
  if (c.options.burnIn) {
    if (MacroSize(c) != 0) Deliver(c, OutputKind::InterfaceFile, kInterfaceFileName, InterfacePart(c));
    if (c.results.interfaceMode)
      Deliver(c, OutputKind::SettingsFile, kSettingsFileName, InterfaceImageBytes(c, IMAGE_SETTINGS));
    return;
  }
  for (int slot = 1; slot < kFileSlots; ++slot) {
    if (c.files.slots[slot].isOpen && !c.source.readers[slot].buffer.empty()) {
      base::InternalError(c, msg::kTooManyFiles);
      break;
    }
  }
  format::PackedText packed = format::PackText(c.results.descriptionLines);
  const std::string& first = c.results.firstDescription;
  int32_t firstSize = static_cast<int32_t>(first.size());
  int64_t descriptionSize = firstSize + static_cast<int64_t>(packed.bytes.size());
  // The header keeps the description's size, and the packed text its line
  // count, in 16 bits: more would make the header lie about every block.
  if (c.results.descriptionLines.size() > static_cast<size_t>(kDescriptionMax))
    base::ReportNoPos(c, msg::kTooManyDescriptionLines, {kDescriptionMax});
  if (descriptionSize > kDescriptionMax)
    base::ReportNoPos(c, msg::kDescriptionTooLong, {kDescriptionMax});
  base::NameOutputs(c);
  // A compiled interface begins with the whole interface image, which
  // records neither the description's lengths nor a publics block.
  bool image = c.results.interfaceMode;
  std::vector<uint8_t> out =
      image ? InterfaceImageBytes(c, IMAGE_SETTINGS)
            : MacroHeader(c, static_cast<int32_t>(descriptionSize), firstSize);
  Append(out, first.data(), first.size());
  Append(out, packed.bytes.data(), packed.bytes.size());
  Append(out, c.results.keyArea.data(), c.results.keyArea.size());
  if (!image) Append(out, c.publics.bytes.data(), static_cast<size_t>(c.publics.size));
  Append(out, c.code.bytes.get(), static_cast<size_t>(c.code.length));
  if (c.options.debugInfo) {
    std::vector<uint8_t> block = DebugBlock(c);
    Append(out, block.data(), block.size());
  }
  Deliver(c, OutputKind::Macro, c.names.outputName, std::move(out));
}

}  // namespace zk::output
