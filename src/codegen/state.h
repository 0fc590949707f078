// The code generator's share of a run: the code buffer with the global
// fixups, the modes of the declaration being read, the record of the code
// body being compiled, the calls whose arguments are being compiled, and
// what the listings need recorded along the way. The declarations' share
// of the run is built on it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codegen/debug_records.h"
#include "codegen/emit.h"
#include "codegen/fixups.h"
#include "codegen/map_records.h"
#include "format/builtins.h"
#include "frontend/state.h"

namespace zk {

// Which construct of the unit is being compiled: what a statement list
// ends at, where data and jumps go and how a constant string is loaded
// depend on it. The order is relied on (CTX_PROC and after are bodies).
enum DeclContext : int {
  CTX_TOP = 0,
  CTX_HELPDATA = 1,
  CTX_CONFIG = 2,
  CTX_PROC = 3,
  CTX_KEYS = 4,
  CTX_MENU = 5,
  CTX_CMDMAP = 6,
};

// The construct being compiled and the modes of the declaration being
// read, which the declarations set and the code generator follows.
struct UnitState {
  int declContext = CTX_TOP;
  bool forwardMode = false;   // a forward declaration: headers only
  bool externalMode = false;  // inside a dll or binary block
  bool publicMode = false;    // the header after public/protected
  Symbol* currentProc = nullptr;
};

}  // namespace zk

namespace zk::codegen {

// What belongs to the code body being compiled (a procedure, a key's or a
// menu item's routine), apart from the whole run: made afresh when a body
// begins. At the top level it serves the code that constants and initial
// values leave while they are computed.
struct BodyState {
  FixupTable fixups;  // the body's jumps and jump-target markers
  // A body's own: the offsets of an earlier body, compacted since, mean
  // nothing in this one.
  LookBack lookBack;
  FrameState frame;
  int32_t breakTarget = 0;     // where `break` jumps (a placeholder); 0 outside loops
  int32_t continueTarget = 0;  // where `continue` jumps; 0 outside loops
  bool exitMarked = false;     // a break, goto, halt or return was compiled
  int conditionFlag = 0;       // the expression ended in a comparison, not an assignment
  std::vector<int32_t> cuts;   // the bytes the shortened jumps give up (ShortenJumps)

  // Starts the state of a new body whose code begins at `codeStart`. The
  // fixup table and the cuts keep their storage, so that a body costs no
  // allocation once an earlier one had as many jumps.
  void Begin(int32_t codeStart, int32_t paramBytes) {
    std::vector<Fixup> entries = std::move(fixups.entries);
    std::vector<int32_t> kept = std::move(cuts);
    entries.clear();
    *this = BodyState{};
    fixups.entries = std::move(entries);
    cuts = std::move(kept);
    frame.codeStart = codeStart;
    frame.paramBytes = paramBytes;
  }
};

// A call whose arguments are being compiled, for the note of a message
// among them: the callee (what it takes is worked out only for a note) and
// how many arguments came so far.
struct CallNote {
  const format::BuiltinEntry* builtin = nullptr;
  const Symbol* procedure = nullptr;
  int given = 0;
  Position at;  // the callee's name
};

struct ParseState : frontend::FrontState {
  using FrontState::FrontState;

  int nesting = 0;  // open levels of expressions and statements (NestingLevel)

  CodeBuffer code;
  FixupTable globalFixups;  // absolute references, patched at the end of the run
  UnitState unit;
  BodyState body;
  bool inArgumentList = false;
  std::map<std::string, ParamDescriptor> signatures;  // built-in signatures in use
  DebugRecords debug;
  MapRecords map;

  std::vector<CallNote> calls;  // innermost last

  // `#define`, with the current token after the word: it declares a
  // constant, which the declarations' state built on this one does.
  virtual void CompileDefine() = 0;
  bool IsBuiltinCommand(const frontend::NameKey& key) const override;
  // Hints of the parsers: the call a message stands in, the names meant,
  // a call without its brackets.
  void AddNotes(MessageRecord& m) override;
  std::string DescribeName(std::string_view name) const override;
};

// "an integer", "a string"...: a type as a note names it.
std::string TypeText(int32_t type);

// A call for as long as its arguments are compiled.
class CallContext {
 public:
  CallContext(ParseState& c, CallNote note) : c_(c) { c.calls.push_back(std::move(note)); }
  ~CallContext() { c_.calls.pop_back(); }
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

 private:
  ParseState& c_;
};

// Expressions and statements are compiled by recursion. Their depth is
// bounded far below what the stack holds (each level takes well under 2 KB,
// in the sanitizer build too), so that a source nested without end gets a
// message and the finish step instead of a crash.
constexpr int kMaxNesting = 500;

// One level of nesting for as long as it lives; the level past kMaxNesting
// is the fatal "Nesting exceeds %d levels".
class NestingLevel {
 public:
  explicit NestingLevel(ParseState& c);
  ~NestingLevel() { --c_.nesting; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  ParseState& c_;
};

}  // namespace zk::codegen
