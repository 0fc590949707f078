// Work that must grow no faster than the input: counted, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "frontend/symbols.h"
#include "test_util.h"

namespace zk {
namespace {

using test::Harness;

// Comparisons made to declare `count` names and find each of them again.
uint64_t SymbolWork(int count, bool sorted) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name%06d", i);
    names.push_back(name);
  }
  if (!sorted) std::shuffle(names.begin(), names.end(), std::mt19937(14));
  Harness h;
  h.Open("");
  uint64_t before = h.c->sym.comparisons;
  for (const std::string& n : names) {
    bool found = false;
    frontend::InsertSymbol(*h.c, found, {0, 1, 1}, frontend::kInsertGlobal, h.c->sym.global, n);
    EXPECT_FALSE(found) << n;
  }
  for (const std::string& n : names)
    EXPECT_NE(frontend::FindSymbol(*h.c, h.c->sym.global, n), nullptr) << n;
  return h.c->sym.comparisons - before;
}

TEST(Work, NamesDeclaredInSortedOrderCostLinearWork) {
  uint64_t small = SymbolWork(10000, true);
  uint64_t large = SymbolWork(100000, true);
  uint64_t shuffled = SymbolWork(100000, false);
  // A declaration and a look-up compare a name or two, however the names
  // come: ten times the names, about ten times the work.
  EXPECT_LE(large, 2u * 2 * 100000) << large;
  EXPECT_LE(large, 12 * small) << small << " " << large;
  EXPECT_LE(large, 2 * shuffled) << shuffled << " " << large;
}

// Directory entries read by one compile of a small source in a directory
// of `files` other files; `again` compiles it a second time first.
uint64_t DirectoryWork(int files, bool again) {
  test::TempDir d;
  for (int i = 0; i < files; ++i) d.Write("file" + std::to_string(i) + ".txt", "");
  std::string src = d.Write("main.s", "proc Main()\nend\n");
  uint64_t read = 0;
  for (int run = 0; run < (again ? 2 : 1); ++run) {
    StringConsole out;
    auto c = std::make_unique<Context>(out);
    c->keepCompile = true;
    EXPECT_EQ(driver::Run(*c, {"zk32", "-q", src}), 0) << out.output;
    read = c->files.searches.entriesRead + c->compiled->files.searches.entriesRead;
  }
  return read;
}

TEST(Work, ASourceInALargeDirectoryCostsLinearWork) {
  uint64_t small = DirectoryWork(1000, false);
  uint64_t large = DirectoryWork(5000, false);
  // The output does not exist yet: finding it in another letter case reads
  // the directory a few times, each time once through.
  EXPECT_GT(large, 5000u);
  EXPECT_LE(large, 4u * 5010) << large;
  EXPECT_LE(large, 6 * small) << small << " " << large;
  // Every name exists as spelled: nothing is read.
  EXPECT_EQ(DirectoryWork(5000, true), 0u);
}

}  // namespace
}  // namespace zk
