#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/fixups.h"
#include "decls/config.h"
#include "decls/keydefs.h"
#include "decls/menus.h"
#include "decls/unit.h"
#include "driver/state.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/symbols.h"
#include "output/macro_file.h"
#include "platform/platform.h"

namespace zk::driver {

using namespace base;

namespace {

// The code buffer asks for this much and settles for less.
constexpr int32_t kCodeCapacity = 0xffe0;

// Options begin with '-' or '/'. An absolute path also begins with '/' here,
// so an argument holding a second '/' is a path, not an option.
bool IsOption(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

bool HasWildcard(const std::string& arg) { return arg.find_first_of("*?") != std::string::npos; }

std::string Bounded(const std::string& s) { return s.size() > kNameMax ? s.substr(0, kNameMax) : s; }

std::string WithoutQuotes(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (ch != '"') out += ch;
  return out;
}

enum class MenuResult { Go, Quit };

MenuResult AskUser(DriverState& c) {
  for (;;) {
    PutLine(c, "B - Burnin/Configure editor");
    PutLine(c, "C - Compile stand-alone Macro");
    PutLine(c, "? - Show command-line parameters");
    NewLine(c);
    std::string choice = "?";
    if (!c.options.noPrompt) {
      choice = AskLine(c, "Choice: ", 10);
      if (choice.empty()) return MenuResult::Quit;
    }
    NewLine(c);
    switch (base::ToLower(static_cast<unsigned char>(choice[0]))) {
      case '?':
        c.options.showUsage = true;
        ShowUsage(c);
        return MenuResult::Quit;
      case 'b':
        c.options.burnIn = true;
        if (!AskFileName(c, c.names.sourceName, "Filename of interface file: "))
          return MenuResult::Quit;
        NameEditor(c);
        AskFileName(c, c.names.editorName, "Filename of The Corvath Editor:  ");
        NameEditor(c);
        return MenuResult::Go;
      case 'c':
        if (!AskFileName(c, c.names.sourceName, "Name of source file to compile: "))
          return MenuResult::Quit;
        return MenuResult::Go;
      default:
        break;
    }
  }
}

// Starts one child run with the words of `vec`; false when it could not start.
bool RunChild(DriverState& c, const std::vector<std::string>& vec) {
  c.console->Flush();
  std::vector<std::string> args = vec;
  // The quotes only group the path on a command line; the child sees it bare.
  args[0] = WithoutQuotes(args[0]);
  int error = 0;
  if (platform::SpawnAndWait(c.selfPath, args, error) < 0 && error != 0) {
    PutText(c, Format(text::kSpawnError, {error, c.selfPath}));
    return false;
  }
  return true;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

void ShowDefines(DriverState& c) {
  for (const frontend::PredefinedSymbol& p : frontend::kPredefinedSymbols) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%s %d\n", p.name, p.value);
    c.console->Write(line, static_cast<size_t>(n));
  }
}

}  // namespace

std::string AskLine(DriverState& c, const std::string& prompt, int n) {
  return base::AskLine(c, prompt, n);
}

bool AskFileName(DriverState& c, std::string& name, const std::string& prompt) {
  std::string text = prompt;
  if (!name.empty()) text += "[" + name + "] ";
  std::string reply = AskLine(c, text, 254);
  if (reply.empty()) return false;
  name = reply;
  return true;
}

void StartUp(DriverState& c) {
  frontend::EnterPredefinedSymbols(c);
  frontend::EnterSpecialNames(c);
  codegen::IndexBuiltins(c);
  decls::IndexEditorVariables(c);
  frontend::InitReservedWords(c);
  if (!c.console->IsConsole()) c.options.noPrompt = true;
}

RunMode ParseCommandLine(DriverState& c, const std::vector<std::string>& args) {
  CompileOptions& o = c.options;
  size_t i = 1;
  for (; i < args.size() && IsOption(args[i]); ++i) {
    const std::string& arg = args[i];
    char letter = arg.size() > 1 ? static_cast<char>(base::ToLower(
                                       static_cast<unsigned char>(arg[1])))
                                 : '\0';
    std::string value = arg.size() > 2 ? arg.substr(2) : "";
    switch (letter) {
      case '!': o.noPrompt = true; break;
      case '?': o.showUsage = true; return RunMode::Stop;
      case 'b':
        o.burnIn = true;
        if (!value.empty()) c.names.editorName = Bounded(value);
        break;
      case 's':
        o.separateFiles = true;
        o.burnIn = true;
        if (!value.empty()) c.names.editorName = Bounded(value);
        break;
      case 'm':
        o.writeMap = true;
        if (!value.empty()) c.names.mapName = Bounded(value);
        break;
      case 'd': frontend::DefineFromCommandLine(c, value.c_str()); break;
      case 'v': o.debugInfo = true; break;
      case 'q': o.quiet = true; break;
      case 'i': o.forceInternal = true; break;
      case '-':
        if (base::EqualsNoCase(value, "show_defines")) return RunMode::ShowDefines;
        break;
      case 'a': o.bindingSource = true; break;
      case 'c': o.configAsMacro = true; break;
      case '~': o.altImageKind = true; break;
      case 'x': break;
      default:
        ReportNoPos(c, msg::kInvalidOption, {arg});
        return RunMode::Stop;
    }
  }
  if (i >= args.size()) {
    if (args.size() <= 1) return RunMode::Interactive;
    PutLine(c, text::kNoSourceFile);
    return RunMode::Stop;
  }
  const std::string& first = args[i];
  if (o.burnIn) {
    if (HasWildcard(first)) {
      PutText(c, text::kCantBurninMultiple);
      return RunMode::Stop;
    }
    if (first[0] == '@') {
      PutText(c, text::kBurninNeedsSingle);
      return RunMode::Stop;
    }
  }
  int plain = 0;
  for (size_t k = 1; k < args.size(); ++k) {
    if (IsOption(args[k])) continue;
    if (args[k][0] == '@' || ++plain > 1) return RunMode::CompileMany;
  }
  if (HasWildcard(first)) return RunMode::CompileMany;
  FileNames& n = c.names;
  n.sourceName = WithoutQuotes(Bounded(first));
  n.outputName = WithoutQuotes(n.outputName);
  n.mapName = WithoutQuotes(n.mapName);
  n.editorName = WithoutQuotes(n.editorName);
  return RunMode::CompileOne;
}

void CompileOne(DriverState& c) {
  if (c.options.burnIn || c.options.separateFiles) {
    if (Symbol* ui = frontend::FindSymbol(c, c.sym.global, "_UI_MACRO_")) ui->value = 1;
  }
  c.code.capacity = kCodeCapacity;
  c.code.bytes = AllocateHalving(c, c.code.capacity);
  NameSource(c);
  c.files.mainSourceSlot = frontend::OpenSource(c, false, 0, 0, 0, c.names.sourceName);
  c.sourceOpened = true;
  ShowLine(c, "");
  FileHeader(c, 0);
  NameOutputs(c);
  NameMap(c);

  decls::CompileUnit(c);
  c.unit.declContext = CTX_TOP;
  if (!c.options.bindingSource) output::RecordPublics(c);
  decls::EmitKeyTables(c);
  frontend::ReleaseScope(c, true, !c.unit.forwardMode);
  output::FinishPublicsBlock(c);
  codegen::ResolveFixups(c, true);
  decls::FinishMenus(c);
  if (!c.options.bindingSource) output::WriteOutputs(c);
}

std::vector<std::string> ExpandListArgument(DriverState& c, const std::string& arg) {
  std::vector<std::string> entries;
  if (arg[0] == '@') {
    int slot = frontend::OpenSource(c, false, 0, 0, 0, arg.substr(1));
    if (slot < 0) return entries;
    while (c.files.slots[slot].isOpen && c.source.Current().currentChar != frontend::kEndOfFile) {
      std::string line = frontend::ReadLineInto(c, 254);
      if (!line.empty()) entries.push_back(line);
    }
    CloseFile(c, slot);
    return entries;
  }
  std::string dir = arg.substr(0, FileNamePart(arg));
  for (const platform::FoundEntry& e : platform::FindEntries(arg)) {
    std::string path = Bounded(dir + e.name);
    if (path.find('.') == std::string::npos) path = Bounded(path + ".s");
    entries.push_back(path);
  }
  return entries;
}

void CompileMany(DriverState& c, const std::vector<std::string>& args) {
  PutLine(c, text::kCompilingMultiple);
  std::vector<std::string> vec = {"\"" + c.selfPath + "\"", "-q", "-!"};
  bool burnPending = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsOption(arg)) {
      vec.push_back(arg);
      if (arg.size() > 1 && (arg[1] == 'b' || arg[1] == 's')) burnPending = true;
      continue;
    }
    if (arg[0] != '@' && !HasWildcard(arg)) {
      vec.push_back(arg);
      if (!RunChild(c, vec)) return;
      burnPending = false;
      vec.resize(3);
      continue;
    }
    if (burnPending) {
      PutText(c, text::kCantBurninMultiple);
      return;
    }
    std::vector<std::string> entries = ExpandListArgument(c, arg);
    if (entries.empty()) ReportNoPos(c, msg::kNoFilesMatching, {arg});
    for (const std::string& entry : entries) {
      std::vector<std::string> child(vec.begin(), vec.begin() + 3);
      for (const std::string& w : SplitWords(entry)) child.push_back(w);
      if (!RunChild(c, child)) return;
    }
    vec.resize(3);
  }
}

int Finish(DriverState& c) {
  if (c.finished) return c.diag.exitLevel;
  c.finished = true;
  CloseAllFiles(c);
  if (!c.macroFileOpened && c.sourceOpened && !c.options.burnIn && c.diag.exitLevel >= 2 &&
      !c.names.outputName.empty()) {
    int error = platform::RemoveFile(c.names.outputName);
    if (error != 0 && !platform::IsNotFoundError(error))
      ReportNoPos(c, msg::kErrorErasing, {c.names.outputName});
  }
  if (c.diag.linePending) NewLine(c);
  c.console->Flush();
  return c.diag.exitLevel;
}

int Run(DriverState& c, const std::vector<std::string>& args) {
  c.selfPath = args.empty() ? "zk32" : args[0];
  int result = 0;
  try {
    StartUp(c);
    switch (ParseCommandLine(c, args)) {
      case RunMode::Interactive:
        if (AskUser(c) == MenuResult::Go) CompileOne(c);
        break;
      case RunMode::CompileOne: CompileOne(c); break;
      case RunMode::CompileMany: CompileMany(c, args); break;
      case RunMode::ShowDefines: ShowDefines(c); break;
      case RunMode::Stop:
        ShowUsage(c);
        result = 2;
        break;
    }
    if (result != 0 && c.diag.exitLevel == 0) c.diag.exitLevel = result;
  } catch (const FatalStop&) {
  } catch (const std::bad_alloc&) {
    try {
      ReportNoPos(c, msg::kOutOfMemory);
    } catch (const FatalStop&) {
    }
  }
  return Finish(c);
}

}  // namespace zk::driver
