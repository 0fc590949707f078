#include "driver/compile.h"

#include <memory>
#include <new>
#include <optional>

#include "codegen/fixups.h"
#include "decls/keydefs.h"
#include "decls/menus.h"
#include "decls/unit.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "frontend/symbols.h"
#include "output/binding_source.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"
#include "output/state.h"
#include "base/text.h"

namespace zk {

namespace {

using output::OutputState;

// The code buffer asks for this much and settles for less.
constexpr int32_t kCodeCapacity = 0xffe0;

// The names every compile starts with, and those the request defines.
void EnterNames(OutputState& c, const CompileRequest& request) {
  frontend::EnterPredefinedSymbols(c);
  frontend::EnterSpecialNames(c);
  frontend::InitReservedWords(c);
  for (const frontend::Define& d : request.defines) frontend::EnterDefine(c, d);
  if (c.options.burnIn || c.options.separateFiles) {
    if (Symbol* ui = frontend::FindSymbol(c, c.sym.global, "_UI_MACRO_")) ui->value = 1;
  }
}

// Opens the main source and names what the compile will make.
void OpenUnit(OutputState& c, const CompileRequest& request, CompileResult& result) {
  c.code.capacity = kCodeCapacity;
  c.code.bytes = base::AllocateHalving(c, c.code.capacity);
  base::NameSource(c);
  c.files.mainSourceSlot = frontend::OpenSource(c, nullptr, c.names.sourceName);
  result.sourceOpened = true;
  base::ShowLine(c, "");
  base::FileHeader(c, 0);
  base::NameOutputs(c);
  if (c.options.writeMap) base::NameMap(c);
  if (request.outputsNamed) request.outputsNamed(c);
}

// The unit, the passes at its end, and the files it makes: the binding
// source, the debugger information and the compiled file only after a
// compile without errors, the map in any case.
void CompileUnit(OutputState& c) {
  decls::CompileUnit(c);
  c.unit.declContext = CTX_TOP;
  if (!c.options.bindingSource) output::RecordPublics(c);
  decls::EmitKeyTables(c);
  codegen::RecordVariables(c, c.sym.global, 0);
  frontend::ReleaseScope(c, true, !c.unit.forwardMode);
  output::FinishPublicsBlock(c);
  codegen::ResolveFixups(c, true);
  decls::FinishMenus(c);
  if (c.options.bindingSource) {
    output::WriteBindingSource(c);
    if (c.internalMode && c.options.debugInfo) output::WriteDebugOnlyFile(c);
  }
  output::WriteMap(c);
  if (!c.options.bindingSource) output::WriteOutputs(c);
}

}  // namespace

CompileResult Compile(const CompileRequest& request) {
  CompileResult result;
  StringConsole text;
  std::optional<MessageLog> ownLog;
  MessageLog& log = request.log ? *request.log : ownLog.emplace(text);
  size_t firstRecord = log.records.size();
  auto c = std::make_unique<OutputState>(log, request.sources, request.test);
  c->options = request.options;
  c->names = request.names;
  c->homeDirectory = request.homeDirectory;
  c->sym.index.collecting = request.collectSymbols;
  try {
    try {
      EnterNames(*c, request);
      OpenUnit(*c, request, result);
      CompileUnit(*c);
    } catch (const std::bad_alloc&) {
      base::ReportNoPos(*c, msg::kOutOfMemory);
    }
  } catch (const FatalStop&) {
    result.fatal = true;
    // What the index knew up to the stop is worth more to an editor than
    // nothing: an unfinished line is a fatal error as often as not.
    try {
      frontend::IndexOpenScopes(*c);
    } catch (const std::bad_alloc&) {
    }
  }
  // The sources are only read: closing them says nothing.
  c->finished = true;
  base::CloseAllFiles(*c);
  // A text of its own ends its last line, as zk32's finish step does.
  if (!request.log && log.diag.linePending) base::NewLine(*c);

  result.messages.assign(log.records.begin() + static_cast<long>(firstRecord), log.records.end());
  result.text = std::move(text.output);
  result.exitLevel = log.diag.exitLevel;
  result.names = c->names;
  result.sources = log.sourceList;
  result.outputs = std::move(c->outputs);
  result.interfaceMode = c->results.interfaceMode;
  result.settingsImage.assign(c->settings.bytes.begin(), c->settings.bytes.end());
  if (request.collectSymbols) result.symbols = std::move(c->sym.index.index);
  if (request.keepState) *request.keepState = std::move(c);
  return result;
}

bool ApplyOptionWords(CompileRequest& request, const std::vector<std::string>& words,
                      std::string* bad) {
  CompileOptions& o = request.options;
  for (const std::string& word : words) {
    char letter = word.size() > 1 && (word[0] == '-' || word[0] == '/')
                      ? static_cast<char>(base::ToLower(static_cast<unsigned char>(word[1])))
                      : '\0';
    std::string value = word.size() > 2 ? word.substr(2) : "";
    bool ok = true;
    switch (letter) {
      case 'm':
        o.writeMap = true;
        if (!value.empty()) request.names.mapName = value;
        break;
      case 'v': o.debugInfo = true; break;
      case 'i': o.forceInternal = true; break;
      case 'a': o.bindingSource = true; break;
      case 'c': o.configAsMacro = true; break;
      case 'q': o.quiet = true; break;
      case '~': o.altImageKind = true; break;
      case 'd': {
        frontend::Define d;
        ok = frontend::ParseDefine(value, d);
        if (ok) request.defines.push_back(d);
        break;
      }
      default: ok = false; break;
    }
    if (!ok) {
      if (bad) *bad = word;
      return false;
    }
  }
  return true;
}

}  // namespace zk
