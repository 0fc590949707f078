/*
 * Builds the factory-default settings image and answers lookups over the settings tables.
 * DefaultSettingsImage drives an ImageWriter from offset 0: first a zero word, then each string
 * setting as capacity, length and zero-padded text, then every slot's default. Set settings are
 * first turned into their 32 bytes by CharSetBytes or TabSetBytes. Name lookups scan the tables
 * without regard to case and return the first match, and offset lookups map an image offset back
 * to its row. SettingsImage's accessors ignore an out-of-range index, reading 0 or empty text.
 */
#include "format/settings.h"

#include <algorithm>

#include "base/text.h"
#include "format/bytes.h"

namespace zk::format {

namespace {

// Sets bit value % 8 of byte value / 8, so 'A' (65) sets bit 1 of byte 8; value must stay below
// 256, which both callers ensure.
void AddMember(std::array<uint8_t, kSetBytes>& set, unsigned value) {
  set[value / 8] |= static_cast<uint8_t>(1u << (value % 8));
}

// Writes the image front to back, one field after the other.
class ImageWriter {
 public:
  // Nothing checks pos_ against the image size; the layout checks in the table file keep the full
  // default write inside it.
  explicit ImageWriter(SettingsImage& image) : image_(image) {}
  void U16(uint16_t value) {
    PutU16(&image_.bytes[pos_], value);
    pos_ += 2;
  }
  // `text` followed by zeros up to `size` bytes.
  void Padded(std::string_view text, size_t size) {
    std::copy(text.begin(), text.end(), image_.bytes.begin() + pos_);
    std::fill(image_.bytes.begin() + pos_ + text.size(), image_.bytes.begin() + pos_ + size, 0);
    pos_ += size;
  }
  size_t pos() const { return pos_; }

 private:
  SettingsImage& image_;
  size_t pos_ = 0;
};

void WriteStringSetting(ImageWriter& w, const StringSetting& s) {
  std::array<uint8_t, kSetBytes> set{};
  std::string_view value = s.defaultText;
  if (s.kind != SETTING_STRING) {
    // A set is stored as its raw 32 bytes with length word 32; VarTabs "4 8 16 24 40" sets bit 4
    // of byte 0 and bit 0 of bytes 1, 2, 3 and 5.
    set = s.kind == SETTING_CHAR_SET ? CharSetBytes(s.defaultText) : TabSetBytes(s.defaultText);
    value = std::string_view(reinterpret_cast<const char*>(set.data()), set.size());
  }
  w.U16(s.capacity);
  w.U16(static_cast<uint16_t>(value.size()));
  w.Padded(value, s.capacity + 1u);
}

}  // namespace

const StringSetting* FindStringSetting(std::string_view name) {
  for (const StringSetting& s : kStringSettings)
    if (base::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

bool SlotHasName(const IntSlot& s, std::string_view name) {
  if (!s.names) return false;
  std::string_view names = s.names;
  while (!names.empty()) {
    // For the last name find gives npos, which min turns into the list's end, and the prefix
    // removal then empties the list; "HelpTextAttr" matches slot 19's third name.
    size_t end = std::min(names.find(' '), names.size());
    if (base::EqualsNoCase(names.substr(0, end), name)) return true;
    names.remove_prefix(std::min(end + 1, names.size()));
  }
  return false;
}

const IntSlot* FindIntSlot(std::string_view name) {
  for (const IntSlot& s : kIntSlots)
    if (SlotHasName(s, name)) return &s;
  return nullptr;
}

const StringSetting* StringSettingAt(int32_t offset) {
  for (const StringSetting& s : kStringSettings)
    if (s.offset == offset) return &s;
  return nullptr;
}

const IntSlot* IntSlotAt(int32_t offset) {
  // Accepts only even distances from 0xCD2 inside the image: 0xD6A gives slot 76, while an odd or
  // string offset gives nullptr.
  if (offset < kIntSlotBase || offset >= kSettingsImageSize || (offset - kIntSlotBase) % 2 != 0)
    return nullptr;
  return &kIntSlots[(offset - kIntSlotBase) / 2];
}

std::optional<SettingRange> SlotRange(int slot) {
  if (slot < 0 || slot >= kIntSlotCount) return std::nullopt;
  const IntSlot& s = kIntSlots[slot];
  // Flags get kFlagRange whatever their row holds; unused, long-word and unranged integer slots
  // return their empty range.
  if (s.kind == SETTING_FLAG) return kFlagRange;
  return s.range;
}

std::array<uint8_t, kSetBytes> CharSetBytes(std::string_view members) {
  std::array<uint8_t, kSetBytes> set{};
  for (size_t i = 0; i < members.size(); ++i) {
    auto lo = static_cast<unsigned char>(members[i]);
    auto hi = lo;
    // A '-' between two characters makes a range; first or last it is itself.
    if (i + 2 < members.size() && members[i + 1] == '-') {
      hi = static_cast<unsigned char>(members[i + 2]);
      i += 2;
    }
    // v is unsigned, so hi = 255 still ends the loop; a reversed range such as "z-a" adds nothing.
    for (unsigned v = lo; v <= hi; ++v) AddMember(set, v);
  }
  return set;
}

std::array<uint8_t, kSetBytes> TabSetBytes(std::string_view members) {
  std::array<uint8_t, kSetBytes> set{};
  size_t i = 0;
  while (i < members.size()) {
    if (members[i] < '0' || members[i] > '9') {
      ++i;
      continue;
    }
    unsigned value = 0;
    while (i < members.size() && members[i] >= '0' && members[i] <= '9') {
      // Clamping at 256 keeps long digit runs from overflowing and puts any number above 255
      // outside the accepted 1..255.
      value = std::min(value * 10 + static_cast<unsigned>(members[i] - '0'), 256u);
      ++i;
    }
    if (value >= 1 && value <= 255) AddMember(set, value);
  }
  return set;
}

uint16_t SettingsImage::Slot(int slot) const {
  if (slot < 0 || slot >= kIntSlotCount) return 0;
  return GetU16(&bytes[SlotOffset(slot)]);
}

void SettingsImage::SetSlot(int slot, uint16_t value) {
  if (slot < 0 || slot >= kIntSlotCount) return;
  PutU16(&bytes[SlotOffset(slot)], value);
}

std::string_view SettingsImage::Text(int index) const {
  if (index < 0 || index >= kStringSettingCount) return {};
  const StringSetting& s = kStringSettings[index];
  size_t length = std::min<size_t>(GetU16(&bytes[s.offset + 2]), s.capacity);
  return std::string_view(reinterpret_cast<const char*>(&bytes[s.offset + 4]), length);
}

bool SettingsImage::SetText(int index, std::string_view text) {
  if (index < 0 || index >= kStringSettingCount) return false;
  const StringSetting& s = kStringSettings[index];
  bool fits = text.size() <= s.capacity;
  if (!fits) text = text.substr(0, s.capacity);
  uint8_t* field = &bytes[s.offset];
  PutU16(field + 2, static_cast<uint16_t>(text.size()));
  std::copy(text.begin(), text.end(), field + 4);
  // With text cut to the capacity, the NUL lands at most at 4 + capacity, the field's last byte.
  field[4 + text.size()] = 0;
  return fits;
}

SettingsImage DefaultSettingsImage() {
  SettingsImage image;
  ImageWriter w(image);
  // Zero word, then strings, then slots in table order: the sequence the table's compile-time
  // offset checks describe.
  w.U16(0);
  for (const StringSetting& s : kStringSettings) WriteStringSetting(w, s);
  for (const IntSlot& s : kIntSlots) w.U16(s.defaultValue);
  return image;
}

}  // namespace zk::format
