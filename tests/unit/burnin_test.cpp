// Installing an interface: burning it into an editor's executable, the
// separate settings files, the way back to them when burning in fails, and
// what failures, a full disk and a killed run leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "driver/burn_in.h"
#include "format/settings.h"
#include "output/interface_image.h"
#include "platform/platform.h"
#include "reader/disassembler.h"
#include "test_util.h"

namespace zk {
namespace {

using format::GetI32;
using format::GetU16;
using test::TempDir;

constexpr size_t kArea = 1000;  // where the fake editor keeps its configuration area
constexpr size_t kImage = 3997;

// Reads the whole file into memory. A file that cannot be opened leaves the stream failed, so the
// iterator range is empty and the result is an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream creates or truncates the file, and closes it at the end of the full
// expression, so the bytes are on disk before the next statement reads them.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// An editor's executable as far as the compiler cares: opaque bytes around
// a configuration area with the factory settings.
std::vector<uint8_t> FakeEditor(uint16_t version = kInternalVersion, bool withArea = true) {
  // The first kArea bytes are filler, so the configuration area starts exactly at offset kArea.
  // The pattern i*7+1 (mod 256) makes, for example, byte 2 equal 15, so copied regions can be told
  // apart from zeroed ones.
  std::vector<uint8_t> exe(kArea);
  for (size_t i = 0; i < exe.size(); ++i) exe[i] = static_cast<uint8_t>(i * 7 + 1);
  exe[0] = 'M';
  exe[1] = 'Z';
  // Without the area the file is only filler and tail. The tests use this to make burning in fail
  // with "Configuration area not found".
  if (withArea) {
    format::InterfaceHeader h;
    h.version = version;
    std::vector<uint8_t> area = format::EncodeInterfaceHeader(h);
    format::SettingsImage settings = format::DefaultSettingsImage();
    area.insert(area.end(), settings.bytes.begin(), settings.bytes.end());
    exe.insert(exe.end(), area.begin(), area.end());
  }
  // A 500-byte tail of repeating 0xA0..0xAF after the area. The tests check that this tail is
  // copied unchanged, and that an appended interface comes after it.
  for (int i = 0; i < 500; ++i) exe.push_back(static_cast<uint8_t>(0xA0 + i % 16));
  return exe;
}

// Every entry, hidden ones (work files) included.
std::set<std::string> Entries(const std::string& dir) {
  // If opendir fails, the loop never runs and the set is empty. "." and ".." are skipped, so a
  // directory the run left alone compares equal to its earlier snapshot.
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
  if (d) closedir(d);
  return names;
}

// Only names longer than four characters that end in ".zkw" are counted, so a file named exactly
// ".zkw" does not count.
size_t WorkFiles(const std::string& dir) {
  size_t n = 0;
  for (const std::string& name : Entries(dir))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zkw") == 0) ++n;
  return n;
}

// A failed stat leaves st zero-initialised, so a missing file reports mode 0. The mask keeps the
// permission, setuid, setgid and sticky bits.
uint32_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Outcome {
  int status;
  std::string out;
};

// Runs the compiler in this process; `prepare` may set test hooks.
Outcome RunZk(std::vector<std::string> args, const std::string& input = "", bool console = false,
              const std::function<void(Context&)>& prepare = {}) {
  // input supplies the answers typed at prompts. The tests pass console as true in the runs where
  // a [Y/N] question may be asked.
  StringConsole out(input, console);
  auto c = std::make_unique<Context>(out);
  // prepare runs before driver::Run, so any test hooks it sets are in place for the whole run.
  if (prepare) prepare(*c);
  // For example, {"-bX", src} becomes {"zk32", "-q", "-bX", src}. The program name comes first,
  // and "-q" is always added.
  args.insert(args.begin(), "zk32");
  args.insert(args.begin() + 1, "-q");
  int status = driver::Run(*c, args);
  return {status, out.output};
}

// Has both a config block and code (a proc and an <F2> key), so installing it writes settings and
// an interface. TabWidth 4 is the value checked later in the settings.
const char* const kInterface =
    "config\n"
    "  TabWidth = 4\n"
    "  DefaultExt = \"s ui\"\n"
    "endconfig\n"
    "proc Main()\n"
    "  Message(\"hello\")\n"
    "end\n"
    "<F2> Message(\"F2\")\n";

// Settings with no code. TabWidth 5 differs from kInterface's 4, so the checked settings word
// visibly changes.
const char* const kSettingsOnly = "config\n  TabWidth = 5\nendconfig\n";

// The editor, its settings files and the sources, in one directory.
struct Site {
  // dir is declared first, so it is constructed before the path members that call dir.path().
  TempDir dir;
  std::string editor = dir.path() + "/z32.exe";
  std::string ui = dir.path() + "/korui.dat";
  std::string cfg = dir.path() + "/korcfg.dat";
  // Writes the text into the site's directory and returns the path that is then passed to the
  // compiler.
  std::string Source(const std::string& text, const std::string& name = "main.ui") {
    return dir.Write(name, text);
  }
};

TEST(BurnIn, RepeatedBurnInsKeepTheOriginalSize) {
  Site s;
  std::vector<uint8_t> old = FakeEditor();
  WriteBytes(s.editor, old);
  chmod(s.editor.c_str(), 0751);
  std::string src = s.Source(kInterface);

  Outcome first = RunZk({"-b" + s.editor, src});
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(Has(first.out, "\n\nBurning configuration into file '" + s.editor +
                                 "'\nInstallation successful! Interface burned into editor.\n"))
      << first.out;
  std::vector<uint8_t> exe = ReadBytes(s.editor);
  const uint8_t* area = exe.data() + kArea;
  // The tests read the macro size as the 32-bit value at area offset 70 minus 329. The value at
  // offset 58 must equal the editor's original length.
  int32_t macroSize = GetI32(area + 70) - 329;
  EXPECT_GT(macroSize, 0);
  EXPECT_EQ(GetI32(area + 58), static_cast<int32_t>(old.size()));
  // The file grows by 329 bytes plus the macro size, appended after the original end.
  EXPECT_EQ(exe.size(), old.size() + 329 + static_cast<size_t>(macroSize));
  EXPECT_EQ(area[9], 5);
  EXPECT_NE(GetU16(area + 62), 0);  // settings burned now
  EXPECT_NE(GetU16(area + 66), 0);  // code burned now
  // This settings word tracks the source's TabWidth: 4 here, and 5 after the settings-only source
  // in the next test.
  EXPECT_EQ(GetU16(area + 329 + 0xCD2 + 2 * 158), 4);
  // Everything but the area is copied as it was, and the interface follows.
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + kArea, exe.begin()));
  // Bytes after the area, from kArea+kImage to the old end, must be copied unchanged; only the
  // area may differ.
  EXPECT_TRUE(std::equal(old.begin() + kArea + kImage, old.end(), exe.begin() + kArea + kImage));
  format::InterfaceHeader appended;
  // The appended interface begins exactly where the original file ended.
  ASSERT_TRUE(format::DecodeInterfaceHeader(exe.data() + old.size(), exe.size() - old.size(), appended));
  EXPECT_EQ(appended.imageKind, 5);
  EXPECT_EQ(appended.originalSize, 0);
  EXPECT_EQ(appended.sourcePath, src);
  // The burned executable keeps the 0751 mode that was set before the run.
  EXPECT_EQ(ModeOf(s.editor), 0751u);

  // Burned again with more code: cut back to the original size first.
  std::string src2 = s.Source(std::string(kInterface) + "<F3> Message(\"more code than before\")\n");
  // The second run truncates back to old.size() before appending. So the size is
  // old.size()+329+macroSize2, not the sum of both interfaces.
  Outcome second = RunZk({"-b" + s.editor, "-~", src2});
  ASSERT_EQ(second.status, 0) << second.out;
  std::vector<uint8_t> again = ReadBytes(s.editor);
  int32_t macroSize2 = GetI32(again.data() + kArea + 70) - 329;
  EXPECT_GT(macroSize2, macroSize);
  EXPECT_EQ(GetI32(again.data() + kArea + 58), static_cast<int32_t>(old.size()));
  EXPECT_EQ(again.size(), old.size() + 329 + static_cast<size_t>(macroSize2));
  EXPECT_EQ(again[kArea + 9], 254);
  EXPECT_EQ(ModeOf(s.editor), 0751u);
  // No work file or separate settings file remains beside the editor and the source.
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"main.ui", "z32.exe"}));

  bool ok = false;
  std::string listing = reader::ListFile(again, true, ok);
  EXPECT_TRUE(ok) << listing;
  EXPECT_TRUE(Has(listing, "appended interface at " + std::to_string(old.size()))) << listing;
  // The listing marks the changed TabWidth against its default.
  EXPECT_TRUE(Has(listing, "* TabWidth                 4  (default 8)")) << listing;
  EXPECT_TRUE(Has(listing, "F3 ")) << listing;
}

// Settings alone rewrite the whole file with only the area changed, an
// interface appended earlier included.
TEST(BurnIn, SettingsAloneChangeOnlyTheArea) {
  Site s;
  WriteBytes(s.editor, FakeEditor());
  ASSERT_EQ(RunZk({"-b" + s.editor, s.Source(kInterface)}).status, 0);
  std::vector<uint8_t> before = ReadBytes(s.editor);
  Outcome r = RunZk({"-b" + s.editor, s.Source(kSettingsOnly, "cfg.ui")});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<uint8_t> after = ReadBytes(s.editor);
  ASSERT_EQ(after.size(), before.size());
  // Only the settings part of the area (from kArea+329 up to kArea+kImage) and the four stamp
  // bytes at kArea+62..65 may change. Everything else, including the appended interface, must be
  // identical.
  for (size_t i = 0; i < after.size(); ++i) {
    bool inSettings = i >= kArea + 329 && i < kArea + kImage;
    bool inConfigStamp = i >= kArea + 62 && i < kArea + 66;
    if (!inSettings && !inConfigStamp) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(GetU16(after.data() + kArea + 329 + 0xCD2 + 2 * 158), 5);
}

TEST(BurnIn, FailureOffersTheSeparateFiles) {
  Site s;
  // No area, so burning in fails and the run falls back to offering the separate files.
  std::vector<uint8_t> plain = FakeEditor(kInternalVersion, false);
  WriteBytes(s.editor, plain);
  std::string src = s.Source(kInterface);

  // Answering "n" ends with status 2 and error 2228, and nothing is created.
  Outcome no = RunZk({"-b" + s.editor, src}, "n\n", true);
  EXPECT_EQ(no.status, 2);
  EXPECT_TRUE(Has(no.out, "Warning 1320  (0,0)      Configuration area not found\n"
                          "Unable to burn in interface - continuing...\n"
                          "Create separate automatically-loaded interface file(s) instead? [Y/N] "))
      << no.out;
  EXPECT_TRUE(Has(no.out, "Error   2228  (0,0)      Error burning in configuration in '" + s.editor + "'"));
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"main.ui", "z32.exe"}));

  // Answering "y" writes both separate files. The status is 1, not 0, because the burn-in warning
  // stands.
  Outcome yes = RunZk({"-b" + s.editor, src}, "y\n", true);
  EXPECT_EQ(yes.status, 1) << yes.out;
  EXPECT_TRUE(Has(yes.out, "[Y/N] Creating separate user-interface file '" + s.ui +
                               "'\nCreating separate settings files '" + s.cfg +
                               "'\nInstallation successful! Separate interface file(s) created.\n"))
      << yes.out;
  // The editor stays byte-for-byte unchanged when the separate files are written instead.
  EXPECT_EQ(ReadBytes(s.editor), plain);
  std::vector<uint8_t> cfg = ReadBytes(s.cfg);
  // korcfg.dat is exactly kImage bytes, the same length as the area the tests compare.
  ASSERT_EQ(cfg.size(), kImage);
  EXPECT_EQ(cfg[9], 1);
  std::vector<uint8_t> ui = ReadBytes(s.ui);
  EXPECT_EQ(ui[9], 5);
  // The ui file's length is the sum of the 16-bit fields at 26, 32 and 38, plus 329.
  EXPECT_EQ(static_cast<size_t>(GetU16(&ui[26]) + GetU16(&ui[32]) + GetU16(&ui[38]) + 329), ui.size());
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"korcfg.dat", "korui.dat", "main.ui", "z32.exe"}));
}

TEST(BurnIn, AnotherVersionEndsTheRun) {
  Site s;
  // Version 12000 differs from kInternalVersion, so the area's version check fails.
  std::vector<uint8_t> other = FakeEditor(12000);
  WriteBytes(s.editor, other);
  // "y" is supplied but never read: a version mismatch ends the run with status 1 before any
  // prompt.
  Outcome r = RunZk({"-b" + s.editor, s.Source(kInterface)}, "y\n", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "Warning 1321  (0,0)      Version number mismatch\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "[Y/N]"));
  EXPECT_EQ(ReadBytes(s.editor), other);
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"main.ui", "z32.exe"}));
}

TEST(BurnIn, StartupFlagsAskForTheSeparateFilesToo) {
  Site s;
  WriteBytes(s.editor, FakeEditor());
  // A source setting GuiStartupFlags makes the run write the separate files as well as burning in,
  // with no question asked, and still return 0.
  std::string src = s.Source("config\n  GuiStartupFlags = 0x10 | 73\nendconfig\nproc Main() end\n");
  Outcome r = RunZk({"-b" + s.editor, src}, "", true);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Installation successful! Interface burned into editor.\n"
                         "Creating separate user-interface file '" + s.ui + "'\n"))
      << r.out;
  EXPECT_FALSE(Has(r.out, "[Y/N]"));
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"korcfg.dat", "korui.dat", "main.ui", "z32.exe"}));
}

TEST(SeparateFiles, WrittenIntoTheGivenDirectory) {
  Site s;
  // The -s value is joined directly to the file names, so it must end in a separator.
  std::string out = s.dir.path() + "/out/";
  mkdir(out.c_str(), 0755);
  Outcome settings = RunZk({"-s" + out, s.Source(kSettingsOnly)});
  EXPECT_EQ(settings.status, 0) << settings.out;
  EXPECT_TRUE(Has(settings.out, "Creating separate settings files '" + out + "korcfg.dat'\n"
                                "Installation successful! Separate interface file(s) created.\n"))
      << settings.out;
  EXPECT_EQ(Entries(out), (std::set<std::string>{"korcfg.dat"}));

  // Existing files are replaced whole, keeping their permission bits.
  chmod((out + "korcfg.dat").c_str(), 0644);
  std::vector<uint8_t> oldCfg = ReadBytes(out + "korcfg.dat");
  Outcome both = RunZk({"-s" + out, s.Source(kInterface)});
  EXPECT_EQ(both.status, 0) << both.out;
  EXPECT_EQ(Entries(out), (std::set<std::string>{"korcfg.dat", "korui.dat"}));
  EXPECT_NE(ReadBytes(out + "korcfg.dat"), oldCfg);
  EXPECT_EQ(ModeOf(out + "korcfg.dat"), 0644u);
  // Nothing is written next to the sources; only the out directory receives files.
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"main.ui", "out"}));
}

// A source with neither code nor settings installs nothing, and says so.
TEST(SeparateFiles, NothingToInstall) {
  Site s;
  // A comment-only source gives status 2 with error 2228, and no file is created.
  Outcome r = RunZk({"-s" + s.dir.path() + "/", s.Source("// nothing\n")});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(Has(r.out, "Installation successful")) << r.out;
  EXPECT_TRUE(Has(r.out, "Error   2228")) << r.out;
  EXPECT_EQ(Entries(s.dir.path()), (std::set<std::string>{"main.ui"}));
}

// The listings of interfaces, settings files and editors read damaged
// files as far as they go.
TEST(BurnIn, ListingsSurviveDamage) {
  Site s;
  WriteBytes(s.editor, FakeEditor());
  std::string src = s.Source(std::string(kInterface) + "helpdef KeyAssignments\n  \"F2 hello\"\nend\n");
  ASSERT_EQ(RunZk({"-b" + s.editor, src}).status, 0);
  // Both kinds of output are built from the same source, so the editor, korui.dat and korcfg.dat
  // can all be listed.
  ASSERT_EQ(RunZk({"-s" + s.dir.path() + "/", src}).status, 0);
  // A fixed seed makes the random damage the same on every run.
  std::mt19937 rng(11);
  for (const std::string& path : {s.editor, s.ui, s.cfg}) {
    std::vector<uint8_t> file = ReadBytes(path);
    bool ok = false;
    std::string listing = reader::ListFile(file, false, ok);
    EXPECT_TRUE(ok) << path << "\n" << listing;
    // Every prefix up to 400 bytes is tried, then one every 97 bytes. The results are not checked;
    // each call only has to return.
    for (size_t n = 0; n < file.size(); n += (n < 400 ? 1 : 97)) {
      std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
      reader::ListFile(cut, true, ok);
    }
    // In the editor, the damage goes to the area and the interface.
    size_t from = path == s.editor ? kArea : 0;
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bad = file;
      // Each of the 300 rounds overwrites three random bytes at or after from.
      for (int k = 0; k < 3; ++k) bad[from + rng() % (bad.size() - from)] = static_cast<uint8_t>(rng());
      reader::ListFile(bad, false, ok);
      reader::ListProcedureOps(bad, "Main", ok);
    }
  }
  bool ok = false;
  // The help text from the helpdef block must be readable in the listing of korui.dat.
  EXPECT_TRUE(Has(reader::ListFile(ReadBytes(s.ui), false, ok), "\"F2 hello\"")) << "help decoded";
}

// Without a name the editor is looked for under its default names in the
// current directory; the first that exists is taken.
TEST(BurnIn, DefaultEditorNames) {
  Site s;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Changes into the site's directory, because default editor names are looked up in the current
  // directory.
  ASSERT_EQ(chdir(s.dir.path().c_str()), 0);
  std::string src = s.Source(kInterface);
  // With no editor present, the error names k.exe.
  Outcome none = RunZk({"-b", src});
  EXPECT_TRUE(Has(none.out, "Error opening file '" + s.dir.path() + "/k.exe'")) << none.out;
  EXPECT_EQ(none.status, 2);
  // Once q.exe exists, a bare -b burns into it.
  WriteBytes(s.dir.path() + "/q.exe", FakeEditor());
  Outcome found = RunZk({"-b", src});
  EXPECT_TRUE(Has(found.out, "Burning configuration into file '" + s.dir.path() + "/q.exe'")) << found.out;
  EXPECT_EQ(found.status, 0) << found.out;
  // Restores the working directory for the tests that follow.
  ASSERT_EQ(chdir(cwd), 0);
}

// Sets environment variables for one test and puts them back.
class Environment {
 public:
  // Only the first Set of a name records its previous value, so repeated Sets still restore the
  // value from before the test. A null value unsets the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Each saved variable is put back, or unset if it did not exist before.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // Maps each name to its earlier value; nullopt means the variable was unset.
  std::map<std::string, std::optional<std::string>> saved_;
};

// The stamps of a burn-in are the DOS date and time in UTC, whatever the
// local time zone.
TEST(BurnIn, StampsAreUniversalTime) {
  auto vars = std::make_unique<Environment>();
  // A POSIX TZ ten hours east of UTC, so local time and UTC differ in the hour.
  vars->Set("TZ", "XYZ-10");
  tzset();
  auto dosNow = [] {
    time_t t = time(nullptr);
    struct tm u {};
    gmtime_r(&t, &u);
    // DOS date: day in bits 0–4, month (1–12) in bits 5–8, and years since 1980 from bit 9,
    // computed from tm_year-80.
    uint16_t date = static_cast<uint16_t>(u.tm_mday | (u.tm_mon + 1) << 5 | (u.tm_year - 80) << 9);
    // DOS time stores seconds halved: 37 seconds becomes 18. Minutes sit in bits 5–10 and hours
    // from bit 11.
    uint16_t tod = static_cast<uint16_t>(u.tm_sec / 2 | u.tm_min << 5 | u.tm_hour << 11);
    return std::make_pair(date, tod);
  };
  Site s;
  WriteBytes(s.editor, FakeEditor());
  // Matching either the before or the after stamp covers a run that crosses a two-second boundary.
  auto before = dosNow();
  Outcome r = RunZk({"-b" + s.editor, s.Source(kInterface)});
  auto after = dosNow();
  // TZ is restored and tzset is called again before any assertion, so the zone does not leak into
  // later tests even if a check fails.
  vars.reset();
  tzset();
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<uint8_t> exe = ReadBytes(s.editor);
  // Each field holds a date word followed by a time word. Both the settings stamp (62) and the
  // code stamp (66) must be UTC.
  for (size_t field : {62, 66}) {
    auto stamp = std::make_pair(GetU16(&exe[kArea + field]), GetU16(&exe[kArea + field + 2]));
    EXPECT_TRUE(stamp == before || stamp == after) << field;
  }
}

TEST(SourcePath, HomeAndReleaseDirectories) {
  struct Case {
    const char* profile;
    const char* drive;
    const char* path;
    const char* home;
    const char* source;
    bool quietNoPrompt;
    const char* recorded;
  };
  // Per row: the environment, the source path, the quiet/noPrompt flag, and the expected recorded
  // path. A USERPROFILE, a HOMEDRIVE+HOMEPATH pair, or HOME under which the source lies becomes
  // "~". The drive/path row matches despite different letter case. /home/meg is not under
  // /home/me, HOME "/" abbreviates nothing, and with USERPROFILE empty nothing is abbreviated even
  // though HOME matches. With quiet and noPrompt set, the 450 and 4a directories above the file
  // are recorded as ui, but a4 is kept.
  const Case cases[] = {
      {"/home/me", nullptr, nullptr, "/other", "/home/me/ui/main.ui", false, "~/ui/main.ui"},
      {nullptr, "C:", "\\Users\\me", "/other", "c:\\users\\ME\\x.ui", false, "~\\x.ui"},
      {nullptr, nullptr, "/home/me", nullptr, "/home/me/x.ui", false, "~/x.ui"},
      {nullptr, nullptr, nullptr, "/home/me/", "/home/me/x.ui", false, "~/x.ui"},
      {nullptr, nullptr, nullptr, "/home/me", "/home/meg/x.ui", false, "/home/meg/x.ui"},
      {nullptr, nullptr, nullptr, "/", "/src/x.ui", false, "/src/x.ui"},
      {"", nullptr, nullptr, "/home/me", "/home/me/x.ui", false, "/home/me/x.ui"},
      {nullptr, nullptr, nullptr, "/home/me", "/home/me/450/x.ui", true, "~/ui/x.ui"},
      {nullptr, nullptr, nullptr, "/home/me", "/home/me/450/x.ui", false, "~/450/x.ui"},
      {nullptr, nullptr, nullptr, nullptr, "d:\\rel\\4a\\x.ui", true, "d:\\rel\\ui\\x.ui"},
      {nullptr, nullptr, nullptr, nullptr, "/rel/a4/x.ui", true, "/rel/a4/x.ui"},
      {nullptr, nullptr, nullptr, nullptr, "x.ui", true, "x.ui"},
  };
  for (const Case& tc : cases) {
    // Declared inside the loop, so each row's variables are restored before the next row sets its
    // own.
    Environment vars;
    vars.Set("USERPROFILE", tc.profile);
    vars.Set("HOMEDRIVE", tc.drive);
    vars.Set("HOMEPATH", tc.path);
    vars.Set("HOME", tc.home);
    StringConsole out;
    MessageLog log(out);
    output::OutputState c(log);
    // Read after the variables are set, so it reflects this row's environment.
    c.homeDirectory = driver::HomeDirectory();
    c.names.sourceName = tc.source;
    c.options.quiet = c.options.noPrompt = tc.quietNoPrompt;
    EXPECT_EQ(output::RecordedSourcePath(c), tc.recorded) << tc.source;
  }
}

// ---- faults --------------------------------------------------------------

// The editor and an older pair of settings files, as they were.
struct Installed {
  Site s;
  std::vector<uint8_t> editor = FakeEditor();
  // The older settings files are filler (600 bytes of 0x55 and kImage bytes of 0x66), so any
  // rewrite shows up as a difference.
  std::vector<uint8_t> ui = std::vector<uint8_t>(600, 0x55);
  std::vector<uint8_t> cfg = std::vector<uint8_t>(kImage, 0x66);
  // s is declared before source, so the directory exists when the source is written.
  std::string source = s.Source(kInterface);
  std::set<std::string> entries;
  Installed() {
    WriteBytes(s.editor, editor);
    WriteBytes(s.ui, ui);
    WriteBytes(s.cfg, cfg);
    // The snapshot is taken after all three files exist, so any extra entry a run leaves, such as
    // a work file, makes ExpectUntouched fail.
    entries = Entries(s.dir.path());
  }
  void ExpectUntouched() const {
    EXPECT_EQ(ReadBytes(s.editor), editor);
    EXPECT_EQ(ReadBytes(s.ui), ui);
    EXPECT_EQ(ReadBytes(s.cfg), cfg);
    EXPECT_EQ(Entries(s.dir.path()), entries);
  }
};

TEST(Faults, UnwritableDirectory) {
  for (bool separate : {false, true}) {
    Installed f;
    // A read-only directory means no work file can be created beside the targets.
    chmod(f.s.dir.path().c_str(), 0555);
    // A privileged user writes anyway: the test seam refuses instead.
    bool privileged = geteuid() == 0;
    std::string option = (separate ? "-s" : "-b") + (separate ? f.s.dir.path() + "/" : f.s.editor);
    Outcome r = RunZk({option, f.source}, "", false,
                      [&](Context& c) { c.test.failCreates = privileged; });
    // Write permission is restored right after the run so the temporary directory can be cleaned
    // up.
    chmod(f.s.dir.path().c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.out;
    // For -s the create failure is an error (2339). For -b it is warning 1339, followed by error
    // 2228.
    if (separate) {
      EXPECT_TRUE(Has(r.out, "Error   2339  (0,0)      Cannot create work file\n")) << r.out;
    } else {
      EXPECT_TRUE(Has(r.out, "Warning 1339  (0,0)      Cannot create work file\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "Error   2228")) << r.out;
    }
    f.ExpectUntouched();
  }
}

// A failure at any step of writing, closing or renaming leaves the editor
// and both settings files as they were, and no work file: burning in shows
// it as a warning and ends in 228, the settings files end the run with it.
TEST(Faults, WritingFailsOnTheWay) {
  struct Case {
    const char* option;  // -b or -s
    std::function<void(TestHooks&)> fault;
    const char* message;
  };
  const Case cases[] = {
      // no memory for the copy of the executable (the code still fits)
      {"-b", [](TestHooks& t) { t.allocationLimit = 4000; }, "Warning 1304  (0,0)      Out of Memory\n"},
      // in the copy of the executable, in the appended interface
      {"-b", [](TestHooks& t) { t.diskSpace = 100; }, "Warning 1314  (0,0)      Disk full\n"},
      {"-b", [](TestHooks& t) { t.diskSpace = 5600; }, "Warning 1314  (0,0)      Disk full\n"},
      {"-b", [](TestHooks& t) { t.writeErrorAfter = 3000; }, "Warning 1308  (0,0)      Error writing file"},
      {"-b", [](TestHooks& t) { t.failOutputCloses = true; }, "Warning 1307  (0,0)      Error closing file"},
      {"-b", [](TestHooks& t) { t.failRenames = true; }, "Warning 1311  (0,0)      Error renaming"},
      // in korui.dat; in korcfg.dat with korui.dat complete
      {"-s", [](TestHooks& t) { t.diskSpace = 100; }, "Error   2314  (0,0)      Disk full\n"},
      {"-s", [](TestHooks& t) { t.diskSpace = 500; }, "Error   2314  (0,0)      Disk full\n"},
      {"-s", [](TestHooks& t) { t.writeErrorAfter = 1000; }, "Error   2308  (0,0)      Error writing file"},
      {"-s", [](TestHooks& t) { t.failOutputCloses = true; }, "Error   2307  (0,0)      Error closing file"},
      {"-s", [](TestHooks& t) { t.failRenames = true; }, "Error   2311  (0,0)      Error renaming"},
  };
  for (const Case& tc : cases) {
    Installed f;
    // The option and its value form one argument: the directory plus "/" for -s, or the editor
    // path for -b.
    std::string option = tc.option + (tc.option[1] == 's' ? f.s.dir.path() + "/" : f.s.editor);
    Outcome r = RunZk({option, f.source}, "", false, [&](Context& c) { tc.fault(c.test); });
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(Has(r.out, tc.message)) << tc.option << " " << tc.message << "\n" << r.out;
    // Only burning in turns the failure into a warning followed by error 2228.
    if (tc.option[1] == 'b') {
      EXPECT_TRUE(Has(r.out, "Error   2228")) << r.out;
    }
    f.ExpectUntouched();
  }
}

// A run stopped in the middle of writing has the old files whole and its
// work files beside them. Interrupted, it removes them; killed, it leaves
// them, and the next run works beside them without touching them.
TEST(Faults, InterruptedOrKilledInTheMiddle) {
  struct Case {
    const char* option;
    int64_t stopAfter;  // bytes of the work files written before the stop
    size_t workFiles;   // how many exist at that moment
    int signal;
  };
  const Case cases[] = {
      {"-b", 2000, 1, SIGTERM},
      {"-b", 2000, 1, SIGKILL},
      {"-s", 3000, 2, SIGINT},   // in korcfg.dat, korui.dat written
      {"-s", 3000, 2, SIGKILL},
  };
  for (const Case& tc : cases) {
    Installed f;
    std::string option = tc.option + (tc.option[1] == 's' ? f.s.dir.path() + "/" : f.s.editor);
    // Flushes stdio buffers before fork, so output buffered in the parent is not written a second
    // time by the child.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child installs the interrupt cleanup before running, so SIGTERM and SIGINT can remove
      // its work files.
      platform::RemoveWorkFilesOnInterrupt();
      // The stopAfter hook stops the child after that many bytes of work files. The parent sees
      // this through WUNTRACED.
      RunZk({option, f.source}, "", false, [&](Context& c) { c.test.stopAfter = tc.stopAfter; });
      // _exit skips the child's atexit handlers and test teardown, which belong to the parent.
      _exit(0);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(wstatus)) << tc.option;
    // While the child is stopped, its work files exist and the old files are still whole.
    EXPECT_EQ(WorkFiles(f.s.dir.path()), tc.workFiles) << tc.option;
    EXPECT_EQ(ReadBytes(f.s.editor), f.editor);
    EXPECT_EQ(ReadBytes(f.s.ui), f.ui);
    EXPECT_EQ(ReadBytes(f.s.cfg), f.cfg);
    // The signal is queued while the child is stopped. SIGCONT then lets SIGTERM or SIGINT reach
    // the handler, while SIGKILL ends the child even while stopped.
    kill(child, tc.signal);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    // A caught signal exits with status 2 and removes the work files, so the directory matches its
    // snapshot.
    if (tc.signal != SIGKILL) {
      ASSERT_TRUE(WIFEXITED(wstatus)) << tc.option;
      EXPECT_EQ(WEXITSTATUS(wstatus), 2);
      f.ExpectUntouched();
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << tc.option;
    EXPECT_EQ(ReadBytes(f.s.editor), f.editor);
    EXPECT_EQ(ReadBytes(f.s.ui), f.ui);
    EXPECT_EQ(ReadBytes(f.s.cfg), f.cfg);
    std::set<std::string> left = Entries(f.s.dir.path());
    EXPECT_EQ(WorkFiles(f.s.dir.path()), tc.workFiles);
    // Records the bytes of every entry the killed child left, to prove the next run does not touch
    // them.
    std::map<std::string, std::vector<uint8_t>> leftovers;
    for (const std::string& name : left)
      if (!f.entries.count(name)) leftovers[name] = ReadBytes(f.s.dir.path() + "/" + name);

    // The next run writes beside the leftovers: it succeeds and changes its target. It adds no new
    // entries and leaves each leftover byte-for-byte as it was.
    Outcome next = RunZk({option, f.source});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_NE(ReadBytes(tc.option[1] == 's' ? f.s.cfg : f.s.editor),
              tc.option[1] == 's' ? f.cfg : f.editor);
    EXPECT_EQ(Entries(f.s.dir.path()), left);
    for (const auto& [name, bytes] : leftovers)
      EXPECT_EQ(ReadBytes(f.s.dir.path() + "/" + name), bytes) << name;
  }
}

}  // namespace
}  // namespace zk
