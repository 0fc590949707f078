// Replays the inputs kept in fuzz/regressions through the fuzz targets' own
// code, so a fault a fuzzer once found stays mended in the plain and the
// sanitizer builds. fuzz/known holds inputs of faults not mended yet; its
// test is disabled until they are (run it with
// --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz_targets.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs every file under `dir`/TARGET with that target; returns the count.
int ReplayAll(const fs::path& dir) {
  int replayed = 0;
  if (!fs::exists(dir)) return 0;
  for (const auto& sub : fs::directory_iterator(dir)) {
    if (!sub.is_directory()) continue;
    std::string target = sub.path().filename().string();
    for (const auto& entry : fs::directory_iterator(sub.path())) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::string data = ReadFile(entry.path());
      auto bytes = reinterpret_cast<const uint8_t*>(data.data());
      if (target == "compile") {
        EXPECT_LE(fuzz::RunCompile(data).status, 2);
      } else if (target == "keytext") {
        fuzz::RunKeyText(bytes, data.size());
      } else if (target == "number") {
        fuzz::RunNumber(bytes, data.size());
      } else if (target == "disasm") {
        fuzz::RunDisassembler(bytes, data.size());
      } else if (target == "lsp") {
        continue;  // the language server's tests replay these
      } else if (target == "layout") {
        fuzz::RunLayout(data);
      } else {
        ADD_FAILURE() << "no fuzz target named " << target;
        continue;
      }
      ++replayed;
    }
  }
  return replayed;
}

TEST(FuzzRegressions, SavedInputsRunClean) { ReplayAll(fs::path(ZK_FUZZ_DIR) / "regressions"); }

TEST(FuzzRegressions, DISABLED_KnownFaultsRunClean) {
  EXPECT_GT(ReplayAll(fs::path(ZK_FUZZ_DIR) / "known"), 0);
}

// The replay must cut an input where the fuzzer did: the include file after
// the marker line, options only from the first line and only those allowed.
TEST(FuzzRegressions, InputSplitsIntoSourceIncludeAndOptions) {
  fuzz::CompileInput in = fuzz::SplitCompileInput(
      "// zkfuzz -m -v -b -dX=1 -d../x\n#include \"fz.inc\"\n//zkfuzz-include\nconstant c = 1\n");
  EXPECT_EQ(in.main, "// zkfuzz -m -v -b -dX=1 -d../x\n#include \"fz.inc\"\n");
  EXPECT_TRUE(in.hasInclude);
  EXPECT_EQ(in.include, "constant c = 1\n");
  EXPECT_EQ(in.options, (std::vector<std::string>{"-m", "-v", "-dX=1"}));

  in = fuzz::SplitCompileInput("x = 1 //zkfuzz-include\n");
  EXPECT_FALSE(in.hasInclude);
  EXPECT_TRUE(in.options.empty());

  fuzz::CompileOutcome r = fuzz::RunCompile(
      "#include \"fz.inc\"\nproc Main() x = c end\n//zkfuzz-include\ninteger x\nconstant c = 1\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.files, (std::vector<std::string>{"/fuzz/main.mac"}));
}

}  // namespace
}  // namespace zk
