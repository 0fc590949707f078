#include "driver/driver.h"

#include <cstdio>
#include <new>

#include "base/text.h"
#include "codegen/builtins.h"
#include "driver/burn_in.h"
#include "driver/compile.h"
#include "driver/list_files.h"
#include "driver/state.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/symbols.h"
#include "platform/platform.h"

namespace zk::driver {

using namespace base;

bool CommandState::IsBuiltinCommand(const frontend::NameKey& key) const {
  return codegen::FindBuiltinKey(internalMode, key) != nullptr;
}

namespace {


std::string WithoutQuotes(const std::string& s) {
  std::string out;
  for (char ch : s)
    if (ch != '"') out += ch;
  return out;
}

enum class MenuResult { Go, Quit };

MenuResult AskUser(CommandState& c) {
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
int RunChild(CommandState& c, const std::vector<std::string>& vec) {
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
void TakeChildStatus(CommandState& c, int status) {
  int level = status < 0 || status > 2 ? 2 : status;
  if (level > c.diag.exitLevel) c.diag.exitLevel = level;
}

// Every file the run may write, apart from work files.
std::vector<std::string> OutputNames(CommandState& c) {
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
    if (o.debugInfo) names.push_back(CompleteName(*c.sources, true, ".mac", n.sourceName, ""));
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
void RefuseOutputOverSource(CommandState& c) {
  std::vector<std::string> names = OutputNames(c);
  for (size_t i = 0; i < names.size(); ++i) {
    if (platform::SameFile(names[i], c.names.sourceName))
      ReportNoPos(c, msg::kOutputIsSource, {names[i]});
    for (size_t j = 0; j < i; ++j)
      if (SameOutput(names[i], names[j])) ReportNoPos(c, msg::kOutputIsOutput, {names[i]});
  }
}

void ShowDefines(CommandState& c) {
  for (const frontend::PredefinedSymbol& p : frontend::kPredefinedSymbols) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%s %d\n", p.name, p.value);
    c.console->Write(line, static_cast<size_t>(n));
  }
}

// Creating the map empties the file of its name: never the source being
// compiled, nor an output of the same run. Its work file is made before the
// unit is compiled, so that a map that cannot be written stops the run
// before the compile, and it takes slot 0, below any file the run reads.
void CreateMapFile(CommandState& c) {
  const FileNames& n = c.names;
  if (n.mapName == n.sourceName || n.mapName == n.outputName ||
      (c.options.bindingSource && n.mapName == n.headerName)) {
    ReportNoPos(c, msg::kErrorCreating, {n.mapName});
    return;
  }
  int top = c.files.top;
  c.files.top = -1;
  int slot = CreateOutput(c, n.mapName, msg::kErrorCreating);
  c.files.top = top;
  if (slot < 0) return;
  c.files.mapSlot = slot;
}

// Once the compile has named its outputs: none may replace the source or
// another output, and the map's work file is made.
void PrepareOutputs(CommandState& c, const FileNames& named) {
  c.names.sourceName = named.sourceName;
  c.names.outputName = named.outputName;
  c.names.headerName = named.headerName;
  c.names.mapName = named.mapName;
  c.sourceOpened = true;
  RefuseOutputOverSource(c);
  if (c.options.writeMap) CreateMapFile(c);
}

// Writes what the compile made, in the order it was made. A file that
// cannot be written ends the run with its message, as the compile's own
// fatal messages do.
void WriteOutputs(CommandState& c, const CompileResult& r) {
  const std::vector<OutputFile>& out = r.outputs;
  for (size_t i = 0; i < out.size(); ++i) {
    const OutputFile& f = out[i];
    switch (f.kind) {
      case OutputKind::Map:
        if (c.files.mapSlot < 0) break;
        WriteFile(c, static_cast<int64_t>(f.bytes.size()), f.bytes.data(), c.files.mapSlot);
        // Renamed into place when the finish step closes it.
        c.files.slots[c.files.mapSlot].deleteOnClose = false;
        c.mapWritten = true;
        break;
      case OutputKind::BindingDefinitions: {
        // The declarations follow the definitions; the two take their
        // places together, or neither does.
        if (i + 1 >= out.size() || out[i + 1].kind != OutputKind::BindingDeclarations) break;
        const OutputFile& h = out[++i];
        ShowLine(c, Format(text::kWritingOutput, {f.path}));
        int definitions = CreateOutput(c, f.path, msg::kErrorCreating);
        if (definitions < 0) return;
        c.files.outputSlot = definitions;
        c.macroFileOpened = true;
        int declarations = CreateOutput(c, h.path, msg::kErrorCreating);
        if (declarations < 0) return;
        c.files.headerSlot = declarations;
        if (!WriteFile(c, static_cast<int64_t>(f.bytes.size()), f.bytes.data(), definitions) ||
            !WriteFile(c, static_cast<int64_t>(h.bytes.size()), h.bytes.data(), declarations))
          return;
        CompleteOutputs(c, {definitions, declarations});
        break;
      }
      case OutputKind::DebugOnly:
      case OutputKind::Macro: {
        c.names.outputName = f.path;
        c.macroFileOpened = true;
        int slot = CreateOutput(c, f.path, msg::kErrorOpening);
        if (slot < 0) return;
        c.files.outputSlot = slot;
        ShowLine(c, Format(text::kWritingOutput, {f.path}));
        if (!WriteFile(c, static_cast<int64_t>(f.bytes.size()), f.bytes.data(), slot)) return;
        // The debugger's file takes its place when the finish step closes it.
        if (f.kind == OutputKind::Macro)
          CompleteOutput(c, slot);
        else
          c.files.slots[slot].deleteOnClose = false;
        break;
      }
      case OutputKind::BindingDeclarations:
      case OutputKind::InterfaceFile:
      case OutputKind::SettingsFile:
        break;  // written with the file they belong to
    }
  }
}

}  // namespace

std::string AskLine(CommandState& c, const std::string& prompt, int n) {
  return base::AskLine(c, prompt, n);
}

bool AskFileName(CommandState& c, std::string& name, const std::string& prompt) {
  std::string text = prompt;
  if (!name.empty()) text += "[" + name + "] ";
  std::string reply = AskLine(c, text, 254);
  if (reply.empty()) return false;
  name = reply;
  return true;
}

void StartUp(CommandState& c) {
  // The names a -d definition may clash with.
  frontend::EnterPredefinedSymbols(c);
  frontend::EnterSpecialNames(c);
  frontend::InitReservedWords(c);
  if (!c.console->IsConsole()) c.options.noPrompt = true;
  // Hints are for people: on a terminal unless asked otherwise; a program
  // reading the output gets the numbered lines alone.
  c.log.showHints = c.console->IsConsole();
}

RunMode ParseCommandLine(CommandState& c, const std::vector<std::string>& args) {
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
      case 'd': c.defines.push_back(frontend::DefineFromCommandLine(c, value.c_str())); break;
      case 'v': o.debugInfo = true; break;
      case 'q': o.quiet = true; break;
      case 'i': o.forceInternal = true; break;
      case '-':
        if (base::EqualsNoCase(value, "show_defines")) return RunMode::ShowDefines;
        if (base::EqualsNoCase(value, "version")) return RunMode::ShowVersion;
        if (base::EqualsNoCase(value, "help")) return RunMode::ShowHelp;
        if (base::EqualsNoCase(value, "hints")) c.log.showHints = true;
        if (base::EqualsNoCase(value, "no-hints")) c.log.showHints = false;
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

void CompileOne(CommandState& c) {
  CompileRequest request;
  request.options = c.options;
  request.names = c.names;
  request.defines = c.defines;
  request.homeDirectory = HomeDirectory();
  request.log = &c.log;
  request.test = &c.test;
  request.outputsNamed = [&c](base::BaseState& compile) { PrepareOutputs(c, compile.names); };
  if (c.keepCompile) request.keepState = &c.compiled;
  CompileResult result = Compile(request);
  c.sourceOpened = result.sourceOpened;
  c.names.sourceName = result.names.sourceName;
  c.names.outputName = result.names.outputName;
  c.names.headerName = result.names.headerName;
  c.names.mapName = result.names.mapName;
  WriteOutputs(c, result);
  if (c.options.burnIn && !result.fatal && c.diag.errorCount == 0 && !c.options.bindingSource)
    InstallInterface(c, result);
}

void CompileMany(CommandState& c, const std::vector<std::string>& args) {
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

int Finish(CommandState& c) {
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

int Run(CommandState& c, const std::vector<std::string>& args) {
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
