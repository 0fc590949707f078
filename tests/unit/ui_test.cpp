// Key bindings, menus, help texts and command maps: the rules that the
// end-to-end cases do not show one by one, and the inputs that reach the
// limits of the tables and records.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "decls/keydefs.h"
#include "decls/menus.h"
#include "decls/unit.h"
#include "format/keys.h"
#include "reader/disassembler.h"
#include "reader/records.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace decls;
using namespace format;
using test::TempDir;

// `status` is driver::Run's result: 0 clean, 1 with warnings, 2 with errors in the cases below.
struct Result {
  int status;
  std::string out;
  std::vector<uint8_t> file;  // the compiled macro file, when written
};

// Compiles `text` as ui.s in `d` and reads back ui.mac from the same directory.
Result Compile(const TempDir& d, const std::string& text) {
  std::string src = d.Write("ui.s", text);
  // Deleting ui.mac first means a compile that writes nothing leaves `file` empty, not the bytes
  // of an earlier compile in the same directory.
  std::remove((d.path() + "/ui.mac").c_str());
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  int status = driver::Run(*c, {"zk32", "-q", src});
  std::ifstream in(d.path() + "/ui.mac", std::ios::binary);
  // A missing file opens as a failed stream, and the read yields no bytes.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {status, out.output, file};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Hotkeys, MarksAreTakenOut) {
  struct Case {
    const char* text;
    const char* shown;
    int hotkey;
    int position;
  };
  // '&' marks the next character as the hotkey and is removed. `position` counts from 1 in the
  // shown text, and a later mark wins ("&a&b" gives 'b'). "&&" shows one '&' and sets no hotkey.
  // "\\&" shows '&' and makes it the hotkey. A trailing '&' stays, with no hotkey. A backslash
  // before anything else is kept.
  const Case cases[] = {
      {"&File", "File", 'F', 1},         {"Save && Exit", "Save & Exit", 0, 0},
      {"A\\&B", "A&B", '&', 2},          {"E&xit", "Exit", 'x', 2},
      {"&a&b", "ab", 'b', 2},            {"Tail&", "Tail&", 0, 0},
      {"\\x&&y", "\\x&y", 0, 0},         {"", "", 0, 0},
  };
  for (const Case& tc : cases) {
    HotkeyText h = ProcessHotkeys(tc.text);
    EXPECT_EQ(h.text, tc.shown) << tc.text;
    EXPECT_EQ(h.hotkey, tc.hotkey) << tc.text;
    EXPECT_EQ(h.position, tc.position) << tc.text;
  }
}

TEST(KeyBindings, ConflictsAndPrefixes) {
  // Raw key codes for Ctrl K, b and F2.
  const uint16_t ctrlK = 0x026B, b = 0x0062, f2 = 0x1071;
  KeyList root;
  uint16_t single[2] = {f2, 0};
  uint16_t pair[2] = {ctrlK, b};
  uint16_t prefixAlone[2] = {ctrlK, 0};
  // Rebinding a key to the action it already has succeeds; another action on the same key
  // conflicts.
  EXPECT_TRUE(AddBinding(root, single, 9, 0));
  EXPECT_TRUE(AddBinding(root, single, 9, 0));    // the same action again: silent
  EXPECT_FALSE(AddBinding(root, single, 10, 0));  // another action
  // A two-key sequence turns its first key into a prefix node with its own sub-list.
  EXPECT_TRUE(AddBinding(root, pair, 300, 4));
  // A key that is already a prefix cannot also be bound alone.
  EXPECT_FALSE(AddBinding(root, prefixAlone, 9, 0));  // a prefix bound alone
  uint16_t f2First[2] = {f2, b};
  // A key already bound to an action cannot become a prefix.
  EXPECT_FALSE(AddBinding(root, f2First, 9, 0));  // a plain key as a prefix
  // The failed additions left nothing behind: just F2 and the Ctrl K prefix, with one key under
  // it.
  ASSERT_EQ(root.nodes.size(), 2u);
  EXPECT_EQ(root.nodes[1].action, kPrefixAction);
  ASSERT_TRUE(root.nodes[1].sub);
  EXPECT_EQ(root.nodes[1].sub->nodes.size(), 1u);
}

TEST(KeyBindings, FindKeyForCodeMatchesCodeOrAction) {
  test::Harness h;
  CodeBuffer& code = h.c->code;
  code.capacity = 32;
  code.bytes = std::make_unique<uint8_t[]>(32);
  // Three 3-byte code pieces, the first two identical, so a match can be made by bytes as well as
  // by position.
  const uint8_t bytes[] = {0x72, 0x38, 0x97, 0x72, 0x38, 0x97, 0x72, 0x01, 0x97};
  std::copy(std::begin(bytes), std::end(bytes), code.bytes.get());
  code.length = sizeof bytes;
  KeyList root;
  uint16_t f3[2] = {0x1072, 0};
  uint16_t ctrlQ[2] = {0x0271, 0x0066};
  uint16_t f4[2] = {0x1073, 0};
  ASSERT_TRUE(AddBinding(root, f3, 114, 0));
  // An action of kCodeActionBase + n refers to code at offset n, of the length given as the last
  // argument.
  ASSERT_TRUE(AddBinding(root, ctrlQ, kCodeActionBase + 0, 3));  // 72 38 97
  ASSERT_TRUE(AddBinding(root, f4, kCodeActionBase + 6, 3));     // 72 01 97
  // F3 is found by its action number alone.
  KeyPair k = FindKeyForCode(*h.c, 0, 114, root);
  EXPECT_EQ(k.first, 0x1072);
  EXPECT_EQ(k.second, KEY_NONE);
  // Offset 3 holds the same bytes as offset 0, so the binding for offset 0 matches by content.
  k = FindKeyForCode(*h.c, 3, kCodeActionBase + 3, root);  // the same code elsewhere
  EXPECT_EQ(k.first, 0x0271);
  EXPECT_EQ(k.second, 0x0066);
  // No binding carries action 56, so neither member of the pair is a key.
  k = FindKeyForCode(*h.c, 0, 56, root);
  EXPECT_EQ(k.first, KEY_NONE);
  // Offset 30 lies beyond the 9 bytes of code, so no comparison matches.
  k = FindKeyForCode(*h.c, 3, kCodeActionBase + 30, root);  // beyond the code: no match
  EXPECT_EQ(k.first, KEY_NONE);
}

// What the interface header will need: the table offset of the keydef
// PromptKeys and the offset of the text (after the title) of the helpdef
// KeyAssignments; both count as used.
TEST(KeyBindings, InterfaceOffsetsOfPromptKeysAndKeyAssignments) {
  TempDir d;
  std::string src = d.Write("ui.s",
                            "keydef Other\n<F1> Exit()\nend\n"
                            "keydef promptkeys\n<Enter> Exit()\nend\n"
                            "helpdef keyassignments title = \"T\" \"line\" end\n"
                            "proc Main() Enable(Other, 1) end\n");
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  // Keeps the compile's results after Run returns, so the offsets can be read.
  c->keepCompile = true;
  EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 0) << out.output;
  EXPECT_EQ(c->compiled->results.promptKeysOffset, 2 + 8 + 13);  // behind the empty top-level table and Other
  EXPECT_EQ(c->compiled->results.keyAssignmentsOffset, kMenuHeaderSize + 2);
  // -1 is the value for a unit without these objects.
  EXPECT_EQ(UnitResults{}.promptKeysOffset, -1);
  EXPECT_EQ(UnitResults{}.keyAssignmentsOffset, -1);
}

// More than 8192 bytes of key tables: "Out of Memory", and nothing is
// written past the area (the sanitizer build watches).
TEST(UiLimits, KeyTablesBeyondTheirAreaAreOutOfMemory) {
  TempDir d;
  std::string src;
  // Two keydefs of 26 * 26 = 1352 two-key bindings in all, enough to pass the 8192-byte area.
  for (int t = 0; t < 2; ++t) {
    src += "keydef K" + std::to_string(t) + "\n";
    for (char a = 'A'; a <= 'Z'; ++a)
      for (char b = 'a'; b <= 'z'; ++b)
        src += std::string("  <Ctrl ") + a + "> <" + b + "> Exit()\n";
    src += "end\n";
  }
  Result r = Compile(d, src);
  // The error has no source position, and nothing is written.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.out, "Error   2304  (0,0)      Out of Memory")) << r.out;
  EXPECT_TRUE(r.file.empty());
}

TEST(UiLimits, AMenuHoldsAt255Items) {
  TempDir d;
  std::string items;
  for (int i = 0; i < 255; ++i) items += "  \"Item " + std::to_string(i) + "\"\n";
  Result ok = Compile(d, "menu M()\n" + items + "end\nproc Main() M() end\n");
  EXPECT_EQ(ok.status, 0) << ok.out;
  Result over = Compile(d, "menu M()\n" + items + "  \"one more\"\nend\n");
  EXPECT_EQ(over.status, 2);
  // The failing source has no Main; the menu limit alone decides its result.
  EXPECT_TRUE(Has(over.out, "Error   2316  (257,3)    Too many menu options")) << over.out;
}

TEST(UiLimits, ACommandMapHolds64Entries) {
  TempDir d;
  std::string entries;
  for (int i = 0; i < 64; ++i) entries += "  [BegLine] EndLine()\n";
  // The #warning line turns off the unused-declaration warning, so a cmdmap that is never used
  // compiles with status 0.
  Result ok = Compile(d, "#warning DeclaredButNeverUsed 0\ncmdmap Map\n" + entries + "end\n");
  EXPECT_EQ(ok.status, 0) << ok.out;
  Result over = Compile(d, "cmdmap Map\n" + entries + "  [BegLine] EndLine()\n  [EndLine] BegLine()\nend\n");
  EXPECT_EQ(over.status, 2);
  EXPECT_TRUE(Has(over.out, "Error   2231  (66,4)     Too many entries in cmdmap 'Map' (64 at most)"))
      << over.out;
  // The 66th entry is over the limit too, but the error is reported only once per map.
  EXPECT_EQ(over.out.find("2231", over.out.find("2231") + 1), std::string::npos);  // once
}

TEST(UiLimits, LongTextsAreCut) {
  TempDir d;
  // A help line of 300 characters: cut to 255 with a warning, the record
  // stays whole and the width byte holds the longest line.
  Result help = Compile(d, "helpdef H\n  \"" + std::string(300, 'x') +
                               "\"\nend\nproc Main() QuickHelp(H) end\n");
  // Status 1: truncation is only a warning.
  EXPECT_EQ(help.status, 1);
  EXPECT_TRUE(Has(help.out, "Warning 1105  (2,3)      String truncated")) << help.out;
  bool ok = false;
  std::string listing = reader::ListMacroFile(help.file, ok);
  EXPECT_TRUE(ok) << listing;
  // The width byte records the cut length, 255, and the listing shows the record decoding whole.
  EXPECT_TRUE(Has(listing, "height 1  width 255")) << listing;
  EXPECT_TRUE(Has(listing, "\"" + std::string(255, 'x') + "\"\n")) << listing;
  // A menu title, item text and help text each hold 255 characters too.
  Result menu = Compile(d, "menu M()\n  title = \"" + std::string(256, 't') + "\"\n  \"&" +
                               std::string(300, 'i') + "\",,, \"" + std::string(260, 'h') +
                               "\"\nend\nproc Main() M() end\n");
  EXPECT_EQ(menu.status, 1) << menu.out;
  listing = reader::ListMacroFile(menu.file, ok);
  EXPECT_TRUE(ok) << listing;
  EXPECT_TRUE(Has(listing, "width 255")) << listing;
  // The '&' is taken out, so 255 item characters remain, and item 1 lists them.
  EXPECT_TRUE(Has(listing, "1  \"" + std::string(255, 'i') + "\"")) << listing;
  // Description lines: the first one keeps 256 characters, the packed ones
  // 255; each longer line is cut with the warning at its `$`.
  Result desc = Compile(d, "$ " + std::string(300, 'f') + "\n$ " + std::string(255, 'a') + "\n$ " +
                               std::string(256, 'b') + "\nproc Main() end\n");
  EXPECT_EQ(desc.status, 1) << desc.out;
  EXPECT_TRUE(Has(desc.out, "Warning 1105  (1,1)      String truncated\n"
                            "Warning 1105  (3,1)      String truncated\n"))
      << desc.out;
  listing = reader::ListMacroFile(desc.file, ok);
  EXPECT_TRUE(ok) << listing;
  EXPECT_TRUE(Has(listing, "first line 256\n")) << listing;
  EXPECT_TRUE(Has(listing, "\"" + std::string(256, 'f') + "\"\n")) << listing;
  EXPECT_TRUE(Has(listing, "\"" + std::string(255, 'a') + "\"\n")) << listing;
  EXPECT_TRUE(Has(listing, "\"" + std::string(255, 'b') + "\"\n")) << listing;
}

TEST(UiLimits, OnlyTheFirst255CharactersOfAKeyCount) {
  TempDir d;
  // Names of 1000 characters, once plain and once after "Ctrl ".
  Result r = Compile(d, "<" + std::string(1000, 'A') + "> Exit()\n<Ctrl " +
                            std::string(1000, 'B') + "> Exit()\n");
  EXPECT_EQ(r.status, 2);
  // Only the first 255 characters are kept for the message.
  EXPECT_TRUE(Has(r.out, "unknown key <" + std::string(255, 'A') + ">\n")) << r.out.substr(0, 300);
  // "Ctrl " takes 5 of the 255 characters, so 250 B's remain.
  EXPECT_TRUE(Has(r.out, "unknown key '" + std::string(250, 'B') + "' in <Ctrl " +
                             std::string(250, 'B') + ">\n"))
      << r.out.substr(0, 300);
}

// A named object farther than a signed word reaches cannot be passed by
// LDLITINT: the compiler says so.
TEST(UiLimits, OffsetsBeyond32KInLdlitintAreReported) {
  TempDir d;
  std::string src = "#warning DeclaredButNeverUsed 0\n";
  // 130 strings of 255 characters push the helpdef that follows too far for a signed word offset.
  for (int i = 0; i < 130; ++i) src += "string s" + std::to_string(i) + "[255]\n";
  src += "helpdef H \"x\" end\nproc Main() QuickHelp(H) end\n";
  Result r = Compile(d, src);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.out, "Error   2347  (133,24)   \n(" + d.path() +
                             "/ui.s:133:24) LDLITINT helpdef ptr may not work with offset: -32126\n"))
      << r.out;
}

// zkdis reads interface parts of damaged files without crashing, and a
// truncated file is never listed as whole.
TEST(UiListing, DamagedInterfacesAreListedSafely) {
  TempDir d;
  Result r = Compile(d,
                     "keydef K\n  <Enter> EndProcess(1)\nend\n"
                     "helpdef H \"line\" end\n"
                     "menu M()\n  keydef = K\n  \"&Go\" [3:2], EndProcess(1), closeafter, \"go\"\nend\n"
                     "menubar MainMenu()\n  \"&Menu\", M\nend\n"
                     "<Ctrl K> <B> QuickHelp(H)\n<F3> SaveFile()\n");
  ASSERT_EQ(r.status, 0) << r.out;
  bool ok = false;
  std::string listing = reader::ListMacroFile(r.file, ok);
  ASSERT_TRUE(ok) << listing;
  EXPECT_TRUE(Has(listing, "Ctrl K B        code")) << listing;
  EXPECT_TRUE(Has(listing, "key \"Enter\"")) << listing;
  // Every proper prefix of the file, the empty one included, must fail to list as whole.
  for (size_t n = 0; n < r.file.size(); ++n) {
    std::vector<uint8_t> cut(r.file.begin(), r.file.begin() + static_cast<long>(n));
    reader::ListMacroFile(cut, ok);
    EXPECT_FALSE(ok) << n;
  }
  // A fixed seed keeps the damaged files the same on each run; the results are ignored, and only a
  // crash or a sanitizer report fails.
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bad = r.file;
    // Three random bytes are overwritten in each round.
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    reader::ListMacroFile(bad, ok);
    reader::ListRecord(bad, "M", ok);
  }
  std::vector<uint8_t> noise(400);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  reader::ActionNamer namer = [](int32_t a) { return std::to_string(a); };
  // The lower-level decoders get raw noise directly, and every start offset is tried for each
  // record kind.
  reader::ListKeyArea(noise.data(), noise.size(), namer);
  for (size_t at = 0; at < noise.size(); ++at)
    for (reader::RecordKind kind : {reader::RecordKind::Menu, reader::RecordKind::Help,
                                    reader::RecordKind::Data, reader::RecordKind::CmdMap})
      reader::DecodeRecord(kind, noise.data(), noise.size(), at, namer);
}

TEST(UiListing, RecordsByNameOrOffset) {
  TempDir d;
  Result r = Compile(d, "menu Files()\n  \"&Open\", EditFile()\nend\nhelpdef H \"x\" end\n");
  ASSERT_EQ(r.status, 0) << r.out;
  bool ok = false;
  EXPECT_TRUE(Has(reader::ListRecord(r.file, "Files", ok), "menu \"Files\"")) << ok;
  EXPECT_TRUE(ok);
  // "kind@offset" selects a record by its hex offset; the helpdef sits at 0x20.
  std::string help = reader::ListRecord(r.file, "help@20", ok);
  EXPECT_TRUE(ok) << help;
  EXPECT_EQ(help, "  0020  helpdef  flags 00c0 (no-x no-y)  height 1  width 1  x 0  y 0\n          \"x\"\n");
  EXPECT_TRUE(Has(reader::ListRecord(r.file, "Nothing", ok), "error: no menu named 'Nothing'"));
  EXPECT_FALSE(ok);
  // The record at 0x20 is a helpdef, so asking for a menu there fails.
  EXPECT_TRUE(Has(reader::ListRecord(r.file, "menu@20", ok), "error: no menu record at 0020"));
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace zk
