#include "driver/burn_in.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "driver/state.h"
#include "format/settings.h"
#include "output/interface_image.h"
#include "platform/platform.h"

namespace zk::driver {

using namespace base;
using namespace format;
using namespace output;

namespace {

// Bits of GuiStartupFlags (low byte) that make the editor load its
// settings from the separate files: they are written even after a
// successful burn-in.
constexpr const char* kGuiStartupFlags = "GuiStartupFlags";
constexpr uint16_t kSeparateFilesFlags = 0x04 | 0x10 | 0x80;

// The prompt's reply holds at most 7 characters.
constexpr int kAnswerLength = 8;

// A new copy of `target`, written under a work name beside it and put in
// its place by CompleteOutput. A file that exists is replaced through a
// work file, and "Cannot create work file" is what the installer says when
// none can be made; a new file that cannot be made is "Error opening file".
int CreateReplacement(CommandState& c, const std::string& target) {
  return CreateOutput(c, target,
                      FileExists(target, &c.files.searches) ? msg::kCannotCreateWorkFile
                                                             : msg::kErrorOpening);
}

// Names the editor's executable when the user gave none: the first of the
// default names that exists, else the last one tried.
void NameDefaultEditor(CommandState& c) {
  for (const char* base : kDefaultEditorBases) {
    c.names.editorBase = base;
    c.names.editorName.clear();
    NameEditor(c);
    if (FileExists(c.names.editorName, &c.files.searches)) return;
  }
}

int OpenEditor(CommandState& c) {
  if (c.names.editorName.empty()) NameDefaultEditor(c);
  ShowLine(c, "");
  ShowLine(c, Format(text::kBurningInto, {c.names.editorName}));
  return OpenFile(c, 'u', c.names.editorName);
}

// The whole executable; false after a message when it cannot be read.
bool ReadWhole(CommandState& c, int slot, std::vector<uint8_t>& buffer) {
  int64_t size = SeekFile(c, slot, 0, 2);
  if (size < 0 || SeekFile(c, slot, 0, 0) != 0) return false;
  // Sizes are recorded in 32 bits.
  if (size > std::numeric_limits<int32_t>::max()) {
    ReportNoPos(c, msg::kErrorReading, {c.files.slots[slot].name});
    return false;
  }
  // A copy of the editor that does not fit in memory fails this burn-in
  // only: the separate files may still be written.
  bool fits = c.test.allocationLimit < 0 || size <= c.test.allocationLimit;
  if (fits) {
    try {
      buffer.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      fits = false;
    }
  }
  if (!fits) {
    ReportNoPos(c, msg::kOutOfMemory);
    return false;
  }
  int64_t got = ReadFile(c, size, buffer.data(), slot);
  if (got < 0) return false;
  if (got != size) {
    ReportNoPos(c, msg::kErrorReading, {c.files.slots[slot].name});
    return false;
  }
  return true;
}

// Where the configuration area begins: the first signature with room for
// a whole interface image behind it; npos when there is none.
size_t FindConfigurationArea(const std::vector<uint8_t>& exe) {
  auto at = std::search(exe.begin(), exe.end(), std::begin(kFileSignature), std::end(kFileSignature));
  if (at == exe.end()) return std::string::npos;
  size_t area = static_cast<size_t>(at - exe.begin());
  if (area + kInterfaceImageSize > exe.size()) return std::string::npos;
  return area;
}

bool WriteBytes(CommandState& c, int slot, const uint8_t* bytes, int64_t n) {
  return WriteFile(c, n, bytes, slot);
}

bool WriteAll(CommandState& c, int slot, const std::vector<uint8_t>& bytes) {
  return WriteBytes(c, slot, bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The file of that kind the compile made; null when there is nothing of the
// kind to install.
const OutputFile* Made(const CompileResult& r, OutputKind kind) {
  for (const OutputFile& f : r.outputs)
    if (f.kind == kind) return &f;
  return nullptr;
}

// Bytes of key area, publics and code that the interface installs; 0 when
// the unit has none of them.
int32_t MacroSize(const CompileResult& r) {
  const OutputFile* part = Made(r, OutputKind::InterfaceFile);
  return part ? static_cast<int32_t>(part->bytes.size()) - kInterfaceHeaderSize : 0;
}

bool AnswerIsYes(const std::string& answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

// Burns into the editor's executable; failures are messages of the
// caller's message mode. Returns success.
bool BurnIntoEditor(CommandState& c, const CompileResult& r) {
  int32_t macroSize = MacroSize(r);
  uint16_t nowTime = 0;
  uint16_t nowDate = 0;
  if (!platform::CurrentDosTimeUtc(nowTime, nowDate)) {
    ReportNoPos(c, msg::kTimeOfDay);
    return false;
  }
  int editor = OpenEditor(c);
  if (editor < 0) return false;
  std::vector<uint8_t> exe;
  bool read = ReadWhole(c, editor, exe);
  // The old executable is only read; the new one takes its place whole.
  CloseFile(c, editor);
  if (!read) return false;
  size_t area = FindConfigurationArea(exe);
  if (area == std::string::npos) {
    ReportNoPos(c, msg::kConfigAreaNotFound);
    return false;
  }
  uint8_t* a = exe.data() + area;
  if (GetU16(a + kVersionField) != kInternalVersion) {
    ReportNoPos(c, msg::kVersionMismatch);
    // An editor of another version is left alone, and so is everything else.
    throw FatalStop{};
  }
  int32_t originalSize = GetI32(a + kOriginalSizeField);
  if (originalSize == 0) originalSize = static_cast<int32_t>(exe.size());
  // The interface is appended behind the original executable, which holds
  // the configuration area; a recorded size that does not fit this file
  // is no area this compiler wrote.
  if (macroSize != 0 && (originalSize < static_cast<int64_t>(area) + kInterfaceImageSize ||
                         originalSize > static_cast<int64_t>(exe.size()))) {
    ReportNoPos(c, msg::kConfigAreaNotFound);
    return false;
  }
  PutI32(a + kOriginalSizeField, originalSize);
  if (r.interfaceMode) {
    PutU16(a + kConfigDateField, nowDate);
    PutU16(a + kConfigTimeField, nowTime);
    a[kImageKindField] = c.options.altImageKind ? IMAGE_INTERFACE_ALT : IMAGE_INTERFACE;
    std::copy(r.settingsImage.begin(), r.settingsImage.end(), a + kInterfaceHeaderSize);
  }
  if (macroSize == 0 && !r.interfaceMode) return false;

  int work = CreateReplacement(c, c.names.editorName);
  if (work < 0) return false;
  bool written;
  if (macroSize == 0) {
    written = WriteBytes(c, work, exe.data(), static_cast<int64_t>(exe.size()));
  } else {
    PutU16(a + kMacroDateField, nowDate);
    PutU16(a + kMacroTimeField, nowTime);
    PutI32(a + kInterfaceLengthField, macroSize + kInterfaceHeaderSize);
    written = WriteBytes(c, work, exe.data(), originalSize) &&
              WriteAll(c, work, Made(r, OutputKind::InterfaceFile)->bytes);
  }
  if (!written) {
    CloseFile(c, work);  // still incomplete: the partial copy goes
    return false;
  }
  if (!CompleteOutput(c, work)) return false;
  ShowLine(c, text::kBurnedIn);
  return true;
}

// Writes korui.dat and korcfg.dat, each when the compile made it, into the
// directory of the editor name. Returns success (false when there is
// neither).
bool WriteSeparateFiles(CommandState& c, const CompileResult& r) {
  const OutputFile* files[2] = {Made(r, OutputKind::InterfaceFile), Made(r, OutputKind::SettingsFile)};
  // A unit without code and settings has nothing to install: no success
  // to report.
  if (!files[0] && !files[1]) return false;
  std::vector<int> slots;
  auto drop = [&] {
    for (int slot : slots) CloseFile(c, slot);  // still incomplete: removed
  };
  for (int which = 0; which < 2; ++which) {
    if (!files[which]) continue;
    std::string path = DirectoryOf(c.names.editorName) + files[which]->path;
    ShowLine(c, Format(which == 0 ? text::kCreatingInterfaceFile : text::kCreatingSettingsFile,
                       {path}));
    int slot = CreateReplacement(c, path);
    if (slot < 0) {
      drop();
      return false;
    }
    slots.push_back(slot);
    if (!WriteAll(c, slot, files[which]->bytes)) {
      drop();
      return false;
    }
  }
  // The editor reads the two as one interface: the old pair is replaced
  // only when both new files are complete.
  return CompleteOutputs(c, slots);
}

}  // namespace

std::string HomeDirectory() {
  if (auto profile = platform::GetEnv("USERPROFILE")) return *profile;
  auto drive = platform::GetEnv("HOMEDRIVE");
  auto path = platform::GetEnv("HOMEPATH");
  if (drive || path) return drive.value_or("") + path.value_or("");
  return platform::GetEnv("HOME").value_or("");
}

bool InstallInterface(CommandState& c, const CompileResult& r) {
  bool ok = false;
  if (!c.options.separateFiles) {
    // Failures while burning in are shown as warnings and leave the way to
    // the separate files open.
    int saved = c.diag.messageMode;
    c.diag.messageMode = 1;
    try {
      ok = BurnIntoEditor(c, r);
    } catch (const FatalStop&) {
      c.diag.messageMode = saved;
      throw;
    }
    c.diag.messageMode = saved;
  }
  const IntSlot* flags = FindIntSlot(kGuiStartupFlags);
  SettingsImage settings;
  std::copy_n(r.settingsImage.begin(), std::min(r.settingsImage.size(), settings.bytes.size()),
              settings.bytes.begin());
  bool alsoFiles = (settings.Slot(flags->slot) & kSeparateFilesFlags) != 0;
  if (alsoFiles) {
    c.options.separateFiles = true;
    c.options.noPrompt = true;
  }
  if (!ok || alsoFiles) {
    if (!c.options.separateFiles) ShowLine(c, text::kBurnInContinuing);
    bool yes = c.options.separateFiles ||
               (!c.options.noPrompt && AnswerIsYes(AskLine(c, text::kAskSeparateFiles, kAnswerLength)));
    if (yes && WriteSeparateFiles(c, r)) {
      ShowLine(c, text::kSeparateFilesCreated);
      ok = true;
    }
  }
  if (!ok) ReportNoPos(c, msg::kBurnInFailed, {c.names.editorName});
  return ok;
}

}  // namespace zk::driver
