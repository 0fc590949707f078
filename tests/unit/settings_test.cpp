/*
 * Tests the factory settings image: 3668 bytes, little-endian, with length-prefixed string fields
 * from offset 0x002 and 16-bit integer slots from 0xCD2. Each test builds the image with
 * DefaultSettingsImage and reads its bytes directly through U16At. That fixes the layout without
 * relying on the accessors. The tests then check that Text/Slot, SetText/SetSlot and the lookups
 * by name and offset (FindStringSetting, StringSettingAt, FindIntSlot, IntSlotAt, SlotRange) agree
 * with that layout and with the editor variable table.
 */
#include "format/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "base/codes.h"
#include "format/editor_var_table.h"
#include "format/editor_vars.h"

namespace zk {
namespace {

using namespace format;

// Reads the image as the editor does, without going through the tables.
uint16_t U16At(const SettingsImage& image, int32_t offset) {
  // Low byte first, so bytes 0xCD then 0xAB read as 0xABCD; offset + 1 must lie inside the image,
  // since nothing is checked here.
  return static_cast<uint16_t>(image.bytes[offset] | image.bytes[offset + 1] << 8);
}

// The string fields of the factory image, byte for byte: capacity word,
// length word, text, NUL and zeros up to capacity + 1 bytes.
TEST(SettingsImage, DefaultStrings) {
  struct Case {
    int index;
    int32_t offset;
    uint16_t capacity;
    const char* name;
    std::string text;
  };
  // Indexes 16 and 17 are the sets checked in DefaultSets. The offsets chain, because each field
  // takes 4 + capacity + 1 bytes: HelpFile at 0x002 with capacity 65 spans 70 bytes and ends at
  // 0x048, where DosCmdLine begins; FindOptions at 0x912 with capacity 6 ends at 0x91D.
  const Case cases[] = {
      {0, 0x002, 65, "HelpFile", "korhelp"},       {1, 0x048, 255, "DosCmdLine", ""},
      {2, 0x14C, 255, "MacroCmdLine", ""},         {3, 0x250, 255, "PickFilePath", ""},
      {4, 0x354, 255, "StartupPath", ""},          {5, 0x458, 255, "LoadDir", ""},
      {6, 0x55C, 255, "PathToExe", ""},            {7, 0x660, 255, "ListHeader", ""},
      {8, 0x764, 255, "ListFooter", ""},           {9, 0x868, 80, "PromptString", ""},
      {10, 0x8BD, 80, "ListTitle", ""},            {11, 0x912, 6, "FindOptions", "I"},
      {12, 0x91D, 6, "ReplaceOptions", ""},        {13, 0x928, 255, "KORPath", ""},
      {14, 0xA2C, 65, "KbdPath", ""},
      {15, 0xA72, 128, "DefaultExt", "ui s si c cpp h java pas inc bat prg txt doc html asm"},
      {18, 0xB41, 4, "PrintHeader", ""},           {19, 0xB4A, 4, "PrintFooter", ""},
      {20, 0xB53, 32, "BackupExt", ".bak"},        {21, 0xB78, 255, "BackupPath", ""},
      {22, 0xC7C, 7, "PickFileSortOrder", "f"},    {23, 0xC88, 32, "FontName", "Courier New"},
      {24, 0xCAD, 32, "PrinterFontName", "Courier New"},
  };
  const SettingsImage image = DefaultSettingsImage();
  // The word before the first field is zero in the factory image.
  EXPECT_EQ(U16At(image, 0), 0);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(U16At(image, tc.offset), tc.capacity);
    EXPECT_EQ(U16At(image, tc.offset + 2), static_cast<uint16_t>(tc.text.size()));
    // The range starts after the two words and covers capacity + 1 bytes, so it includes the byte
    // kept for the terminating NUL.
    std::string field(image.bytes.begin() + tc.offset + 4,
                      image.bytes.begin() + tc.offset + 5 + tc.capacity);
    // For HelpFile, 65 + 1 - 7 gives 59 zeros after "korhelp"; for an empty text the whole field
    // is zero.
    EXPECT_EQ(field, tc.text + std::string(tc.capacity + 1 - tc.text.size(), '\0'));
    EXPECT_EQ(image.Text(tc.index), tc.text);
    const StringSetting* byName = FindStringSetting(tc.name);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->index, tc.index);
    // The reverse lookup by offset must return the very row that the name lookup found, not an
    // equal copy.
    EXPECT_EQ(StringSettingAt(tc.offset), byName);
  }
}

// VarTabs holds the tab stops 4, 8, 16, 24 and 40; WordSet the characters of
// words: digits, letters and the underscore.
TEST(SettingsImage, DefaultSets) {
  struct Case {
    int index;
    int32_t offset;
    const char* name;
    bool (*member)(int);
  };
  // A set uses kSetBytes as both capacity and length, then a bitmap in which value v sits in byte
  // v / 8 at bit v % 8. For example, tab stop 40 is bit 0 of byte 5.
  const Case cases[] = {
      {16, 0xAF7, "VarTabs",
       [](int v) { return v == 4 || v == 8 || v == 16 || v == 24 || v == 40; }},
      {17, 0xB1C, "WordSet", [](int v) { return std::isalnum(v) != 0 || v == '_'; }},
  };
  const SettingsImage image = DefaultSettingsImage();
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(FindStringSetting(tc.name)->index, tc.index);
    EXPECT_EQ(U16At(image, tc.offset), kSetBytes);
    EXPECT_EQ(U16At(image, tc.offset + 2), kSetBytes);
    for (int v = 0; v < 256; ++v) {
      bool isMember = (image.bytes[tc.offset + 4 + v / 8] >> (v % 8)) & 1;
      EXPECT_EQ(isMember, tc.member(v)) << v;
    }
    // The byte after the bitmap plays the part of a text field's NUL and must stay zero.
    EXPECT_EQ(image.bytes[tc.offset + 4 + kSetBytes], 0);
  }
}

TEST(SettingsImage, DefaultSlots) {
  // One expected word per slot, in slot order.
  const uint16_t expected[kIntSlotCount] = {
      /*   0 */ 7, 240, 15, 112, 176, 116, 112, 116, 112, 31,
      /*  10 */ 28, 120, 23, 240, 241, 112, 112, 31, 112, 23,
      /*  20 */ 31, 29, 26, 30, 0, 0, 0, 113, 244, 244,
      /*  30 */ 244, 242, 242, 242, 242, 242, 242, 245, 245, 245,
      /*  40 */ 242, 242, 242, 249, 246, 253, 252, 243, 243, 249,
      /*  50 */ 249, 249, 192, 245, 47, 58, 0, 254, 7, 0,
      /*  60 */ 73, 0, 18, 1, 10, 0, 1, 0, 0, 10,
      /*  70 */ 0, 0, 0, 0, 0, 0, 0, 1, 1, 0,
      /*  80 */ 1, 0, 1, 0, 0, 1, 1, 0, 1, 0,
      /*  90 */ 1, 1, 1, 1, 1, 1, 0, 1, 0, 1,
      /* 100 */ 1, 1, 1, 0, 0, 1, 1, 0, 0, 0,
      /* 110 */ 0, 0, 0, 0, 1, 0, 2, 4, 1, 0,
      /* 120 */ 1000, 0, 1, 20000, 500, 500, 0, 9, 2, 0,
      /* 130 */ 1, 0, 0, 0, 1, 0, 0, 0, 72, 0,
      /* 140 */ 1, 2, 0, 0, 6, 0, 0, 1, 2, 1,
      /* 150 */ 1, 4, 1, 0, 2, 1, 0, 32, 8, 74,
      /* 160 */ 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      /* 170 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      /* 180 */ 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
      /* 190 */ 0, 0, 44,
  };
  const SettingsImage image = DefaultSettingsImage();
  // The listed values run to slot 192, whose word at 0xCD2 + 384 is bytes 3666 and 3667, the last
  // two of the image.
  ASSERT_EQ(image.bytes.size(), 3668u);
  for (int k = 0; k < kIntSlotCount; ++k) {
    // Checks the raw word at 0xCD2 + 2k first, so a wrong offset in Slot cannot hide a wrong
    // layout.
    EXPECT_EQ(U16At(image, 0xCD2 + 2 * k), expected[k]) << "slot " << k;
    EXPECT_EQ(image.Slot(k), expected[k]) << "slot " << k;
  }
}

// Every flag is checked against 0..1, the integers of slots 115 to 163
// against their own ranges, and no other slot at all.
TEST(SettingsImage, Ranges) {
  struct Case {
    int slot;
    int32_t min;
    int32_t max;
  };
  // The integer slots that have their own bounds. Slot 146 is absent, so it must end up in the
  // no-range loop below.
  const Case ranged[] = {
      {116, 0, 3},   {117, 1, 12},   {118, 0, 2},     {119, 0, 3},      {120, 0, 1000},
      {121, 0, 32000}, {122, 1, 7},  {123, 0, 65535}, {124, 0, 5000},   {125, 0, 10000},
      {126, 0, 255}, {127, 1, 36},   {128, 0, 2},     {129, 0, 255},    {130, 1, 65535},
      {131, 0, 65535}, {132, 0, 65535}, {133, 0, 255}, {134, 1, 256},   {135, 0, 255},
      {136, 0, 255}, {137, 0, 255},  {138, 0, 32000}, {139, 0, 2},      {140, 0, 3},
      {141, 1, 4},   {142, 0, 1},    {143, 0, 2},     {144, 0, 18},     {145, 0, 3},
      {147, 0, 2},   {148, 1, 8},    {151, 0, 9},     {154, 0, 9},      {157, 0, 255},
      {158, 1, 255}, {159, 0, 246},  {160, 1, 8},     {161, 0, 2},      {162, 0, 80},
  };
  // The flags: slots 76 to 114 in a row, plus single slots scattered among and after the integers.
  std::set<int> flags;
  for (int k = 76; k <= 114; ++k) flags.insert(k);
  for (int k : {149, 150, 152, 153, 155, 156, 163, 179, 182}) flags.insert(k);

  std::set<int> checked;
  for (const Case& tc : ranged) {
    std::optional<SettingRange> r = SlotRange(tc.slot);
    ASSERT_TRUE(r) << "slot " << tc.slot;
    EXPECT_EQ(r->min, tc.min) << "slot " << tc.slot;
    EXPECT_EQ(r->max, tc.max) << "slot " << tc.slot;
    checked.insert(tc.slot);
  }
  for (int k : flags) {
    std::optional<SettingRange> r = SlotRange(k);
    ASSERT_TRUE(r) << "slot " << k;
    EXPECT_EQ(r->min, 0);
    EXPECT_EQ(r->max, 1);
    // A flag must be typed as SETTING_FLAG as well as ranged 0..1, so the range alone does not
    // make a slot a flag.
    EXPECT_EQ(kIntSlots[k].kind, SETTING_FLAG) << "slot " << k;
    checked.insert(k);
  }
  // Every slot not listed above, such as slot 0 or slot 146, must have no range at all.
  for (int k = 0; k < kIntSlotCount; ++k) {
    if (!checked.count(k)) {
      EXPECT_FALSE(SlotRange(k)) << "slot " << k;
    }
  }
  // Indexes outside the table give nullopt rather than reading past kIntSlots.
  EXPECT_FALSE(SlotRange(-1));
  EXPECT_FALSE(SlotRange(kIntSlotCount));
}

// min is signed, max unsigned, and the whole value is compared: nothing
// wraps into the range through its low 16 bits.
TEST(SettingsImage, RangeCheck) {
  struct Case {
    const char* name;
    int64_t value;
    bool inRange;
  };
  // TabWidth is ranged 1..255. 0x10008 fails although its low 16 bits are 8, which would pass.
  // PrintCopies reaches 65535 but -1 fails, even though its low 16 bits are 65535. QuittingFile,
  // like the flag Insert, rejects 2.
  const Case cases[] = {
      {"TabWidth", 0, false},        {"TabWidth", 1, true},        {"TabWidth", 255, true},
      {"TabWidth", 256, false},      {"TabWidth", 0x10008, false}, {"PrintCopies", 65535, true},
      {"PrintCopies", 65536, false}, {"PrintCopies", -1, false},   {"Insert", 1, true},
      {"Insert", 2, false},          {"Insert", -1, false},        {"QuittingFile", 2, false},
  };
  for (const Case& tc : cases) {
    const IntSlot* s = FindIntSlot(tc.name);
    ASSERT_NE(s, nullptr) << tc.name;
    std::optional<SettingRange> r = SlotRange(s->slot);
    ASSERT_TRUE(r) << tc.name;
    // Each value is passed as int64_t, so InRange sees it before any narrowing to a slot word.
    EXPECT_EQ(InRange(*r, tc.value), tc.inRange) << tc.name << " = " << tc.value;
  }
}

// Every editor variable that has storage in the image names a row at its
// offset with a matching type, and every named row is such a variable.
TEST(SettingsImage, AgreesWithEditorVariables) {
  // Variables read or written through commands are left out even if they carry a storage offset,
  // because the image does not hold them.
  auto byCommand = [](const EditorVariable& v) {
    return (v.access & (VA_SET_BY_CMD | VA_QUERY_BY_CMD)) != 0;
  };
  std::set<std::string> stored;
  for (const EditorVariable& v : kEditorVariables) {
    if (v.where == kNoStorage || byCommand(v)) continue;
    SCOPED_TRACE(v.name);
    stored.insert(v.name);
    if (v.type == TY_STRING) {
      // For a string variable, `where` is the offset of its field, which StringSettingAt matches
      // exactly.
      const StringSetting* s = StringSettingAt(v.where);
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s->name, v.name);
    } else {
      // For any other type, `where` is the offset of a slot word, 0xCD2 + 2 * slot.
      const IntSlot* s = IntSlotAt(v.where);
      ASSERT_NE(s, nullptr);
      // A slot can carry several names, so the check asks whether any of them matches rather than
      // comparing one name.
      EXPECT_TRUE(SlotHasName(*s, v.name));
      EXPECT_EQ(s->kind, v.type == TY_FLAG ? SETTING_FLAG : SETTING_INTEGER);
    }
  }
  std::set<std::string> named;
  for (const StringSetting& s : kStringSettings) named.insert(s.name);
  for (const IntSlot& s : kIntSlots) {
    // `names` is a space-separated list, or null for a slot with no name; null adds nothing.
    std::string names = s.names ? s.names : "";
    for (size_t at = 0; at < names.size();) {
      // `find` returns npos on the last name, and min turns that into the string's end. For "A B"
      // this gives "A" at 0..1, then `at` = 2 gives "B", then `at` = 4 ends the loop.
      size_t end = std::min(names.find(' ', at), names.size());
      named.insert(names.substr(at, end - at));
      at = end + 1;
    }
  }
  // StartupVideoMode is reached through commands at run time and through its
  // two slots in `config`.
  named.erase("StartupVideoMode");
  // The match must hold both ways: a named row with no variable, or a variable with no row, fails
  // here.
  EXPECT_EQ(named, stored);
}

TEST(SettingsImage, Lookups) {
  struct Case {
    const char* name;
    int slot;
  };
  // Names match without regard to case, and HelpReplaceAttr shares slot 19 with HelpTopicAttr.
  // Partial names, two names in one string, the empty string and a string setting's name find
  // nothing. StartupVideoMode resolves to 73, although slot 74 carries the name too.
  const Case cases[] = {
      {"TabWidth", 158},        {"tabwidth", 158},      {"HelpTopicAttr", 19},
      {"HELPREPLACEATTR", 19},  {"StartupVideoMode", 73}, {"ThousandsSeparator", 192},
      {"WinClipFormat", 0},     {"Help", -1},           {"Attr", -1},
      {"HelpTopicAttr HelpTextAttr", -1}, {"", -1},     {"DefaultExt", -1},
  };
  for (const Case& tc : cases) {
    const IntSlot* s = FindIntSlot(tc.name);
    EXPECT_EQ(s ? s->slot : -1, tc.slot) << tc.name;
  }
  // Slot 74 is the second slot named StartupVideoMode, of kind SETTING_LONG_LOW.
  EXPECT_EQ(kIntSlots[74].kind, SETTING_LONG_LOW);
  EXPECT_TRUE(SlotHasName(kIntSlots[74], "StartupVideoMode"));
  EXPECT_EQ(FindStringSetting("defaultext")->index, 15);
  EXPECT_EQ(FindStringSetting("TabWidth"), nullptr);
  // Only the exact even offsets of slots resolve. 0xE0E is 0xCD2 + 2 * 158, which is TabWidth.
  EXPECT_EQ(IntSlotAt(0xCD2)->slot, 0);
  EXPECT_EQ(IntSlotAt(0xE0E)->slot, 158);
  // Odd offsets inside the slot area, the image's end, a string field's offset and a negative
  // offset all give null.
  for (int32_t offset : {0xCD1, 0xCD3, 3668, 0x002, -2}) EXPECT_EQ(IntSlotAt(offset), nullptr);
  // A string field resolves only at its first byte, the capacity word at 0x002.
  EXPECT_EQ(StringSettingAt(0x003), nullptr);
}

// Stored text is bounded by the field: cut to the capacity, NUL after it,
// the next field untouched.
TEST(SettingsImage, SetText) {
  SettingsImage image = DefaultSettingsImage();
  // The index, not the offset, is what Text and SetText take.
  const int findOptions = FindStringSetting("FindOptions")->index;  // capacity 6 at 0x912
  const uint16_t nextCapacity = U16At(image, 0x91D);

  // Six characters exactly fill capacity 6, so the store is whole and returns true.
  EXPECT_TRUE(image.SetText(findOptions, "abcdef"));
  EXPECT_EQ(image.Text(findOptions), "abcdef");
  // Ten characters do not fit: the first six are kept and false reports the cut.
  EXPECT_FALSE(image.SetText(findOptions, "ABCDEFGHIJ"));
  EXPECT_EQ(image.Text(findOptions), "ABCDEF");
  EXPECT_EQ(U16At(image, 0x912 + 2), 6);
  // The NUL goes in the extra byte at position capacity, so a full field is still terminated.
  EXPECT_EQ(image.bytes[0x912 + 4 + 6], 0);
  // The next field's capacity word is untouched by the overlong write.
  EXPECT_EQ(U16At(image, 0x91D), nextCapacity);

  // A shorter value ends at its NUL; the length word decides what is read.
  EXPECT_TRUE(image.SetText(findOptions, "x"));
  // Only the length word counts, so "x" reads back alone although "BCDEF" from the earlier store
  // may still follow.
  EXPECT_EQ(image.Text(findOptions), "x");
  // A NUL is written just after the one stored character.
  EXPECT_EQ(image.bytes[0x912 + 5], 0);

  // A set is 32 bytes that may contain NULs.
  const int wordSet = FindStringSetting("WordSet")->index;
  // "0-9" in set notation is the ten digits; the other bits, and so most of the 32 bytes, are
  // zero.
  const std::array<uint8_t, kSetBytes> digits = CharSetBytes("0-9");
  std::string_view raw(reinterpret_cast<const char*>(digits.data()), digits.size());
  // The value fits exactly in kSetBytes, and since the length word says how much to read, embedded
  // NULs survive the round trip.
  EXPECT_TRUE(image.SetText(wordSet, raw));
  EXPECT_EQ(image.Text(wordSet), raw);

  // A length word beyond the capacity, as a damaged file may hold, is bounded.
  image.bytes[0x912 + 2] = 0xFF;
  // The length word of FindOptions now reads 255 (its high byte is still zero from storing "x"),
  // but Text stops at the capacity of 6.
  EXPECT_EQ(image.Text(findOptions).size(), 6u);
  // Out-of-range indexes store nothing and report false, and Text gives an empty string for them.
  EXPECT_FALSE(image.SetText(-1, "x"));
  EXPECT_FALSE(image.SetText(kStringSettingCount, "x"));
  EXPECT_EQ(image.Text(kStringSettingCount), "");
}

TEST(SettingsImage, SetNotation) {
  struct Case {
    bool tabs;
    const char* text;
    std::set<int> members;
  };
  // In character notation "a-c" is inclusive, a '-' at either end is literal, and a reversed range
  // such as "z-a" adds nothing. Tab notation takes numbers separated by any number of spaces and
  // keeps only 1..255, so 0, 256 and a number too large for any word are dropped.
  const Case cases[] = {
      {false, "", {}},
      {false, "a-c", {'a', 'b', 'c'}},
      {false, "-+", {'-', '+'}},
      {false, "a-", {'a', '-'}},
      {false, "z-a", {}},
      {true, "4 8  12", {4, 8, 12}},
      {true, "0 255 256 99999999999", {255}},
  };
  for (const Case& tc : cases) {
    std::array<uint8_t, kSetBytes> set = tc.tabs ? TabSetBytes(tc.text) : CharSetBytes(tc.text);
    // Each of the 256 bits is compared, so stray extra members fail as well as missing ones.
    for (int v = 0; v < 256; ++v)
      EXPECT_EQ((set[v / 8] >> (v % 8)) & 1, tc.members.count(v) ? 1 : 0) << tc.text << " " << v;
  }
}

TEST(SettingsImage, Slots) {
  SettingsImage image = DefaultSettingsImage();
  // Stored little-endian at 0xCD2 + 2 * 158 = 0xE0E: low byte 0xCD, then 0xAB.
  image.SetSlot(158, 0xABCD);
  EXPECT_EQ(image.bytes[0xE0E], 0xCD);
  EXPECT_EQ(image.bytes[0xE0F], 0xAB);
  EXPECT_EQ(image.Slot(158), 0xABCD);
  const SettingsImage before = image;
  // Indexes outside the table are ignored, so the copy taken just before must still equal the
  // image byte for byte.
  image.SetSlot(-1, 1);
  image.SetSlot(kIntSlotCount, 1);
  EXPECT_EQ(image.bytes, before.bytes);
  // Reading an out-of-range slot gives 0 instead of touching memory.
  EXPECT_EQ(image.Slot(kIntSlotCount), 0);
}

}  // namespace
}  // namespace zk
