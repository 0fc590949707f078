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
#include "driver/list_files.h"
#include "driver/state.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/symbols.h"
#include "output/binding_source.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "platform/platform.h"

namespace zk::driver {

using namespace base;

namespace {

// The code buffer asks for this much and settles for less.
constexpr int32_t kCodeCapacity = 0xffe0;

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

// Starts one child run with the words of `vec` and waits for it. Returns
// its exit status, or -1 when it could not be started.
int RunChild(DriverState& c, const std::vector<std::string>& vec) {
  c.console->Flush();
  std::vector<std::string> args = vec;
  // The quotes only group the path on a command line; the child sees it bare.
  args[0] = WithoutQuotes(args[0]);
  int error = 0;
  int status = platform::SpawnAndWait(c.selfPath, args, error);
  if (status < 0) {
    PutText(c, Format(text::kSpawnError, {error, c.selfPath}));
    return -1;
  }
  return status;
}

// A child's result joins the parent's exit status: scripts and make see the
// worst of all. A child that could not be started, or that ended other than
// by returning a status of its own (a signal), counts as an error.
void TakeChildStatus(DriverState& c, int status) {
  int level = status < 0 || status > 2 ? 2 : status;
  if (level > c.diag.exitLevel) c.diag.exitLevel = level;
}

// Every file the run may write, apart from work files.
std::vector<std::string> OutputNames(DriverState& c) {
  const CompileOptions& o = c.options;
  const FileNames& n = c.names;
  std::vector<std::string> names;
  if (o.burnIn) {
    if (o.separateFiles) {
      names.push_back(DirectoryOf(n.editorName) + kInterfaceFileName);
      names.push_back(DirectoryOf(n.editorName) + kSettingsFileName);
    } else if (!n.editorName.empty()) {
      names.push_back(n.editorName);
    }
  } else {
    names.push_back(n.outputName);
  }
  if (o.bindingSource) {
    names.push_back(n.headerName);
    if (o.debugInfo) names.push_back(CompleteName(true, ".mac", n.sourceName, ""));
  }
  if (o.writeMap) names.push_back(n.mapName);
  return names;
}

// Whether two output names lead to one file, existing or not.
bool SameOutput(const std::string& a, const std::string& b) {
  auto key = [](const std::string& name) {
    return platform::FullPath(platform::NativePath(platform::LinkTarget(name)));
  };
  return platform::SameFile(a, b) || key(a) == key(b);
}

// A source named like one of its outputs (x.mac, or x.c with -a) would be
// overwritten by a good compile and removed by a failed one; of two outputs
// of one name (a map named korui.dat with -s) the later would silently
// replace the earlier.
void RefuseOutputOverSource(DriverState& c) {
  std::vector<std::string> names = OutputNames(c);
  for (size_t i = 0; i < names.size(); ++i) {
    if (platform::SameFile(names[i], c.names.sourceName))
      ReportNoPos(c, msg::kOutputIsSource, {names[i]});
    for (size_t j = 0; j < i; ++j)
      if (SameOutput(names[i], names[j])) ReportNoPos(c, msg::kOutputIsOutput, {names[i]});
  }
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
        if (!value.empty()) c.names.editorName = value;
        break;
      case 's':
        o.separateFiles = true;
        o.burnIn = true;
        if (!value.empty()) c.names.editorName = value;
        break;
      case 'm':
        o.writeMap = true;
        if (!value.empty()) c.names.mapName = value;
        break;
      case 'd': frontend::DefineFromCommandLine(c, value.c_str()); break;
      case 'v': o.debugInfo = true; break;
      case 'q': o.quiet = true; break;
      case 'i': o.forceInternal = true; break;
      case '-':
        if (base::EqualsNoCase(value, "show_defines")) return RunMode::ShowDefines;
        if (base::EqualsNoCase(value, "version")) return RunMode::ShowVersion;
        if (base::EqualsNoCase(value, "help")) return RunMode::ShowHelp;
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
    if (IsPattern(first)) {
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
  if (IsPattern(first)) return RunMode::CompileMany;
  FileNames& n = c.names;
  n.sourceName = WithoutQuotes(first);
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
  if (c.options.writeMap) NameMap(c);
  RefuseOutputOverSource(c);
  if (c.options.writeMap) output::CreateMapFile(c);

  decls::CompileUnit(c);
  c.unit.declContext = CTX_TOP;
  if (!c.options.bindingSource) output::RecordPublics(c);
  decls::EmitKeyTables(c);
  codegen::RecordVariables(c, c.sym.global, 0);
  frontend::ReleaseScope(c, true, !c.unit.forwardMode);
  output::FinishPublicsBlock(c);
  codegen::ResolveFixups(c, true);
  decls::FinishMenus(c);
  // The binding source, the debugger information and the compiled file
  // are written only after a compile without errors; the map is written
  // in any case.
  if (c.options.bindingSource) {
    output::WriteBindingSource(c);
    if (c.internalMode && c.options.debugInfo) output::WriteDebugOnlyFile(c);
  }
  if (c.options.writeMap) output::WriteMap(c);
  if (!c.options.bindingSource) output::WriteOutputs(c);
}

void CompileMany(DriverState& c, const std::vector<std::string>& args) {
  PutLine(c, text::kCompilingMultiple);
  const std::vector<std::string> fixed = {"\"" + c.selfPath + "\"", "-q", "-!"};
  std::vector<std::string> vec = fixed;
  bool burnPending = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsOption(arg)) {
      vec.push_back(arg);
      // Any letter case: the options before a pattern or a list reach each
      // of its files, and a burn-in must not be repeated for every one.
      burnPending = burnPending || IsBurnInOption(arg);
      continue;
    }
    if (arg[0] != '@' && !IsPattern(arg)) {
      vec.push_back(arg);
      int status = RunChild(c, vec);
      TakeChildStatus(c, status);
      if (status < 0) return;
      burnPending = false;
      vec = fixed;
      continue;
    }
    if (burnPending) {
      PutText(c, text::kCantBurninMultiple);
      c.diag.exitLevel = 2;
      return;
    }
    // The options written before the list or pattern apply to each of its
    // files, as they would to a source named on its own.
    std::optional<std::vector<RunWords>> runs =
        ExpandListArgument(c, arg, RunWords(vec.begin() + fixed.size(), vec.end()));
    if (!runs) return;
    if (runs->empty()) ReportNoPos(c, msg::kNoFilesMatching, {arg});
    for (const RunWords& run : *runs) {
      std::vector<std::string> child = fixed;
      child.insert(child.end(), run.begin(), run.end());
      int status = RunChild(c, child);
      TakeChildStatus(c, status);
      if (status < 0) return;
    }
    vec = fixed;
  }
}

int Finish(DriverState& c) {
  if (c.finished) return c.diag.exitLevel;
  c.finished = true;
  CloseAllFiles(c);
  // No stale compiled file or map stays beside a source that failed (the
  // binding source is a pair: its declarations go with the definitions);
  // a map written by this run describes the failed compile and stays. A
  // name that does not exist needs no erasing (on a read-only file system the
  // removal would fail even then), a directory is no stale output, and the
  // source itself is never taken for it.
  if (!c.macroFileOpened && c.sourceOpened && !c.options.burnIn && c.diag.exitLevel >= 2) {
    for (const std::string* stale : {&c.names.outputName, &c.names.headerName, &c.names.mapName}) {
      if (stale->empty() || (stale == &c.names.headerName && !c.options.bindingSource) ||
          (stale == &c.names.mapName && (!c.options.writeMap || c.mapWritten)))
        continue;
      if (!platform::PathExists(*stale) || platform::SameFile(*stale, c.names.sourceName) ||
          platform::IsSpecialFile(*stale) || platform::IsDirectory(*stale))
        continue;
      int error = RemovePath(c, *stale);
      if (error != 0 && !platform::IsNotFoundError(error))
        ReportNoPos(c, msg::kErrorErasing, {*stale});
    }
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
      case RunMode::ShowVersion:
        // Asked for by name, the banner is shown even after -q.
        if (!c.diag.bannerShown || c.options.quiet) {
          c.options.quiet = false;
          ShowBanner(c);
        }
        break;
      case RunMode::ShowHelp: ShowUsage(c); break;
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
