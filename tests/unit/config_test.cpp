// The configuration section: what each assignment leaves in the settings
// image and the messages of the values and names it refuses; the names
// shared with cfgint/cfgstr; and the interface header's layout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "format/settings.h"
#include "output/interface_image.h"
#include "reader/disassembler.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace decls;
using namespace format;
using test::TempDir;

// Console and Context live on the heap, so the Context's reference to its console stays valid when
// a Compiled is moved out of Compile. The console is declared first, so it is built before the
// Context and destroyed after it.
struct Compiled {
  int status = 0;
  std::string out;
  std::unique_ptr<StringConsole> console = std::make_unique<StringConsole>();
  std::unique_ptr<Context> c = std::make_unique<Context>(*console);
};

// Compiles `text` as `name` (with `options` before it) and keeps the run's
// state for inspection.
Compiled Compile(const TempDir& d, const std::string& text, const std::string& name = "cfg.ui",
                 std::vector<std::string> options = {}) {
  std::string src = d.Write(name, text);
  Compiled r;
  // Options go between the program name and the source, because options placed after the source
  // are never read.
  std::vector<std::string> args = {"zk32", "-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(src);
  // Keeps the compiled state in the Context after the run, so tests can read c->compiled: its
  // settings image, code length and interface mode.
  r.c->keepCompile = true;
  r.status = driver::Run(*r.c, args);
  r.out = r.console->output;
  return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Section(const std::string& body) { return "config\n" + body + "\nendconfig\n"; }

TEST(ConfigSection, AssignmentsStoreTheirValues) {
  struct Case {
    const char* body;
    int slot;
    uint16_t value;
  };
  // Each case gives the 16-bit settings slot the assignment fills. StartupVideoMode 0x00120034
  // fills two slots: 0x0012 goes to slot 73 and 0x0034 to slot 74. TextAttr 0x12345 keeps only its
  // low 16 bits, 0x2345.
  const Case cases[] = {
      {"TabWidth = 4", 158, 4},
      {"Insert = off", 152, 0},
      {"MouseBlockType = _LINE_", 145, 2},
      {"MouseBlockType = _INCLUSIVE_", 145, 0},
      {"MouseBlockType = _NON_INCLUSIVE_", 145, 1},
      {"MouseBlockType = _COLUMN_", 145, 3},
      {"StartupVideoMode = 0x00120034", 73, 0x0012},
      {"StartupVideoMode = 0x00120034", 74, 0x0034},
      {"HelpTopicAttr = 7", 19, 7},  // one of four names of the slot
      {"constant W = 6\nTabWidth = W + 1", 158, 7},
      {"#define TABS 3\n#if TABS > 2\nTabWidth = TABS\n#endif", 158, 3},
      {"MaxHistorySize = 65535", 123, 65535},
      {"PrintCopies = 65535", 130, 65535},
      {"TextAttr = 0x12345", 1, 0x2345},  // unchecked slots keep 16 bits
  };
  TempDir d;
  for (const Case& tc : cases) {
    Compiled r = Compile(d, Section(tc.body));
    EXPECT_EQ(r.status, 0) << tc.body << "\n" << r.out;
    EXPECT_EQ(r.c->compiled->settings.Slot(tc.slot), tc.value) << tc.body;
  }
}

TEST(ConfigSection, Strings) {
  struct Case {
    std::string body;
    int index;
    std::string value;
    int status;
  };
  // 65 characters leave no room for the appended backslash. The 65th character is dropped, the
  // separator takes its place, and warning 1105 gives status 1.
  const std::string long65(65, 'k');
  // KbdPath gets a backslash unless it already ends in a separator or is empty. DefaultExt is
  // stored in lower case. FontName is cut to its first 32 characters, with a warning.
  const Case cases[] = {
      {"KbdPath = \"c:/keys\"", 14, "c:/keys\\", 0},
      {"KbdPath = \"c:/keys/\"", 14, "c:/keys/", 0},
      {"KbdPath = \"\"", 14, "", 0},
      // No room for the separator: the last character gives way.
      {"KbdPath = \"" + long65 + "\"", 14, long65.substr(0, 64) + "\\", 1},
      {"DefaultExt = \"S UI\"", 15, "s ui", 0},
      {"FontName = \"Lucida Console Sans Typewriter Extra Wide\"", 23,
       "Lucida Console Sans Typewriter E", 1},
      {"FindOptions = \"gi\"", 11, "gi", 0},
  };
  TempDir d;
  for (const Case& tc : cases) {
    Compiled r = Compile(d, Section(tc.body));
    EXPECT_EQ(r.status, tc.status) << tc.body << "\n" << r.out;
    EXPECT_EQ(r.c->compiled->settings.Text(tc.index), tc.value) << tc.body;
    // Warning 1105 appears exactly in the cases where the status is 1, so truncation is the only
    // source of a warning here.
    EXPECT_EQ(Has(r.out, "Warning 1105"), tc.status == 1) << r.out;
  }
}

TEST(ConfigSection, SetsAreThirtyTwoBytes) {
  TempDir d;
  Compiled r = Compile(d, Section("WordSet = chrset(\"a-z\")\nVarTabs = tabset(\"3 7\")"));
  ASSERT_EQ(r.status, 0) << r.out;
  std::string_view words = r.c->compiled->settings.Text(FindStringSetting("WordSet")->index);
  ASSERT_EQ(words.size(), kSetBytes);
  // 'a' is 97, so it lies in byte 97/8 = 12 at bit 1. The range a–g fills bits 1 to 7 of that
  // byte, which gives 0xFE.
  EXPECT_EQ(static_cast<uint8_t>(words['a' / 8]), 0xFE);
  std::string_view tabs = r.c->compiled->settings.Text(FindStringSetting("VarTabs")->index);
  ASSERT_EQ(tabs.size(), kSetBytes);
  // Tab stops 3 and 7 set bits 3 and 7 of byte 0, which gives 0x88.
  EXPECT_EQ(static_cast<uint8_t>(tabs[0]), (1 << 3) | (1 << 7));
}

// Out of range: error 2223 at the value, the allowed range on a line of its
// own, and the value stored all the same.
TEST(ConfigSection, RangeErrors) {
  struct Case {
    const char* body;
    const char* line;
    int slot;
    uint16_t stored;
  };
  // The stored value is the low 16 bits of the value given. 65536 leaves 0, and -1 leaves 0xFFFF.
  const Case cases[] = {
      {"TabWidth = 0", "min 1  max 255  actual 0\n", 158, 0},
      {"Insert = 2", "min 0  max 1  actual 2\n", 152, 2},
      {"KillMax = 1001", "min 0  max 1000  actual 1001\n", 120, 1001},
      {"MaxHistorySize = 65536", "min 0  max 65535  actual 65536\n", 123, 0},
      {"DateFormat = -1", "min 1  max 12  actual -1\n", 117, 0xFFFF},
  };
  TempDir d;
  for (const Case& tc : cases) {
    Compiled r = Compile(d, Section("\n  " + std::string(tc.body)));
    EXPECT_EQ(r.status, 2) << tc.body;
    EXPECT_TRUE(Has(r.out, "Error   2223  (3,")) << r.out;
    EXPECT_TRUE(Has(r.out, "Value out of range\n" + std::string(tc.line))) << r.out;
    EXPECT_EQ(r.c->compiled->settings.Slot(tc.slot), tc.stored) << tc.body;
  }
}

TEST(ConfigSection, RefusedNamesAndValues) {
  struct Case {
    const char* body;
    const char* message;
    const char* name;
  };
  // The column points at the refused part. "MouseBlockType = " is 17 characters long, so the value
  // 4 is reported at column 18.
  const Case cases[] = {
      {"Cursor = on", "Error   2319  (2,1)      Option may not be set within Config/EndConfig", "cfg.ui"},
      {"Attr = 5", "Option may not be set within Config/EndConfig", "cfg.ui"},
      {"ScreenRows = 5", "Option may not be set within Config/EndConfig", "cfg.ui"},
      {"MouseBlockType = 4", "Error   2319  (2,18)     Unrecognized value for MouseBlockType", "cfg.ui"},
      {"MouseBlockType = _LINE_ + 1", "Unrecognized value for MouseBlockType", "cfg.ui"},
      {"NoSuchSetting = 1", "Error   2336  (2,1)      configuration variable expected", "cfg.ui"},
      {"HiFind = 1", "configuration variable expected", "cfg.ui"},
      {"TabWidth 4", "Error   2336", "cfg.ui"},
  };
  TempDir d;
  for (const Case& tc : cases) {
    Compiled r = Compile(d, Section(tc.body), tc.name);
    EXPECT_EQ(r.status, 2) << tc.body;
    EXPECT_TRUE(Has(r.out, tc.message)) << tc.body << "\n" << r.out;
  }
  // Internal names are known in internal sources.
  Compiled internal = Compile(d, Section("HiFind = 1"), "cfg.si");
  EXPECT_EQ(internal.status, 0) << internal.out;
  EXPECT_EQ(internal.c->compiled->settings.Slot(184), 1);
}

TEST(ConfigSection, NamesTheEditorDoesNotUse) {
  TempDir d;
  Compiled r = Compile(d, Section("AltTextAttr = 5\nPrintDevice = \"lpt1\""));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "Warning 1108  (2,1)      'AltTextAttr' not used in the Win32 version. \n")) << r.out;
  EXPECT_TRUE(Has(r.out, "'PrintDevice' not used in the Win32 version."));
  // Names the editor does not use produce warning 1108 (status 1) and leave the image byte for
  // byte equal to the defaults.
  EXPECT_EQ(r.c->compiled->settings.bytes, DefaultSettingsImage().bytes);
  // A flag without a place is still a flag.
  Compiled flag = Compile(d, Section("EliminateSnow = 3"));
  EXPECT_TRUE(Has(flag.out, "min 0  max 1  actual 3")) << flag.out;
}

TEST(ConfigSection, OnlyAtTheStart) {
  TempDir d;
  // A variable declared before the section is refused at the section's own line, (2,1).
  Compiled r = Compile(d, "integer x\n" + Section("TabWidth = 4"));
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.out, "Error   2303  (2,1)      No declarations allowed before configuration")) << r.out;
  // Constants and directives take no room in the code.
  Compiled ok = Compile(d, "constant A = 1\n#define B 2\n" + Section("TabWidth = A + B"));
  EXPECT_EQ(ok.status, 0) << ok.out;
  // A section that never reaches endconfig ends with an end-of-file error.
  Compiled eof = Compile(d, "config\nTabWidth = 4\n");
  EXPECT_EQ(eof.status, 2);
  EXPECT_TRUE(Has(eof.out, "Unexpected end-of-file")) << eof.out;
}

// The section's values leave no code: a configuration-only unit installs
// nothing but settings, and a procedure after it starts at offset 0.
TEST(ConfigSection, LeavesNoCode) {
  TempDir d;
  Compiled settingsOnly = Compile(
      d, Section("constant N = 4, M\nTabWidth = N\nRightMargin = M\nDefaultExt = \"s\"\n"
                 "Insert = on\nWordSet = chrset(\"a-z\")"));
  ASSERT_EQ(settingsOnly.status, 0);
  // Constants, settings and sets alone give an interface-mode unit with zero code length and zero
  // macro size.
  EXPECT_TRUE(settingsOnly.c->compiled->results.interfaceMode);
  EXPECT_EQ(settingsOnly.c->compiled->code.length, 0);
  EXPECT_EQ(output::MacroSize(*settingsOnly.c->compiled), 0);

  Compiled withCode = Compile(d, Section("TabWidth = 4") + "proc Main() end\n");
  ASSERT_EQ(withCode.status, 0);
  // The first procedure after the section has entry point 0 at offset 0.
  EXPECT_EQ(output::EntryPoint(*withCode.c->compiled, 0), 0);
  EXPECT_NE(output::MacroSize(*withCode.c->compiled), 0);
}

// Compiled without -b or -s, an interface is a file that begins with the
// whole interface image, marked as settings, and stores no publics.
TEST(ConfigSection, CompiledInterfaceFile) {
  TempDir d;
  Compiled r = Compile(d, Section("TabWidth = 4") + "proc Main() Message(\"x\") end\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(d.path() + "/cfg.mac", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is a fixed 3997-byte prefix followed by exactly the compiled code. Byte 9 is the
  // image-kind byte, which the header test also places at offset 9.
  ASSERT_EQ(file.size(), 3997u + static_cast<size_t>(r.c->compiled->code.length));
  EXPECT_EQ(file[9], 1);
  // Reads slot 158 (TabWidth) in the image. The image follows the 329-byte header, and each slot
  // takes two bytes.
  EXPECT_EQ(format::GetU16(&file[329 + 0xCD2 + 2 * 158]), 4);
  bool ok = false;
  std::string listing = reader::ListFile(file, true, ok);
  EXPECT_TRUE(ok) << listing;
  EXPECT_TRUE(Has(listing, "* TabWidth                 4  (default 8)\n")) << listing;
  EXPECT_TRUE(Has(listing, "publics (not stored)")) << listing;
  EXPECT_TRUE(Has(listing, "Message")) << listing;

  // -c keeps an internal source a compiled macro file.
  Compiled macro = Compile(d, Section("TabWidth = 4") + "proc Main() end\n", "cfg.si", {"-c"});
  EXPECT_EQ(macro.status, 0) << macro.out;
  EXPECT_FALSE(macro.c->compiled->results.interfaceMode);
}

// cfgint, cfgstr and Query read the same table as the section.
TEST(ConfigSection, IndexesOfSettings) {
  struct Case {
    const char* expression;
    const char* operand;
  };
  // Each operand is the same index the section tests use: slot 158, 73 or 19 for cfgint, and
  // string index 15 or 17 for cfgstr. HelpTextAttr shares slot 19 with HelpTopicAttr.
  const Case cases[] = {
      {"cfgint(TabWidth)", "158"},
      {"cfgstr(DefaultExt)", "15"},
      {"cfgint(StartupVideoMode)", "73"},
      {"cfgint(HelpTextAttr)", "19"},
      {"cfgstr(WordSet)", "17"},
  };
  TempDir d;
  for (const Case& tc : cases) {
    // Every case compiles idx.si and so rewrites idx.mac, which is read back before the next case
    // runs.
    Compiled r = Compile(d, "proc Main()\n  integer i\n  i = " + std::string(tc.expression) +
                                "\n  Message(Str(i))\nend\n", "idx.si");
    ASSERT_EQ(r.status, 0) << tc.expression << "\n" << r.out;
    std::ifstream in(d.path() + "/idx.mac", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = false;
    std::string ops = reader::ListProcedureOps(file, "Main", ok);
    EXPECT_TRUE(Has(ops, " " + std::string(tc.operand) + "\n")) << tc.expression << "\n" << ops;
  }
  // Refused at the name, whatever follows it.
  const std::pair<const char*, const char*> refusals[] = {
      {"proc Main() Query(AltTextAttr) end\n", "(1,19)     Cannot Query 'AltTextAttr'"},
      {"proc Main() Toggle(TabWidth) end\n", "(1,20)     Cannot Toggle 'TabWidth'"},
      {"proc Main() Set(ScreenRows, 3) end\n", "(1,17)     Cannot Set 'ScreenRows'"},
  };
  for (const auto& [text, message] : refusals) {
    Compiled refused = Compile(d, text, "q.s");
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.out, std::string("Error   2301  ") + message)) << refused.out;
  }
}

TEST(InterfaceHeader, FieldsByOffset) {
  format::InterfaceHeader h;
  h.imageKind = 254;
  h.entryPoints = {0x11, -1, 0x33, 0x44};
  h.blocks[0] = {0x0102, 0};
  h.blocks[1] = {0x0304, 0x0102};
  h.blocks[2] = {0x0506, 0x0406};
  h.keyAssignmentsAddress = 0x1234;
  h.promptKeysAddress = -1;
  h.originalSize = 0x00ABCDEF;
  h.configDate = 0x5A21;
  h.configTime = 0x7C10;
  h.macroDate = 0x5A22;
  h.macroTime = 0x7C11;
  h.interfaceLength = 329 + 0x0C0C;
  h.sourcePath = "~/ui/main.ui";
  std::vector<uint8_t> b = format::EncodeInterfaceHeader(h);
  ASSERT_EQ(b.size(), 329u);
  // Fields are little-endian. i32 joins two 16-bit halves, low half first, and reads the result as
  // signed, so -1 comes back as -1.
  auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
  auto i32 = [&](size_t at) { return static_cast<int32_t>(u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 7), "\xFF\xFFQuorx");
  EXPECT_EQ(u16(7), 12425);
  EXPECT_EQ(b[9], 254);
  // The four entry points take 4 bytes each at offsets 10, 14, 18 and 22.
  EXPECT_EQ(i32(10), 0x11);
  EXPECT_EQ(i32(14), -1);
  EXPECT_EQ(i32(22), 0x44);
  // Each block takes 6 bytes: a 16-bit value followed by a 32-bit one. The blocks start at offsets
  // 26, 32 and 38.
  EXPECT_EQ(u16(26), 0x0102);
  EXPECT_EQ(u16(32), 0x0304);
  EXPECT_EQ(i32(34), 0x0102);
  EXPECT_EQ(i32(40), 0x0406);
  // The six bytes after the third block stay zero.
  for (size_t at = 44; at < 50; ++at) EXPECT_EQ(b[at], 0) << at;
  EXPECT_EQ(i32(50), 0x1234);
  EXPECT_EQ(i32(54), -1);
  EXPECT_EQ(i32(58), 0x00ABCDEF);
  EXPECT_EQ(u16(62), 0x5A21);
  EXPECT_EQ(u16(64), 0x7C10);
  EXPECT_EQ(u16(66), 0x5A22);
  EXPECT_EQ(u16(68), 0x7C11);
  EXPECT_EQ(i32(70), 329 + 0x0C0C);
  // The source path starts at offset 74 as a NUL-terminated string. Byte 328, the last of the
  // header, is always 0.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[74])), "~/ui/main.ui");
  EXPECT_EQ(b[328], 0);

  format::InterfaceHeader back;
  // Decoding and encoding again give the same bytes. A buffer one byte shorter than the 329-byte
  // header is refused.
  ASSERT_TRUE(format::DecodeInterfaceHeader(b.data(), b.size(), back));
  EXPECT_EQ(format::EncodeInterfaceHeader(back), b);
  EXPECT_FALSE(format::DecodeInterfaceHeader(b.data(), 328, back));
  // A path longer than the field keeps its NUL.
  h.sourcePath = std::string(400, 'p');
  b = format::EncodeInterfaceHeader(h);
  EXPECT_EQ(b.size(), 329u);
  EXPECT_EQ(b[328], 0);
  EXPECT_EQ(b[327], 'p');
}

}  // namespace
}  // namespace zk
