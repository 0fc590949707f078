/*
 * Tests of the file layer. They cover how source, output, map and editor names are completed, the
 * limit on name length, open-file slots, delete-on-close and disk-full handling, reading past a
 * source's end, wildcard matching, names holding a NUL byte, and allocation by halving. Naming
 * tests switch the working directory with InDir and pass names through Context fields. Failure
 * paths run under Harness::Guard and check the message text, and several tests drive the whole
 * compiler through driver::Run with -q.
 */
#include "base/files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "platform/platform.h"

#include "test_util.h"

namespace zk {
namespace {

using test::Harness;
using test::TempDir;

// Runs `f` with the working directory set to `dir`.
template <typename F>
void InDir(const std::string& dir, F f) {
  // Saves the working directory and restores it after f, since relative names are resolved against
  // it (prog becomes d.path() + "/prog.s").
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  f();
  ASSERT_EQ(chdir(old), 0);
}

TEST(Naming, SourceNames) {
  TempDir d;
  d.Write("prog.s", "");
  d.Write("prog.ui", "");
  d.Write("prog.si", "");
  d.Write("prog", "");
  d.Write("Mixed.S", "");
  struct Case {
    const char* given;
    bool burnIn, internal;
    const char* expected;
  };
  // A bare name gets .s, or .ui with burnIn and .si with forceInternal, and a trailing dot means
  // no extension. An existing file is matched without regard to case and keeps its own spelling. A
  // name with no file still gets .s, and every result is a full path.
  const Case cases[] = {
      {"prog", false, false, "prog.s"},   {"prog", true, false, "prog.ui"},
      {"prog", false, true, "prog.si"},   {"prog.", false, false, "prog"},
      {"mixed.s", false, false, "Mixed.S"}, {"MIXED", false, false, "Mixed.S"},
      {"new", false, false, "new.s"},
  };
  InDir(d.path(), [&] {
    for (const Case& tc : cases) {
      StringConsole console;
      Context c(console);
      c.options.burnIn = tc.burnIn;
      c.options.forceInternal = tc.internal;
      c.names.sourceName = tc.given;
      base::NameSource(c);
      EXPECT_EQ(c.names.sourceName, d.path() + "/" + tc.expected) << tc.given;
    }
  });
}

TEST(Naming, OutputsMapAndEditor) {
  TempDir d;
  d.Write("src.s", "");
  ASSERT_EQ(system(("mkdir '" + d.path() + "/maps'").c_str()), 0);
  InDir(d.path(), [&] {
    StringConsole console;
    Context c(console);
    c.names.sourceName = d.path() + "/src.s";
    // The output takes .mac beside the source; with bindingSource it becomes .c, with a .h header.
    base::NameOutputs(c);
    EXPECT_EQ(c.names.outputName, d.path() + "/src.mac");
    c.options.bindingSource = true;
    base::NameOutputs(c);
    EXPECT_EQ(c.names.outputName, d.path() + "/src.c");
    EXPECT_EQ(c.names.headerName, d.path() + "/src.h");

    struct MapCase {
      const char* value;
      std::string expected;
    };
    // An empty map name takes the source's stem with .map, and a bare name gets .map. A name with
    // an extension is kept. An existing directory receives src.map inside it, and a trailing
    // backslash counts as a separator.
    const MapCase maps[] = {{"", d.path() + "/src.map"},
                            {"listing", d.path() + "/listing.map"},
                            {"listing.txt", d.path() + "/listing.txt"},
                            {"maps", d.path() + "/maps/src.map"},
                            {"maps\\", d.path() + "/maps/src.map"}};
    for (const MapCase& m : maps) {
      c.names.mapName = m.value;
      base::NameMap(c);
      EXPECT_EQ(c.names.mapName, m.expected) << m.value;
    }

    // An empty editor name becomes z32.exe in the directory. A given name has its backslashes read
    // as separators and its extension replaced by .exe.
    c.names.editorName = "";
    base::NameEditor(c);
    EXPECT_EQ(c.names.editorName, d.path() + "/z32.exe");
    c.names.editorName = "tools\\ed.bin";
    base::NameEditor(c);
    EXPECT_EQ(c.names.editorName, d.path() + "/tools/ed.exe");
  });
}

// A name is never cut to fit its buffer: cut, it could name another file.
// A source of 252 characters fits with its output (.mac, 254); a longer
// name fails by its whole name.
TEST(Naming, NamesLongerThanTheBufferAreRefusedWhole) {
  TempDir d;
  for (size_t length : {size_t{252}, size_t{255}, size_t{300}}) {
    // The path is exactly length characters: the directory, a slash, the n's and .s.
    std::string full = d.path() + "/" + std::string(length - d.path().size() - 3, 'n') + ".s";
    ASSERT_EQ(full.size(), length);
    // Of a longer name, a file named by its first 254 characters must not be
    // taken for it.
    std::string leaf = full.substr(d.path().size() + 1);
    // For 252 the file itself is written. Otherwise the written file's full path is the first 254
    // characters, so a cut name would find it and the run would pass.
    d.Write(length == 252 ? leaf : leaf.substr(0, 254 - d.path().size() - 1), "proc Main() end\n");
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    int status = driver::Run(*c, {"zk32", "-q", full});
    if (length == 252) {
      EXPECT_EQ(status, 0) << out.output;
      EXPECT_NE(out.output.find("File: " + full), std::string::npos) << out.output;
    } else {
      EXPECT_EQ(status, 2);
      // Status 2 and a single message naming the whole path show the name was refused, not cut.
      EXPECT_EQ(out.output, "Error   2305  (0,0)      Error opening file '" + full + "'\n");
    }
  }
}

TEST(Naming, DirectoryOfAPath) {
  // A directory keeps its trailing separator, and a path ending in a separator is its own
  // directory. Backslashes count as separators, and a bare name has an empty directory.
  EXPECT_EQ(base::DirectoryOf("/a/b/c.exe"), "/a/b/");
  EXPECT_EQ(base::DirectoryOf("/a/b"), "/a/");
  EXPECT_EQ(base::DirectoryOf("/a/b/"), "/a/b/");
  EXPECT_EQ(base::DirectoryOf("c:\\ed\\z32.exe"), "c:\\ed\\");
  EXPECT_EQ(base::DirectoryOf("z32.exe"), "");
}

TEST(Files, SlotsStackAndTooManyFilesOpen) {
  Harness h;
  // Slots are numbered from 1. Nine files fill them, and a tenth open is fatal with 2317.
  for (int i = 0; i < 9; ++i) h.dir.Write("f" + std::to_string(i), "");
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(base::OpenFile(*h.c, 'r', h.dir.path() + "/f" + std::to_string(i)), i + 1);
  h.Guard([&] { base::OpenFile(*h.c, 'r', h.dir.path() + "/f0"); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Error   2317  (0,0)      Too many files open"), std::string::npos);
}

TEST(Files, DeleteOnCloseRemovesIncompleteOutputs) {
  Harness h;
  std::string path = h.dir.path() + "/out.mac";
  int slot = base::CreateFile(*h.c, 'w', path);
  ASSERT_GT(slot, 0);
  // On a delete-on-close slot the written file is gone after closing, yet both calls report
  // success.
  h.c->files.slots[slot].deleteOnClose = true;
  EXPECT_TRUE(base::WriteFile(*h.c, 3, "abc", slot));
  EXPECT_TRUE(base::CloseFile(*h.c, slot));
  EXPECT_FALSE(base::FileExists(path));
}

TEST(Files, PartialWriteIsDiskFull) {
  Harness h;
  int slot = base::CreateFile(*h.c, 'w', h.dir.path() + "/out.mac");
  // With 2 bytes of room, a 3-byte write is only partial and is fatal as disk full.
  h.c->test.diskSpace = 2;
  h.Guard([&] { base::WriteFile(*h.c, 3, "abc", slot); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Error   2314  (0,0)      Disk full"), std::string::npos);
}

TEST(Files, InvalidHandleIsAnInternalError) {
  Harness h;
  h.Open("");
  h.Guard([&] { base::CloseFile(*h.c, -1); });
  EXPECT_NE(h.out().find("2347  (1,0)      Invalid file handle"), std::string::npos)
      << h.out();
}

TEST(Files, SourceOf4095BytesTakesTwoRefills) {
  Harness h;
  // 4094 spaces then x put the identifier at column 4095. The next read reaches end of file
  // without a fatal message and closes the source's slot 1.
  std::string text(4094, ' ');
  text += 'x';
  h.Open(text);
  EXPECT_EQ(h.Next(), frontend::TK_IDENT);
  EXPECT_EQ(h.tok().column, 4095);
  EXPECT_EQ(h.Next(), frontend::TK_EOF);
  EXPECT_FALSE(h.fatal);
  EXPECT_FALSE(h.c->files.slots[1].isOpen);
}

TEST(Files, SourceInfoRecordsNamesTimesAndParents) {
  Harness h;
  h.Open("x");
  // Opening one source records one entry with its full path, a nonzero date and parent 0, while
  // currentSourceIndex is 1.
  ASSERT_EQ(h.c->source.sourceInfo.size(), 1u);
  const frontend::SourceFileInfo& info = h.c->source.sourceInfo[0];
  EXPECT_EQ(info.fullName, h.dir.path() + "/main.s");
  EXPECT_NE(info.date, 0);
  EXPECT_EQ(info.parentSource, 0);
  EXPECT_EQ(h.c->source.currentSourceIndex, 1);
}

TEST(Wildcards, MatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // * may match nothing, ? needs exactly one character, letters match without regard to case, and
  // a match must reach the end of the name.
  const Case cases[] = {
      {"*.s", "prog.s", true},       {"*.s", "prog.si", false},    {"P?OG.S", "prog.s", true},
      {"p*g*.s", "prog.s", true},    {"*", "", true},              {"?", "", false},
      {"a*b*c", "aXbYc", true},      {"a*b*c", "aXbYcZ", false},   {"*ab", "aab", true},
      {"**x", "x", true},            {"a*a*b", "aaaab", true},     {"a*a*b", "aaaa", false},
  };
  for (const Case& tc : cases)
    EXPECT_EQ(platform::MatchWildcard(tc.pattern, tc.name), tc.matches) << tc.pattern << " " << tc.name;
}

// A pattern of many stars against a long name that almost matches took
// exponential time; #ifexist with such a pattern hung the compile.
TEST(Wildcards, ManyStarsAgainstALongName) {
  std::string name(200, 'a');
  std::string pattern;
  // Thirty *a pairs then *b can never match 200 a's, and the test only finishes if the matcher
  // gives up quickly. With a final * instead, the same pattern matches.
  for (int i = 0; i < 30; ++i) pattern += "*a";
  EXPECT_FALSE(platform::MatchWildcard(pattern + "*b", name));
  EXPECT_TRUE(platform::MatchWildcard(pattern + "*", name));

  TempDir d;
  d.Write(std::string(60, 'a'), "");
  // The directory holds a file of 60 a's, which a pattern ending in b does not match. #error is
  // therefore skipped and the run returns 0.
  std::string src = d.Write("x.s", "#ifexist \"" + d.path() + "/*a*a*a*a*a*a*a*a*a*a*a*b\"\n#error found\n#endif\n");
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 0) << out.output;
}

// A name of a source text may hold a NUL byte; the system would read it
// only up to the NUL, which names another file. Such a name names nothing.
TEST(Files, ANameWithANulByteNamesNoFile) {
  // The part before the NUL names inc.inc, which exists, yet each platform call must treat the
  // whole name as naming nothing.
  const std::string withNul = std::string("inc.inc") + '\0' + "x";
  TempDir d;
  d.Write("inc.inc", "proc Foo() end\n");
  const std::string path = d.path() + "/" + withNul;
  EXPECT_LT(platform::OpenFile(path, 'r'), 0);
  EXPECT_FALSE(platform::PathExists(path));
  EXPECT_FALSE(platform::IsDirectory(d.path() + '\0' + "/x"));
  EXPECT_TRUE(platform::FindEntries(path).empty());
  EXPECT_FALSE(platform::SameFile(path, d.path() + "/inc.inc"));
  // RemoveFile fails, and inc.inc is still there.
  EXPECT_NE(platform::RemoveFile(path), 0);
  EXPECT_TRUE(base::FileExists(d.path() + "/inc.inc"));
  int error = 0;
  EXPECT_EQ(platform::SpawnAndWait("true", {"true", withNul}, error), -1);

  const std::string src = d.Write("x.s", "#ifexist \"" + withNul + "\"\n#error found\n#endif\n#include \"" +
                                             withNul + "\"\nproc Main() Foo() end\n");
  StringConsole out;
  auto c = std::make_unique<Context>(out);
  EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 2);
  EXPECT_NE(out.output.find("Error   2305  (4,10)     Error opening file 'inc.inc'"), std::string::npos)
      << out.output;
  EXPECT_EQ(out.output.find("found"), std::string::npos) << out.output;
}

TEST(Allocation, HalvingStopsAtSixteenBytes) {
  Harness h;
  h.c->test.allocationLimit = 20000;
  int32_t capacity = 0xffe0;
  // 0xffe0 (65504) halves to 32752 and then 16376, the first size within the 20000 limit, and
  // capacity is updated in place. With a limit of 10 no halving fits, and the call is fatal.
  auto block = base::AllocateHalving(*h.c, capacity);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(capacity, 16376);
  h.c->test.allocationLimit = 10;
  capacity = 0xffe0;
  h.Guard([&] { base::AllocateHalving(*h.c, capacity); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Error   2304  (0,0)      Out of Memory"), std::string::npos);
}

}  // namespace
}  // namespace zk
