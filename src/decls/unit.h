// The compilation unit: the top level, procedures and their bodies, the
// routines of keys and menu items, forward declarations, dll and binary
// blocks, and what the unit leaves for the files made from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Symbol;

namespace decls {

struct DeclState;

// What the files made from the unit take from its declarations, besides
// the code.
struct UnitResults {
  // A key assignment was compiled: its routines are main code.
  bool mainCodePresent = false;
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

// The top level: reads declarations until the end of the main source.
void CompileUnit(DeclState& c);
// From the word `proc` to the end of the procedure (only the header in
// forward and external mode).
Symbol* CompileProcedure(DeclState& c, int32_t resultType);
// `[integer | string] proc ...`
Symbol* CompileProcedureHeaderStart(DeclState& c);
void BeginProcedureCode(DeclState& c, int32_t paramBytes);
void EndProcedure(DeclState& c, int32_t resultType, const std::string& name);
void ExpectEnd(DeclState& c, const std::string& name);
// A routine without parameters: the code of a key binding, of a menu
// item's command, value or closing behaviour, of a command map's entry.
// BeginRoutine returns its start, EndRoutine its length.
int32_t BeginRoutine(DeclState& c);
int32_t EndRoutine(DeclState& c);
// Declares a procedure, menu, keydef, cmdmap, helpdef or datadef (global),
// completing a forward declaration; advances past the name. `found` tells
// whether the name existed before.
Symbol* DeclareRoutine(DeclState& c, int32_t type, int32_t kind, bool* found = nullptr);

}  // namespace decls

}  // namespace zk
