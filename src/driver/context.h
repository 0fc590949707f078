// All state of one run of the compiler. Nothing lives in mutable globals,
// so that tests and the fuzzer can compile many sources in one process.
#pragma once

#include <map>
#include <string>

#include "codegen/emit.h"
#include "codegen/fixups.h"
#include "decls/unit.h"
#include "driver/console.h"
#include "driver/files.h"
#include "driver/messages.h"
#include "driver/options.h"
#include "frontend/lexer.h"
#include "frontend/predefined.h"
#include "frontend/symbols.h"
#include "output/debug_info.h"
#include "output/macro_file.h"
#include "output/map_file.h"

namespace zk {

// Seams for tests that need failures the machine does not produce.
struct TestHooks {
  int64_t allocationLimit = -1;  // largest block an allocation obtains
  int64_t diskSpace = -1;        // bytes the disk still takes
  bool failOpens = false;        // every open fails
};

struct Context {
  explicit Context(Console& out) : console(&out) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Console* console;
  std::string selfPath;  // the compiler's own program, for child runs
  CompileOptions options;
  FileNames names;
  bool internalMode = true;
  bool interfaceMode = false;
  Diagnostics diag;
  FileTable files;
  frontend::LexerState lex;
  SymbolState sym;
  UnitState unit;
  CodeBuffer code;
  TempAllocator temps;
  TempAllocator tempBackup;
  FixupTable routineFixups;
  FixupTable globalFixups;
  bool jumpOptOff = false;  // conditions are values here: no jump rewrites
  int conditionFlag = 0;    // the expression ended in a comparison, not an assignment
  bool inArgumentList = false;
  std::map<std::string, ParamDescriptor> signatures;  // built-in signatures in use
  int32_t continueTarget = 0;  // where `continue` jumps; 0 outside loops
  bool exitMarked = false;     // a break, goto, halt or return was compiled
  DebugState debug;
  OutputState out;
  MapState map;
  Symbol* specials[frontend::kSpecialCount] = {};
  bool finished = false;
  bool sourceOpened = false;
  bool macroFileOpened = false;
  TestHooks test;
};

}  // namespace zk
