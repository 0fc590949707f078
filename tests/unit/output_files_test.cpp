// The map file, the debugger information and the binding source: their
// texts to the byte, and the line records after the code moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include "format/debug_block.h"
#include "output/binding_source.h"
#include "output/debug_info.h"
#include "output/map_file.h"
#include "reader/debug_listing.h"
#include "reader/disassembler.h"
#include "test_util.h"

namespace zk {
namespace {

using test::TempDir;

// A whole run of the compiler on `source` (named `name`); the state of its
// compile stays for inspection.
struct Compiled {
  TempDir dir;
  StringConsole console;
  std::unique_ptr<Context> run = std::make_unique<Context>(console);
  output::OutputState* c = nullptr;
  int status = 0;

  Compiled(const std::string& source, std::vector<std::string> options,
           const std::string& name = "t.s",
           const std::vector<std::pair<std::string, std::string>>& more = {}) {
    for (const auto& [file, text] : more) dir.Write(file, text);
    std::string path = dir.Write(name, source);
    options.insert(options.begin(), {"zk32", "-q"});
    options.push_back(path);
    run->keepCompile = true;
    status = driver::Run(*run, options);
    c = run->compiled.get();
  }
  std::vector<uint8_t> Read(const std::string& file) const {
    std::ifstream in(dir.path() + "/" + file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }
};

// The text records of a debug block, after its 50-byte head.
std::vector<std::string> DebugRecords(const std::vector<uint8_t>& block) {
  std::vector<std::string> records;
  for (size_t at = format::kDebugHeadSize; at < block.size(); at += 1 + block[at])
    records.emplace_back(reinterpret_cast<const char*>(block.data()) + at + 1, block[at]);
  return records;
}

// ---- map file ------------------------------------------------------------------

TEST(MapFile, LinesOfDefinitions) {
  // A 120-byte procedure with an 8-byte frame: name padded to 32 columns,
  // code and stack right-aligned in 8.
  EXPECT_EQ(output::MapLineText({MAP_PROC, "Foo", 120, 8, false}),
            "Proc:     Foo" + std::string(29, ' ') + "     120" + "       8\r\n");
  std::string pub = output::MapLineText({MAP_PROC, "Bar", 1, 0, true});
  EXPECT_EQ(pub.substr(0, 13), "Proc:    *Bar");
  EXPECT_EQ(pub.find('*'), 9u);
  // A name over 65 characters: "..." and its last 62, no padding.
  std::string name70;
  for (int i = 0; i < 70; ++i) name70 += static_cast<char>('a' + i % 26);
  EXPECT_EQ(output::MapLineText({MAP_BINARY, name70, 16, 0, false}),
            "Binary:   ..." + name70.substr(8) + "      16       0\r\n");
  std::string name65(65, 'n');
  EXPECT_EQ(output::MapLineText({MAP_DATA, name65, 3, 0, false}),
            "Data:     " + name65 + "       3       0\r\n");
  // A number wider than its column is written in full.
  EXPECT_EQ(output::MapLineText({MAP_MENU, "M", 123456789, 0, false}).substr(42),
            "123456789       0\r\n");
}

TEST(MapFile, HeaderAndSummary) {
  EXPECT_EQ(output::MapHeaderText("/src/a.s"),
            "Map file of: /src/a.s\r\n\r\n" + std::string(47, ' ') + "Code   Stack\r\n");
  int32_t totals[kMapKindCount] = {};
  totals[MAP_PROC] = 120;
  totals[MAP_PUBLICS] = 26;
  totals[MAP_VARIABLE] = 40000;  // more than a signed word holds
  std::string expected = "\r\n" + std::string(25, ' ') + "*** Summary ***\r\n\r\n";
  auto row = [](const char* label, const char* number) {
    return std::string(label) + std::string(34, ' ') + number + "\r\n";
  };
  expected += row("Proc:    ", "     120") + row("Binary:  ", "       0") +
              row("Publics: ", "      26") + row("KeyDef:  ", "       0");
  std::string tail = row("Menu:    ", "       0") + row("Help:    ", "       0") +
                     row("Data:    ", "       0") + row("Variable:", "   40000") + "\r\nTotal" +
                     std::string(38, ' ') + "   40146\r\n";
  EXPECT_EQ(output::MapSummaryText(totals, false), expected + tail);
  EXPECT_EQ(output::MapSummaryText(totals, true), expected + row("CmdMap:  ", "       0") + tail);
}

// ---- debugger information ------------------------------------------------------------

TEST(DebugInfo, OneProcedureWithOneLocal) {
  Compiled r("proc Main()\n  integer x\n  x = 1\nend\n", {"-v"});
  ASSERT_EQ(r.status, 0) << r.console.output;
  std::vector<uint8_t> block = output::DebugBlock(*r.c);
  std::vector<uint8_t> head(block.begin(), block.begin() + 50);
  std::vector<uint8_t> expectedHead = {0xff, 0xff, 'Q', 'u', 'o', 'r', 'x', 0x89, 0x30, 4};
  expectedHead.resize(50, 0);
  EXPECT_EQ(head, expectedHead);
  std::vector<std::string> records = DebugRecords(block);
  const frontend::SourceFileInfo& src = r.c->source.sourceInfo.at(0);
  std::vector<std::string> expected = {
      "   1   1   0   3   1",  // procedures, locals, globals, lines, sources
      "   1" + Format("%4lx%4lx", {int32_t{src.date}, int32_t{src.time}}) + src.fullName,
      " 1   1   0   6   1   0   0   2Main",  // FRAME, LDLIT1, STLOC, RET
      " 1fffffffc  12   4x",  // the frame offset -4 in 8 digits
      " 1   0   1",           // proc
      " 1   3   3",           // x = 1, behind FRAME
      " 1   6   4",           // end
  };
  EXPECT_EQ(records, expected);
  // The same block follows the bytecode of the compiled file.
  std::vector<uint8_t> file = r.Read("t.mac");
  ASSERT_GE(file.size(), block.size());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), file.end() - static_cast<long>(block.size())));
}

TEST(DebugInfo, OffsetsOfHalfTheCodeOnAreAsterisks) {
  // 8200 integers of global data put Main behind offset 0x8000.
  Compiled r("integer Big[8200]\nproc Main()\n  Big[1] = 2\nend\n", {"-v"}, "t.si");
  ASSERT_EQ(r.status, 0) << r.console.output;
  std::vector<std::string> records = DebugRecords(output::DebugBlock(*r.c));
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[2], " 1   1********   0   0   0   2Main");
  EXPECT_EQ(records[3], " 1       0 e12   4Big");
  EXPECT_EQ(records[4], " 1****   2");
}

TEST(DebugInfo, VariablesOfForwardAndExternalDeclarationsAreLeftOut) {
  Compiled r(
      "forward proc A(integer early)\n"
      "dll \"k.dll\" proc Beep(integer tone) end\n"
      "proc A(integer x) Beep(x) end\n"
      "register Regs\n"
      "proc Main() A(1) end\n",
      {"-v"});
  ASSERT_LE(r.status, 1) << r.console.output;
  std::vector<std::string> names;
  for (const VariableRecord& v : r.c->debug.variables) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "Regs.flags", "Regs.ax", "Regs.bx", "Regs.cx",
                                             "Regs.dx", "Regs.si", "Regs.di", "Regs.bp",
                                             "Regs.es", "Regs.ds"}));
  // Two bodies were compiled: A and Main.
  EXPECT_EQ(r.c->debug.procedureNumber, 3);
  EXPECT_EQ(r.c->debug.globalDeclarations, 1);  // the register
  EXPECT_EQ(r.c->debug.localDeclarations, 1);   // A's parameter
}

// The last declaration of an included file is read up to the token behind
// its name, which already comes from the includer: the record still names
// the included file.
TEST(DebugInfo, VariablesNameTheFileTheyAreDeclaredIn) {
  Compiled r("#include [\"v.inc\"]\nproc Main()\n  First = Last\nend\n", {"-v"}, "t.s",
             {{"v.inc", "integer First\nstring Name[4]\nregister R\ninteger Last\n"}});
  ASSERT_LE(r.status, 1) << r.console.output;
  ASSERT_EQ(r.c->debug.variables.size(), 13u);
  for (const VariableRecord& v : r.c->debug.variables) EXPECT_EQ(v.source, 2) << v.name;
}

TEST(DebugInfo, ALongTextKeepsTheEndOfItsName) {
  std::string path = "/" + std::string(300, 'd') + "/main.s";
  std::string text = output::DebugRecordText("   1abcd0123", path);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 12), "   1abcd0123");
  EXPECT_EQ(text.substr(text.size() - 7), "/main.s");
  EXPECT_EQ(output::DebugRecordText(" 1", "x"), " 1x");
}

// Every statement of a long body says `n = L` on its line L: after all its
// jumps were shortened (each one compacting the code behind it), each
// statement's line record still points at its LDLITBYTE L.
TEST(DebugInfo, LineRecordsFollowTheCodeWhenJumpsShorten) {
  std::ostringstream src;
  int line = 1;
  auto add = [&](const std::string& text) {
    src << text << "\n";
    return line++;
  };
  add("integer n");
  add("proc Main()");
  add("  integer i");
  std::vector<int> assignments;
  auto assign = [&](const std::string& indent) {
    assignments.push_back(line);
    add(indent + "n = " + std::to_string(line));
  };
  for (int block = 0; block < 6; ++block) {
    add("  i = 0");
    add("  while i < 10");
    assign("    ");
    add("    if n > 3");
    assign("      ");
    add("    else");
    assign("      ");
    add("    endif");
    add("    repeat");
    assign("      ");
    add("    until n > 2");
    add("    i = i + 1");
    add("  endwhile");
  }
  add("end");
  ASSERT_LT(line, 128);  // LDLITBYTE holds every line number
  Compiled r(src.str(), {"-v"});
  ASSERT_EQ(r.status, 0) << r.console.output;
  const CodeBuffer& code = r.c->code;
  std::string listing = reader::ListCode(code.bytes.get(), static_cast<size_t>(code.length));
  EXPECT_EQ(listing.find("JMP "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("JF "), std::string::npos) << listing;
  EXPECT_NE(listing.find("JMPS"), std::string::npos);
  int checked = 0;
  for (const LineRecord& rec : r.c->debug.lines) {
    if (std::find(assignments.begin(), assignments.end(), rec.line) == assignments.end()) continue;
    ASSERT_LT(rec.codeOffset + 1, code.length);
    EXPECT_EQ(code.bytes[rec.codeOffset], format::OP_LDLITBYTE) << "line " << rec.line;
    EXPECT_EQ(code.bytes[rec.codeOffset + 1], rec.line) << "line " << rec.line;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(assignments.size()));
}

TEST(DebugInfo, ZkdisNeverCrashesOnDamagedBlocks) {
  Compiled r("integer g\nproc Main()\n  integer x\n  x = g\nend\n", {"-v"});
  std::vector<uint8_t> file = r.Read("t.mac");
  bool ok = false;
  std::string listing = reader::ListMacroFile(file, ok);
  ASSERT_TRUE(ok) << listing;
  EXPECT_NE(listing.find("  0000  data"), std::string::npos);
  EXPECT_NE(listing.find("\nMain:\n"), std::string::npos);
  size_t blockSize = output::DebugBlock(*r.c).size();
  // Cut anywhere inside the block's records: the listing says it is damaged.
  for (size_t n = file.size() - blockSize + format::kDebugHeadSize; n < file.size(); ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    reader::ListMacroFile(cut, ok);
    EXPECT_FALSE(ok) << n;
  }
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bad = file;
    for (int k = 0; k < 3; ++k) {
      size_t at = file.size() - blockSize + rng() % blockSize;
      bad[at] = static_cast<uint8_t>(round % 2 ? rng() : "0123456789abcdef* "[rng() % 18]);
    }
    reader::ListMacroFile(bad, ok);
    reader::ListProcedureOps(bad, "Main", ok);
  }
}

// ---- publics -------------------------------------------------------------------

// The main entry record stands for compiled code: a body, a key assignment
// or an instruction that stayed. Constants and initial values compute
// their code and cut it away again; help and data are no code.
TEST(Publics, TheMainEntryRecordNeedsCompiledCode) {
  const struct {
    const char* source;
    bool mainRecord;
  } cases[] = {
      {"", false},
      {"integer x\nstring s[5] = \"ab\"\n", false},
      {"constant k = 1 + 2\ninteger x = k * 2\n#if k > 2\n#endif\n", false},
      {"helpdef H\n  \"abc\"\nend\ndatadef D\n  \"abc\"\nend\n", false},
      {"keydef K\nend\n", false},
      {"<Ctrl A> Exit()\n", true},
      {"proc Helper() end\n", true},
      {"menu M()\n  \"a\", Exit()\nend\n", true},
  };
  for (const auto& tc : cases) {
    Compiled r(tc.source, {});
    ASSERT_LT(r.status, 2) << tc.source << r.console.output;
    EXPECT_EQ(r.c->publics.count, tc.mainRecord ? 1 : 0) << tc.source;
  }
}

// The publics area holds 8000 bytes: a record that brings it to 8000 is
// one too many (fatal), one byte less still fits.
TEST(Publics, TheAreaEndsAt8000Bytes) {
  for (int lastName : {39, 40}) {
    std::string source;
    char name[40];
    // 4 + 22 ("++main++") + 180 * (14 + 30) + 14 + lastName bytes.
    for (int i = 0; i < 180; ++i) {
      std::snprintf(name, sizeof name, "P%029d", i);
      source += std::string("public proc ") + name + "() end\n";
    }
    source += "public proc Q" + std::string(static_cast<size_t>(lastName - 1), 'x') + "() end\n";
    Compiled r(source, {});
    if (lastName == 39) {
      EXPECT_EQ(r.status, 0) << r.console.output;
      EXPECT_EQ(r.c->publics.size, 7999);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.console.output.find("Error   2315  (0,0)      Too many publics"),
                std::string::npos)
          << r.console.output;
      EXPECT_TRUE(r.Read("t.mac").empty());
    }
  }
}

// ---- binding source -------------------------------------------------------------

TEST(BindingSource, StretchesBetweenPublics) {
  std::vector<uint8_t> code(400, 0x97);
  // Declared out of address order: the stretches still follow the code.
  output::BindingTexts t =
      output::MakeBindingSource(code, {{"B", 250}, {"A", 100}}, std::vector<uint8_t>(20, 1), {});
  EXPECT_EQ(t.declarations,
            "typedef struct {\r\n"
            "    unsigned char BuiltInMacroBase[100];\r\n"
            "    unsigned char A[150];\r\n"
            "    unsigned char B[150];\r\n"
            "    unsigned char KeyDefBase[20];\r\n"
            "} BindStuff;\r\n\r\nextern BindStuff bind_stuff;\r\n");
  output::BindingTexts none = output::MakeBindingSource(code, {}, {}, {});
  EXPECT_NE(none.declarations.find("BuiltInMacroBase[400];"), std::string::npos);
  EXPECT_NE(none.declarations.find("KeyDefBase[0];"), std::string::npos);
}

TEST(BindingSource, LinesOfTwelveBytes) {
  const std::string head = "#include \"../local.h\"\r\n#include \"bind.h\"\r\n\r\nBindStuff bind_stuff = {\r\n";
  std::string twelve = "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b";
  std::vector<uint8_t> code12;
  for (uint8_t i = 0; i < 12; ++i) code12.push_back(i);
  // The last byte of the code ends its line without a comma; a key table
  // of 12 bytes keeps it.
  EXPECT_EQ(output::MakeBindingSource(code12, {}, code12, {}).definitions,
            head + "{\r\n" + twelve + "\r\n},\r\n{\r\n" + twelve + ", \r\n},\r\n};\r\n");
  // 13 bytes: a full line ending in ", ", then one byte.
  std::vector<uint8_t> code13 = code12;
  code13.push_back(0xff);
  EXPECT_EQ(output::MakeBindingSource(code13, {}, {}, {}).definitions,
            head + "{\r\n" + twelve + ", \r\n  0xff\r\n},\r\n{\r\n},\r\n};\r\n");
  // A stretch that ends inside the code keeps the comma of a full line.
  std::vector<uint8_t> code24 = code12;
  code24.insert(code24.end(), code12.begin(), code12.end());
  EXPECT_EQ(output::MakeBindingSource(code24, {{"P", 12}}, {}, {}).definitions,
            head + "{\r\n" + twelve + ", \r\n},\r\n{\r\n" + twelve + "\r\n},\r\n{\r\n},\r\n};\r\n");
}

// The .c and .h files take their places together: a failure while writing,
// closing or renaming either leaves both earlier files and no work file.
TEST(BindingSource, BothFilesOrNeither) {
  const char* const source = "public proc First()\n  Message(\"x\")\nend\n";
  size_t definitionsSize = 0;
  {
    Compiled clean(source, {"-a"});
    ASSERT_EQ(clean.status, 0) << clean.console.output;
    definitionsSize = clean.Read("t.c").size();
    ASSERT_GT(definitionsSize, 0u);
  }
  struct Case {
    std::function<void(TestHooks&, const std::string& dir)> fault;
    const char* message;
  };
  const Case cases[] = {
      {[](TestHooks& t, const std::string&) { t.writeErrorAfter = 10; }, "Error writing file"},
      {[&](TestHooks& t, const std::string&) {
         t.writeErrorAfter = static_cast<int64_t>(definitionsSize) + 10;
       },
       "Error writing file"},
      {[](TestHooks& t, const std::string&) { t.failOutputCloses = true; }, "Error closing file"},
      {[](TestHooks& t, const std::string&) { t.failRenames = true; }, "Error renaming"},
      // Only the .c file cannot take its name (a directory has taken it
      // meanwhile): the .h file must not be replaced alone.
      {[](TestHooks& t, const std::string& dir) {
         t.beforeOpen = [dir](const std::string& path) {
           if (path == dir + "/t.h") {
             std::filesystem::remove(dir + "/t.c");
             std::filesystem::create_directory(dir + "/t.c");
           }
         };
       },
       "Error renaming"},
  };
  for (const Case& tc : cases) {
    TempDir dir;
    std::string path = dir.Write("t.s", source);
    dir.Write("t.c", "old definitions");
    dir.Write("t.h", "old declarations");
    StringConsole console;
    auto c = std::make_unique<Context>(console);
    tc.fault(c->test, dir.path());
    int status = driver::Run(*c, {"zk32", "-q", "-a", path});
    EXPECT_EQ(status, 2) << console.output;
    EXPECT_NE(console.output.find(tc.message), std::string::npos) << console.output;
    auto read = [&](const std::string& name) {
      std::ifstream in(dir.path() + "/" + name, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    if (!std::filesystem::is_directory(dir.path() + "/t.c")) {
      EXPECT_EQ(read("t.c"), "old definitions") << tc.message;
    }
    EXPECT_EQ(read("t.h"), "old declarations") << tc.message;
    std::ostringstream listing;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      listing << e.path().filename().string() << " ";
    EXPECT_EQ(listing.str().find(".zkw"), std::string::npos) << listing.str();
  }
}

}  // namespace
}  // namespace zk
