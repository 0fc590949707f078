// Unit-wide state of the compilation unit: which construct is being
// compiled and the modes of the declaration being read.
#pragma once

#include <cstdint>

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
  int32_t procStart = 0;
  int32_t paramBytes = 0;
  int32_t localBytes = 0;
  int32_t procLength = 0;
};

}  // namespace zk
