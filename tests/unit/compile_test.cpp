// The compile entry: a unit from memory alone, the same result however
// often and on however many threads it runs, a fatal stop as a record, and
// the index of names through an include.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "driver/compile.h"
#include "test_util.h"

namespace zk {
namespace {

const char kMain[] =
    "#include \"lib.inc\"\n"
    "integer count\n"
    "proc Main()\n"
    "  count = Twice(21)\n"
    "  Message(Str(count))\n"
    "end\n";
const char kLib[] =
    "integer proc Twice(integer n)\n"
    "  return (n * 2)\n"
    "end\n";

// A unit whose files exist only in memory, in a directory no disk holds.
struct MemoryUnit {
  MemorySources sources{"/nowhere/src"};
  CompileRequest request;
  MemoryUnit(const std::string& main = kMain, const std::string& lib = kLib) {
    sources.Add("main.s", main);
    sources.Add("lib.inc", lib);
    request.sources = &sources;
    request.names.sourceName = "main.s";
    request.options.quiet = true;
    request.options.noPrompt = true;
  }
};

const OutputFile* Find(const CompileResult& r, OutputKind kind) {
  auto it = std::find_if(r.outputs.begin(), r.outputs.end(),
                         [&](const OutputFile& f) { return f.kind == kind; });
  return it == r.outputs.end() ? nullptr : &*it;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// From memory the compile gives the bytes a compile of the same files on
// disk writes, and writes nothing itself.
TEST(CompileEntry, AUnitInMemoryCompilesAsOnDisk) {
  MemoryUnit unit;
  ASSERT_TRUE(ApplyOptionWords(unit.request, {"-m", "-v"}));
  CompileResult r = Compile(unit.request);
  EXPECT_EQ(r.exitLevel, 0) << r.text;
  EXPECT_FALSE(r.fatal);
  EXPECT_TRUE(r.messages.empty()) << r.text;
  EXPECT_EQ(r.names.sourceName, "/nowhere/src/main.s");
  EXPECT_EQ(r.sources, (std::vector<std::string>{"/nowhere/src/main.s", "lib.inc"}));
  const OutputFile* mac = Find(r, OutputKind::Macro);
  const OutputFile* map = Find(r, OutputKind::Map);
  ASSERT_TRUE(mac && map);
  EXPECT_EQ(mac->path, "/nowhere/src/main.mac");
  EXPECT_FALSE(platform::PathExists("/nowhere"));

  // The same files on disk, through zk32 (the debugger information records
  // the files' dates, which only the disk has: compared without -v).
  test::TempDir d;
  d.Write("main.s", kMain);
  d.Write("lib.inc", kLib);
  MemoryUnit plain;
  ASSERT_TRUE(ApplyOptionWords(plain.request, {"-m"}));
  CompileResult fromMemory = Compile(plain.request);
  StringConsole out;
  Context run(out);
  std::string cwd = platform::FullPath(".");
  ASSERT_EQ(chdir(d.path().c_str()), 0);
  int status = driver::Run(run, {"zk32", "-q", "-m", "main.s"});
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  ASSERT_EQ(status, 0) << out.output;
  EXPECT_EQ(Find(fromMemory, OutputKind::Macro)->bytes, ReadBytes(d.path() + "/main.mac"));
}

// A text in memory stands in front of the file of its name on disk, and
// the rest comes from the disk: an editor's unsaved buffer.
TEST(CompileEntry, UnsavedBuffersInFrontOfTheDisk) {
  test::TempDir d;
  d.Write("main.s", kMain);
  d.Write("lib.inc", "integer proc Twice(integer n) return (n) end\n");
  MemorySources buffers(d.path(), &DiskSourceProvider());
  buffers.Add("LIB.INC", kLib);
  CompileRequest request;
  request.sources = &buffers;
  request.names.sourceName = "main.s";
  CompileResult fromBuffers = Compile(request);
  MemoryUnit unit;
  CompileResult fromMemory = Compile(unit.request);
  ASSERT_EQ(fromBuffers.exitLevel, 0) << fromBuffers.text;
  EXPECT_EQ(fromBuffers.names.sourceName, d.path() + "/main.s");
  EXPECT_EQ(Find(fromBuffers, OutputKind::Macro)->bytes, Find(fromMemory, OutputKind::Macro)->bytes);
}

// Compiles share nothing: one after the other and two at once on two
// threads, the results are the same.
TEST(CompileEntry, RepeatableOnOneThreadAndOnTwo) {
  auto once = [] {
    MemoryUnit unit(std::string(kMain) + "proc Unused() integer x end\n");
    ApplyOptionWords(unit.request, {"-m", "-v", "-dLEVEL=2"});
    unit.request.collectSymbols = true;
    return Compile(unit.request);
  };
  auto same = [](const CompileResult& a, const CompileResult& b) {
    ASSERT_EQ(a.outputs.size(), b.outputs.size());
    for (size_t i = 0; i < a.outputs.size(); ++i) EXPECT_EQ(a.outputs[i].bytes, b.outputs[i].bytes);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.messages.size(), b.messages.size());
    EXPECT_EQ(a.symbols.uses.size(), b.symbols.uses.size());
  };
  CompileResult first = once();
  ASSERT_FALSE(first.messages.empty());  // the unused names are noted
  same(first, once());
  CompileResult onThread[2];
  std::thread a([&] { onThread[0] = once(); });
  std::thread b([&] { onThread[1] = once(); });
  a.join();
  b.join();
  same(first, onThread[0]);
  same(first, onThread[1]);
}

// Every message is a record with the facts of its numbered line; a fatal
// one ends the compile, comes back as the last record, and leaves no file.
TEST(CompileEntry, MessagesAsRecordsAndAFatalStop) {
  MemoryUnit unit("integer x\nproc Main()\n  x = 4 / 0\nend\n#include \"missing.inc\"\n");
  CompileResult r = Compile(unit.request);
  EXPECT_TRUE(r.fatal);
  EXPECT_EQ(r.exitLevel, 2);
  EXPECT_TRUE(r.outputs.empty());
  ASSERT_EQ(r.messages.size(), 2u) << r.text;
  const MessageRecord& first = r.messages.front();
  EXPECT_EQ(first.kind, MessageClass::Warning);
  EXPECT_FALSE(first.fatal);
  EXPECT_EQ(first.fileName, "/nowhere/src/main.s");
  EXPECT_EQ(first.line, 4);
  EXPECT_EQ(first.column, 1);
  EXPECT_EQ(first.shown, 1103);
  EXPECT_EQ(r.text, "\nFile: /nowhere/src/main.s.\nWarning 1103  (4,1)      Division by zero\n"
                    "Error   2305  (5,10)     Error opening file 'missing.inc'\n");
  const MessageRecord& last = r.messages.back();
  EXPECT_TRUE(last.fatal);
  EXPECT_EQ(last.number, msg::kErrorOpening.number);
  EXPECT_EQ(last.text, "Error opening file 'missing.inc'");
  EXPECT_EQ(last.line, 5);
  EXPECT_EQ(last.column, 10);
}

// The index knows where each name is declared and used, through the
// include, with a procedure's parameters and a local's procedure.
TEST(CompileEntry, IndexOfNamesThroughAnInclude) {
  MemoryUnit unit;
  unit.request.collectSymbols = true;
  CompileResult r = Compile(unit.request);
  ASSERT_EQ(r.exitLevel, 0) << r.text;
  const frontend::SymbolIndex& x = r.symbols;
  auto named = [&](const std::string& name) -> int {
    for (size_t i = 0; i < x.names.size(); ++i)
      if (x.names[i].name == name) return static_cast<int>(i);
    return -1;
  };
  int twice = named("Twice");
  ASSERT_GE(twice, 0);
  const frontend::IndexedName& t = x.names[twice];
  EXPECT_EQ(t.kind, frontend::NameKind::Procedure);
  EXPECT_EQ(t.type, TY_INTEGER);
  EXPECT_EQ(r.sources.at(t.file), "lib.inc");
  EXPECT_EQ(t.line, 1);
  ASSERT_EQ(t.parameters.size(), 1u);
  const frontend::IndexedName& n = x.names[t.parameters[0]];
  EXPECT_EQ(n.name, "n");
  EXPECT_EQ(n.kind, frontend::NameKind::Parameter);
  EXPECT_EQ(n.container, "Twice");

  std::vector<std::pair<int, int>> uses;  // (file, line) of the uses of Twice
  for (const frontend::NameUse& u : x.uses)
    if (u.name == twice) uses.push_back({u.file, u.line});
  EXPECT_EQ(uses, (std::vector<std::pair<int, int>>{{1, 1}, {0, 4}}));
  int count = named("count");
  ASSERT_GE(count, 0);
  EXPECT_EQ(x.names[count].kind, frontend::NameKind::Variable);
  EXPECT_EQ(std::count_if(x.uses.begin(), x.uses.end(),
                          [&](const frontend::NameUse& u) { return u.name == count; }),
            3);
}

// What an editor needs beyond that: the name repeated after `end` is a use
// of the routine (a rename must change it too), a string's capacity, and
// the names known up to a fatal stop, locals of the procedure it stopped in
// included.
TEST(CompileEntry, IndexOfNamesForAnEditor) {
  MemoryUnit unit("string title[40]\n"
                  "proc Greet(integer times)\n"
                  "  integer i\n"
                  "  i = times\n"
                  "end Greet\n"
                  "proc Main()\n"
                  "  integer n = 1\n"
                  "  Greet(n)\n"
                  "  title = )\n"
                  "end\n");
  unit.request.collectSymbols = true;
  CompileResult r = Compile(unit.request);
  ASSERT_TRUE(r.fatal) << r.text;
  const frontend::SymbolIndex& x = r.symbols;
  auto named = [&](const std::string& name, const std::string& container) -> int {
    for (size_t i = 0; i < x.names.size(); ++i)
      if (x.names[i].name == name && x.names[i].container == container) return static_cast<int>(i);
    return -1;
  };
  auto lines = [&](int name) {
    std::vector<int> out;
    for (const frontend::NameUse& u : x.uses)
      if (u.name == name) out.push_back(u.line);
    return out;
  };
  int greet = named("Greet", "");
  ASSERT_GE(greet, 0);
  EXPECT_EQ(lines(greet), (std::vector<int>{2, 5, 8}));
  ASSERT_EQ(x.names[greet].parameters.size(), 1u);
  int title = named("title", "");
  ASSERT_GE(title, 0);
  EXPECT_EQ(x.names[title].size, 40);
  EXPECT_EQ(lines(title), (std::vector<int>{1, 9}));
  int n = named("n", "Main");  // a local of the procedure the compile stopped in
  ASSERT_GE(n, 0);
  EXPECT_EQ(lines(n), (std::vector<int>{7, 8}));
  EXPECT_GE(named("Main", ""), 0);

  // Without the index, the same compile says the same.
  unit.request.collectSymbols = false;
  CompileResult plain = Compile(unit.request);
  EXPECT_EQ(plain.text, r.text);
  EXPECT_TRUE(plain.symbols.names.empty());
}

TEST(CompileEntry, OptionWords) {
  CompileRequest request;
  std::string bad;
  EXPECT_TRUE(ApplyOptionWords(request, {"-M/tmp/x.map", "-v", "-I", "-dA", "-dB=0x10"}, &bad));
  EXPECT_TRUE(request.options.writeMap && request.options.debugInfo && request.options.forceInternal);
  EXPECT_EQ(request.names.mapName, "/tmp/x.map");
  ASSERT_EQ(request.defines.size(), 2u);
  EXPECT_EQ(request.defines[1].name, "B");
  EXPECT_EQ(request.defines[1].value, 16);
  for (const char* word : {"-b", "-s", "-dX=abc", "x.s", "-!"}) {
    EXPECT_FALSE(ApplyOptionWords(request, {word}, &bad)) << word;
    EXPECT_EQ(bad, word);
  }
}

}  // namespace
}  // namespace zk
