/*
 * Turns an interface header's own fields and a settings image into listing text. ListSettings
 * copies the image, builds the editor's default image, then walks the string settings and after
 * them the integer slots, comparing each with its default. Line lays out each result with a star
 * and the default when they differ. A string setting that holds a 32-byte set is shown as a
 * chrset() or tabset() call through SetMembers; any other string is shown as quoted text. DosStamp
 * and Hex format the header's dates and addresses.
 */
#include "reader/interface_listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "format/bytes.h"
#include "format/settings.h"
#include "reader/records.h"

namespace zk::reader {

using namespace format;

namespace {

// Shorter names are padded with blanks up to this column so the values line up; a longer name
// keeps only the single blank that follows it.
constexpr size_t kNameColumn = 24;

// An unchanged line starts with two blanks and shows no default: name "tabs" with value "8" gives
// two blanks, "tabs", 20 blanks, then " 8".
std::string Line(bool differs, const std::string& name, const std::string& value,
                 const std::string& defaultValue) {
  std::string out = differs ? "* " : "  ";
  out += name;
  if (name.size() < kNameColumn) out.append(kNameColumn - name.size(), ' ');
  out += " " + value;
  if (differs) out += "  (default " + defaultValue + ")";
  return out + "\n";
}

// A set member as chrset() reads it back.
std::string SetChar(unsigned v) {
  // The set is written inside double quotes, so backslash, dash and tilde get a backslash, and the
  // quote and bytes outside 32..126 become \xNN.
  if (v == '\\' || v == '-' || v == '~') return std::string("\\") + static_cast<char>(v);
  if (v >= 32 && v < 127 && v != '"') return std::string(1, static_cast<char>(v));
  return "\\x" + Hex(v, 2);
}

// Bit v%8 of byte v/8, low bit first: v = 10 tests bit 2 of byte 1.
bool IsMember(const uint8_t* set, unsigned v) { return (set[v / 8] >> (v % 8)) & 1; }

// A string setting's value as written in a configuration section.
std::string StringValue(const SettingsImage& image, const StringSetting& s) {
  std::string_view text = image.Text(s.index);
  // Only a set kind whose text is exactly kSetBytes long is shown as a set; any other length falls
  // back to quoted text.
  if (s.kind != SETTING_STRING && text.size() == kSetBytes) {
    bool tabs = s.kind == SETTING_TAB_SET;
    std::string members =
        SetMembers(reinterpret_cast<const uint8_t*>(text.data()), tabs);
    return std::string(tabs ? "tabset(" : "chrset(") + "\"" + members + "\")";
  }
  return Printable(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Equal as the editor reads them: capacity, length and the text up to it.
bool SameString(const SettingsImage& a, const SettingsImage& b, const StringSetting& s) {
  // The words at offsets 0 and 2 of the setting are compared raw, so a difference there counts
  // even when the texts match.
  auto word = [&](const SettingsImage& image, int at) { return GetU16(&image.bytes[s.offset + at]); };
  return word(a, 0) == word(b, 0) && word(a, 2) == word(b, 2) && a.Text(s.index) == b.Text(s.index);
}

std::string SlotValue(const SettingsImage& image, const IntSlot& s) {
  uint16_t v = image.Slot(s.slot);
  // A flag holding anything but 0 or 1 falls through and is shown as its number.
  if (s.kind == SETTING_FLAG && v <= 1) return v ? "on" : "off";
  if (s.kind == SETTING_LONG_HIGH) {
    // A long spans two slots, high word first: slots holding 0x0001 and 0x0002 read as 0x00010002.
    uint32_t whole = static_cast<uint32_t>(v) << 16 | image.Slot(s.slot + 1);
    return "0x" + Hex(whole, 8);
  }
  return std::to_string(v);
}

std::vector<std::string> SlotNames(const IntSlot& s) {
  std::vector<std::string> names;
  std::string_view all = s.names;
  while (!all.empty()) {
    // Several names can share one slot, separated by blanks, and each gets its own line; an empty
    // names text yields no names.
    size_t end = std::min(all.find(' '), all.size());
    names.emplace_back(all.substr(0, end));
    // On the last word end equals the size, so end + 1 is clamped to keep remove_prefix in range.
    all.remove_prefix(std::min(end + 1, all.size()));
  }
  return names;
}

}  // namespace

std::string SetMembers(const uint8_t* set, bool tabSet) {
  std::string out;
  for (unsigned v = 0; v < 256; ++v) {
    if (!IsMember(set, v)) continue;
    // A tab set lists every member as a decimal number; a character set folds runs of members
    // together.
    if (tabSet) {
      out += (out.empty() ? "" : " ") + std::to_string(v);
      continue;
    }
    unsigned last = v;
    while (last + 1 < 256 && IsMember(set, last + 1)) ++last;
    out += SetChar(v);
    // Two neighbours read as well without the dash.
    if (last == v + 1) out += SetChar(last);
    if (last > v + 1) out += "-" + SetChar(last);
    // Jumps to the run's last member; the loop's ++v then moves past the run.
    v = last;
  }
  return out;
}

std::string DosStamp(uint16_t date, uint16_t time) {
  if (date == 0 && time == 0) return "none";
  char buf[32];
  // Date bits 9-15 are years since 1980, 5-8 the month, 0-4 the day; time bits 11-15 are hours,
  // 5-10 minutes, 0-4 seconds halved. Date 0x5822 and time 0x1883 give 2024-01-02 03:04:06.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                (date >> 5) & 0xF, date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  return buf;
}

std::string ListInterfaceFields(const InterfaceHeader& h) {
  // Negative addresses are printed in decimal, others in hex of at least four digits.
  auto address = [](int32_t a) { return a < 0 ? std::to_string(a) : Hex(static_cast<uint32_t>(a), 4); };
  std::string out;
  out += "  key assignments  " + address(h.keyAssignmentsAddress) + "\n";
  out += "  prompt keys      " + address(h.promptKeysAddress) + "\n";
  out += "  original size    " + std::to_string(h.originalSize) + "\n";
  out += "  settings burned  " + DosStamp(h.configDate, h.configTime) + "\n";
  out += "  code burned      " + DosStamp(h.macroDate, h.macroTime) + "\n";
  out += "  interface length " + std::to_string(h.interfaceLength) + "\n";
  out += "  source           " + Printable(h.sourcePath) + "\n";
  return out;
}

std::string ListSettings(const uint8_t* bytes, bool onlyChanged) {
  SettingsImage image;
  // The caller must supply kSettingsImageSize readable bytes.
  std::copy(bytes, bytes + kSettingsImageSize, image.bytes.begin());
  const SettingsImage defaults = DefaultSettingsImage();
  std::string out;
  auto add = [&](bool differs, const std::string& name, const std::string& value,
                 const std::string& defaultValue) {
    if (differs || !onlyChanged) out += Line(differs, name, value, defaultValue);
  };
  for (const StringSetting& s : kStringSettings)
    add(!SameString(image, defaults, s), s.name, StringValue(image, s), StringValue(defaults, s));
  for (const IntSlot& s : kIntSlots) {
    // The low half of a long is listed with its high half, whose difference check and value read
    // slot + 1 directly.
    if (s.kind == SETTING_LONG_LOW) continue;
    bool differs = image.Slot(s.slot) != defaults.Slot(s.slot) ||
                   (s.kind == SETTING_LONG_HIGH &&
                    image.Slot(s.slot + 1) != defaults.Slot(s.slot + 1));
    std::string value = SlotValue(image, s);
    std::string defaultValue = SlotValue(defaults, s);
    // Unused slots carry no names; they appear as "slot n" only when changed, even without
    // onlyChanged.
    if (s.kind == SETTING_UNUSED) {
      if (differs) add(true, "slot " + std::to_string(s.slot), value, defaultValue);
      continue;
    }
    for (const std::string& name : SlotNames(s)) add(differs, name, value, defaultValue);
  }
  return out;
}

}  // namespace zk::reader
