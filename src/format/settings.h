// The editor's settings image: the block of settings that the compiler carries
// with the editor's factory defaults, that a `config` section changes, and
// that is copied whole into the editor or its settings file.
//
// Layout (all numbers little-endian):
//   0x000     u16  always 0
//   0x002     the 25 string settings, each a `StringSetting`:
//             u16 capacity, u16 current length, capacity + 1 bytes of text
//             (NUL-terminated; bytes after the NUL mean nothing)
//   0xCD2     193 u16 slots (`IntSlot`), slot k at 0xCD2 + 2 * k
//
// kStringSettings and kIntSlots (settings_table.cpp) are the one description
// of that block: the default image, the range checks of `config` and the
// names shown for a settings file are all read from them. Pure data and pure
// functions over bytes; nothing here knows about a compile run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zk::format {

// Layout of the settings image.
constexpr int32_t kSettingsImageSize = 3668;
constexpr int32_t kIntSlotBase = 0xCD2;
constexpr int kIntSlotCount = 193;
constexpr int kStringSettingCount = 25;

enum SettingKind : uint8_t {
  SETTING_UNUSED,     // a slot that no name reaches; it keeps its default
  SETTING_FLAG,       // a slot holding 0 or 1
  SETTING_INTEGER,    // a slot holding a 16-bit value
  SETTING_LONG_HIGH,  // high word of a 32-bit value whose low word is the next slot
  SETTING_LONG_LOW,   // low word of that value
  SETTING_STRING,     // text
  SETTING_CHAR_SET,   // 32-byte set; the default is written as chrset() text
  SETTING_TAB_SET,    // 32-byte set; the default is written as tabset() text
};

constexpr uint16_t kSetBytes = 32;            // a character or tab set: 256 bits
constexpr int32_t kStringSettingBase = 0x002;  // first string setting
// Bytes of a string setting beyond its capacity: capacity and length words
// and the terminating NUL.
constexpr int32_t kStringSettingOverhead = 5;

// One string setting of the image; its `index` is the operand of
// GETVARSTR/SETVARSTR and the value of cfgstr().
struct StringSetting {
  int index;
  int32_t offset;  // of the capacity word
  uint16_t capacity;
  const char* name;
  SettingKind kind;         // SETTING_STRING, SETTING_CHAR_SET or SETTING_TAB_SET
  const char* defaultText;  // for sets, the members in chrset/tabset notation
};

// The values a `config` assignment may give a slot. The editor reads min as
// signed and max as unsigned 16-bit numbers and compares the full value.
struct SettingRange {
  int16_t min;
  uint16_t max;
};

constexpr SettingRange kFlagRange{0, 1};
// The block of slots whose integers the editor range-checks.
constexpr int kFirstRangedSlot = 115;
constexpr int kLastRangedSlot = 163;

// One 16-bit slot of the image; `slot` is the operand of GETVARINT, SETVARINT
// and TOGGLEVAR and the value of cfgint().
struct IntSlot {
  int slot;
  // The names that reach the slot, separated by blanks (several names may
  // share a slot); nullptr for an unused slot.
  const char* names;
  SettingKind kind;
  uint16_t defaultValue;
  // The checked range of a ranged integer slot. Flags are always checked
  // against kFlagRange; see SlotRange.
  std::optional<SettingRange> range{};
};

extern const StringSetting kStringSettings[kStringSettingCount];
extern const IntSlot kIntSlots[kIntSlotCount];

constexpr int32_t SlotOffset(int slot) { return kIntSlotBase + 2 * slot; }
constexpr int32_t StringSettingSize(const StringSetting& s) {
  return s.capacity + kStringSettingOverhead;
}

// Lookups by name compare without regard to case. A name shared by two
// slots (a 32-bit value) finds the first one, the high word.
const StringSetting* FindStringSetting(std::string_view name);
const IntSlot* FindIntSlot(std::string_view name);
// The setting that starts at an image offset (an editor variable's `where`).
const StringSetting* StringSettingAt(int32_t offset);
const IntSlot* IntSlotAt(int32_t offset);
// Whether `name` is one of the slot's names.
bool SlotHasName(const IntSlot& s, std::string_view name);

// The range a `config` assignment to the slot must respect: kFlagRange for a
// flag, the slot's own range, or none when the slot is not checked.
std::optional<SettingRange> SlotRange(int slot);
constexpr bool InRange(SettingRange r, int64_t value) { return value >= r.min && value <= r.max; }

// The 32 bytes of a set written in chrset() notation (members and lo-hi
// ranges, no escapes) or in tabset() notation (decimal numbers separated by
// blanks). Text outside that notation is ignored.
std::array<uint8_t, kSetBytes> CharSetBytes(std::string_view members);
std::array<uint8_t, kSetBytes> TabSetBytes(std::string_view members);

struct SettingsImage {
  std::array<uint8_t, kSettingsImageSize> bytes{};

  uint16_t Slot(int slot) const;
  void SetSlot(int slot, uint16_t value);

  // The stored text of string setting `index`, its length bounded by the
  // capacity (an image read from a file may carry any length word).
  std::string_view Text(int index) const;
  // Stores text, its NUL and its length, cut to the capacity; the bytes after
  // the NUL are left as they were. Returns false when the text was cut.
  bool SetText(int index, std::string_view text);
};

// The image with every default of the tables, written field by field.
SettingsImage DefaultSettingsImage();

}  // namespace zk::format
