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

#include "format/opcodes.h"

namespace zk {

struct Position;

// What a fixup records. A jump keeps the opcode it asked for (long, or
// short once the resolver shortened it or when it was emitted short), so
// that a new jump can be compared with the jumps that land on it; an
// absolute reference has a kind that is no instruction.
enum FixupKind : int32_t {
  FIX_ABSOLUTE = 148,  // a code offset patched whole (148 is never emitted)
  FIX_JMP = format::OP_JMP,
  FIX_JT = format::OP_JT,
  FIX_JF = format::OP_JF,
  FIX_JMPS = format::OP_JMPS,
  FIX_JTS = format::OP_JTS,
  FIX_JFS = format::OP_JFS,
  // The kind of a marker that only makes a loop head or a label a jump
  // target: no conditional jump's threading takes it along (see
  // codegen::MarkTarget).
  FIX_MARK = FIX_ABSOLUTE,
};

// The target of a jump that is not known yet and has no placeholder: a new
// one is taken (EmitJump, AddFixup).
constexpr int32_t kNewPlaceholder = -1;
// The origin of a marker: it patches nothing.
constexpr int32_t kMarkerOrigin = -1;

// One recorded operand.
//   active  1 while it takes part in threading, shortening and patching
//   kind    a FixupKind
//   origin  offset of the operand to patch; kMarkerOrigin for a marker that
//           only makes a position visible as a jump target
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

// Appends an entry; dest kNewPlaceholder takes a new placeholder. Returns dest.
int32_t AddFixup(ParseState& c, FixupTable& table, int32_t dest, int32_t origin, int32_t kind);
int32_t NewPlaceholder(ParseState& c, FixupTable& table);
// The table jumps go to in the current context: global at the top level.
FixupTable& CurrentFixups(ParseState& c);
void RemoveLastFixup(ParseState& c);
// Removes the entries made for code from `position` on, which was cut
// away: their operands and targets are gone.
void CancelFixupsFrom(FixupTable& table, int32_t position);
void ResolvePlaceholder(FixupTable& table, int32_t key, int32_t position);
// The body's jumps waiting on placeholder `key` land here: it is resolved
// at the current offset, which becomes a landing (MarkLanding).
void PatchToHere(ParseState& c, int32_t key);
bool IsJumpTarget(ParseState& c, int32_t position);
// Moves every recorded position behind `position` by `delta`: the origins
// and dests of the active entries of one table, or of the body's table and
// the debugger's line records.
void ShiftFixups(FixupTable& table, int32_t delta, int32_t position);
void ShiftRoutine(ParseState& c, int32_t delta, int32_t position);
void DeactivateFixups(FixupTable& table, int32_t end, int32_t start);
// Makes the current offset a jump target (a loop head, a label) and a
// landing; returns it.
int32_t MarkTarget(ParseState& c, int32_t kind);
// Emits a JMP/JT/JF to `target` (kNewPlaceholder: a new one); returns its
// dest. `conditional`: the jump tests a condition just computed, so a NOT
// before it may be folded into it. The jumps landing where it stands are
// threaded on (unless the look-back keeps jumps as written).
int32_t EmitJump(ParseState& c, bool conditional, int32_t target, int op);
// Emits the jump `op` as it is asked for: nothing before it is folded into
// it, no jump landing on it is threaded. A short jump (JMPS, JTS, JFS) is
// short from the start, for a distance known to fit a byte: it is patched
// like the others, but never re-targeted.
int32_t EmitJumpAsWritten(ParseState& c, int32_t target, int op);
// The short form of a jump kind; "Invalid jump" for anything else.
int ShortKind(ParseState& c, int kind);
// At the end of a code body (global false) or of the run (true).
void ResolveFixups(ParseState& c, bool global);

// Goto labels.
void DefineLabel(ParseState& c, const std::string& name, const Position& at);
void GotoLabel(ParseState& c, int op);

}  // namespace codegen
}  // namespace zk
