// Unit-wide state of the compilation unit: which construct is being
// compiled and the modes of the declaration being read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

struct Context;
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
  int32_t procStart = 0;
  int32_t paramBytes = 0;
  int32_t localBytes = 0;
  int32_t procLength = 0;
  // Description lines ($ lines): the first one as written, the later ones
  // to be packed.
  std::string firstDescription;
  bool descriptionTaken = false;
  std::vector<std::string> descriptionLines;
};

namespace decls {

// The top level: reads declarations until the end of the main source.
void CompileUnit(Context& c);
// From the word `proc` to the end of the procedure (only the header in
// forward and external mode).
Symbol* CompileProcedure(Context& c, int32_t resultType);
// `[integer | string] proc ...`
Symbol* CompileProcedureHeaderStart(Context& c);
void BeginProcedureCode(Context& c, int32_t paramBytes);
void EndProcedure(Context& c, int32_t resultType, const std::string& name);
void ExpectEnd(Context& c, const std::string& name);
// A file name operand: "name" or ["name"] (relative to the main source's
// directory); its last token stays current. False when there is none and it
// is not required.
bool ReadFileName(Context& c, bool required, std::string& name);

}  // namespace decls

}  // namespace zk
