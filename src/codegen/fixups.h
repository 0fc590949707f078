// Jumps and references emitted before their targets are known. Each is
// recorded as a fixup; targets not yet known are named by placeholders
// (negative numbers from -4 down). At the end of a code body its jumps are
// resolved: shortened to one-byte forms where they fit, the body compacted,
// the offsets patched. Absolute references to procedures, menus and other
// named objects are patched once at the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// One recorded operand.
//   active  1 while it takes part in threading, shortening and patching
//   kind    206 JMP, 207 JT, 208 JF (209-211 once shortened), or 148 for an
//           absolute address
//   origin  offset of the operand to patch; -1 for a marker that only makes
//           a position visible as a jump target
//   dest    target offset, or a placeholder while unknown
//   file, line, column  where the fixup was made, for messages
struct Fixup {
  int32_t active = 1;
  int32_t kind = 0;
  int32_t origin = 0;
  int32_t dest = 0;
  int32_t file = 0;
  int32_t line = 0;
  int32_t column = 0;
};

struct FixupTable {
  std::vector<Fixup> entries;
  int32_t nextPlaceholder = -3;  // the first placeholder taken is -4
};

namespace codegen {

struct ParseState;

// Appends an entry; dest -1 takes a new placeholder. Returns dest.
int32_t AddFixup(ParseState& c, FixupTable& table, int32_t dest, int32_t origin, int32_t kind);
int32_t NewPlaceholder(ParseState& c, FixupTable& table);
// The table jumps go to in the current context: global at the top level.
FixupTable& CurrentFixups(ParseState& c);
void RemoveLastFixup(ParseState& c);
void ResolvePlaceholder(FixupTable& table, int32_t key, int32_t position);
bool IsJumpTarget(ParseState& c, int32_t position);
void ShiftFixups(FixupTable& table, int32_t delta, int32_t position);
void ShiftRoutine(ParseState& c, int32_t delta, int32_t position);
void ShiftGlobal(ParseState& c, int32_t delta, int32_t position);
void DeactivateFixups(FixupTable& table, int32_t end, int32_t start);
int32_t MarkTarget(ParseState& c, int32_t kind);
// Emits a JMP/JT/JF to `target` (-1: a new placeholder); returns its dest.
int32_t EmitJump(ParseState& c, bool conditional, int32_t target, int op);
int ToggleCondition(int op);
int ShortKind(ParseState& c, int kind);
void ResolveFixups(ParseState& c, bool global);

// Goto labels.
void DefineLabel(ParseState& c, const std::string& name, int file, int line, int column);
void GotoLabel(ParseState& c, int op);

}  // namespace codegen
}  // namespace zk
