#include "output/burn_in.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "format/settings.h"
#include "output/interface_image.h"
#include "output/state.h"
#include "platform/platform.h"

namespace zk::output {

using namespace base;
using namespace format;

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
int CreateReplacement(OutputState& c, const std::string& target) {
  return CreateOutput(c, target,
                      FileExists(target, &c.files.searches) ? msg::kCannotCreateWorkFile
                                                             : msg::kErrorOpening);
}

// Names the editor's executable when the user gave none: the first of the
// default names that exists, else the last one tried.
void NameDefaultEditor(OutputState& c) {
  for (const char* base : kDefaultEditorBases) {
    c.names.editorBase = base;
    c.names.editorName.clear();
    NameEditor(c);
    if (FileExists(c.names.editorName, &c.files.searches)) return;
  }
}

int OpenEditor(OutputState& c) {
  if (c.names.editorName.empty()) NameDefaultEditor(c);
  ShowLine(c, "");
  ShowLine(c, Format(text::kBurningInto, {c.names.editorName}));
  return OpenFile(c, 'u', c.names.editorName);
}

// The whole executable; false after a message when it cannot be read.
bool ReadWhole(OutputState& c, int slot, std::vector<uint8_t>& buffer) {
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

bool WriteBytes(OutputState& c, int slot, const uint8_t* bytes, int64_t n) {
  return WriteFile(c, n, bytes, slot);
}

// Writes the settings file: the whole interface image marked as settings.
bool WriteSettingsImage(OutputState& c, int slot) {
  std::vector<uint8_t> image = InterfaceImageBytes(c, IMAGE_SETTINGS);
  return WriteBytes(c, slot, image.data(), static_cast<int64_t>(image.size()));
}

bool AnswerIsYes(const std::string& answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

}  // namespace

int64_t WriteInterfacePart(OutputState& c, int slot) {
  std::vector<uint8_t> header = EncodeInterfaceHeader(c.iface.header);
  BlockSizes s = OutputBlockSizes(c);
  bool ok = WriteBytes(c, slot, header.data(), static_cast<int64_t>(header.size())) &&
            WriteBytes(c, slot, c.unit.keyArea.data(), s.keys) &&
            WriteBytes(c, slot, c.publics.bytes.data(), s.publics) &&
            WriteBytes(c, slot, c.code.bytes.get(), s.code);
  if (!ok) return -1;
  return kInterfaceHeaderSize + static_cast<int64_t>(s.keys) + s.publics + s.code;
}

bool BurnIntoEditor(OutputState& c, int32_t macroSize) {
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
  if (c.unit.interfaceMode) {
    PutU16(a + kConfigDateField, nowDate);
    PutU16(a + kConfigTimeField, nowTime);
    a[kImageKindField] = c.options.altImageKind ? IMAGE_INTERFACE_ALT : IMAGE_INTERFACE;
    std::copy(c.settings.bytes.begin(), c.settings.bytes.end(), a + kInterfaceHeaderSize);
  }
  if (macroSize == 0 && !c.unit.interfaceMode) return false;

  int work = CreateReplacement(c, c.names.editorName);
  if (work < 0) return false;
  bool written;
  if (macroSize == 0) {
    written = WriteBytes(c, work, exe.data(), static_cast<int64_t>(exe.size()));
  } else {
    PutU16(a + kMacroDateField, nowDate);
    PutU16(a + kMacroTimeField, nowTime);
    PutI32(a + kInterfaceLengthField, macroSize + kInterfaceHeaderSize);
    written = WriteBytes(c, work, exe.data(), originalSize) && WriteInterfacePart(c, work) >= 0;
  }
  if (!written) {
    CloseFile(c, work);  // still incomplete: the partial copy goes
    return false;
  }
  if (!CompleteOutput(c, work)) return false;
  ShowLine(c, text::kBurnedIn);
  return true;
}

bool WriteSeparateFiles(OutputState& c, bool interfaceFile, bool settingsFile) {
  // A unit without code and settings has nothing to install: no success
  // to report.
  if (!interfaceFile && !settingsFile) return false;
  std::vector<int> slots;
  auto drop = [&] {
    for (int slot : slots) CloseFile(c, slot);  // still incomplete: removed
  };
  for (int which = 0; which < 2; ++which) {
    if (!(which == 0 ? interfaceFile : settingsFile)) continue;
    std::string path =
        DirectoryOf(c.names.editorName) + (which == 0 ? kInterfaceFileName : kSettingsFileName);
    ShowLine(c, Format(which == 0 ? text::kCreatingInterfaceFile : text::kCreatingSettingsFile,
                       {path}));
    int slot = CreateReplacement(c, path);
    if (slot < 0) {
      drop();
      return false;
    }
    slots.push_back(slot);
    bool ok = which == 0 ? WriteInterfacePart(c, slot) >= 0 : WriteSettingsImage(c, slot);
    if (!ok) {
      drop();
      return false;
    }
  }
  // The editor reads the two as one interface: the old pair is replaced
  // only when both new files are complete.
  return CompleteOutputs(c, slots);
}

bool InstallInterface(OutputState& c) {
  int32_t macroSize = MacroSize(c);
  bool ok = false;
  if (!c.options.separateFiles) {
    // Failures while burning in are shown as warnings and leave the way to
    // the separate files open.
    int saved = c.diag.messageMode;
    c.diag.messageMode = 1;
    try {
      ok = BurnIntoEditor(c, macroSize);
    } catch (const FatalStop&) {
      c.diag.messageMode = saved;
      throw;
    }
    c.diag.messageMode = saved;
  }
  const IntSlot* flags = FindIntSlot(kGuiStartupFlags);
  bool alsoFiles = (c.settings.Slot(flags->slot) & kSeparateFilesFlags) != 0;
  if (alsoFiles) {
    c.options.separateFiles = true;
    c.options.noPrompt = true;
  }
  if (!ok || alsoFiles) {
    if (!c.options.separateFiles) ShowLine(c, text::kBurnInContinuing);
    bool yes = c.options.separateFiles ||
               (!c.options.noPrompt && AnswerIsYes(AskLine(c, text::kAskSeparateFiles, kAnswerLength)));
    if (yes && WriteSeparateFiles(c, macroSize != 0, c.unit.interfaceMode)) {
      ShowLine(c, text::kSeparateFilesCreated);
      ok = true;
    }
  }
  if (!ok) ReportNoPos(c, msg::kBurnInFailed, {c.names.editorName});
  return ok;
}

}  // namespace zk::output
