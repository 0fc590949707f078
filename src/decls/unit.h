// Unit-wide state of the compilation unit: which construct is being
// compiled and the modes of the declaration being read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Symbol;

enum DeclContext : int {
  CTX_TOP = 0,
  CTX_HELPDATA = 1,
  CTX_CONFIG = 2,
  CTX_PROC = 3,
  CTX_KEYS = 4,
  CTX_MENU = 5,
  CTX_CMDMAP = 6,
};

struct UnitState {
  int declContext = CTX_TOP;
  bool forwardMode = false;   // a forward declaration: headers only
  bool externalMode = false;  // inside a dll or binary block
  bool publicMode = false;    // the header after public/protected
  bool mainCodePresent = false;
  Symbol* currentProc = nullptr;
  // Description lines ($ lines): the first one as written, the later ones
  // to be packed.
  std::string firstDescription;
  bool descriptionTaken = false;
  std::vector<std::string> descriptionLines;
  // Interface mode: a configuration section turns the output into an
  // interface image (set by the configuration section's compiler).
  bool interfaceMode = false;
  // The key tables serialised for the compiled file (empty: none).
  std::vector<uint8_t> keyArea;
  // For the interface header: the key-area offset of the keydef named
  // PromptKeys, and the code offset of the text of the helpdef named
  // KeyAssignments; -1 when there is none.
  int32_t promptKeysOffset = -1;
  int32_t keyAssignmentsOffset = -1;
};

namespace codegen {
struct ParseState;
}

namespace decls {

using codegen::ParseState;

// The top level: reads declarations until the end of the main source.
void CompileUnit(ParseState& c);
// From the word `proc` to the end of the procedure (only the header in
// forward and external mode).
Symbol* CompileProcedure(ParseState& c, int32_t resultType);
// `[integer | string] proc ...`
Symbol* CompileProcedureHeaderStart(ParseState& c);
void BeginProcedureCode(ParseState& c, int32_t paramBytes);
void EndProcedure(ParseState& c, int32_t resultType, const std::string& name);
void ExpectEnd(ParseState& c, const std::string& name);
// A routine without parameters: the code of a key binding, of a menu
// item's command, value or closing behaviour, of a command map's entry.
// BeginRoutine returns its start, EndRoutine its length.
int32_t BeginRoutine(ParseState& c);
int32_t EndRoutine(ParseState& c);
// Declares a procedure, menu, keydef, cmdmap, helpdef or datadef (global),
// completing a forward declaration; advances past the name. `found` tells
// whether the name existed before.
Symbol* DeclareRoutine(ParseState& c, int32_t type, int32_t kind, bool* found = nullptr);

}  // namespace decls

}  // namespace zk
