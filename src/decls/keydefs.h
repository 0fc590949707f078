// Key assignments, `keydef` tables and `cmdmap` blocks: each binding is
// compiled as a small routine and reduced to an action value, kept in a
// binding tree per table, and serialised after the unit into the key area
// of the compiled file. A command map is a table placed in the code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "format/records.h"

namespace zk {
struct Symbol;
struct Position;
}  // namespace zk

namespace zk::decls {

// The action of a prefix key: the first key of two-key sequences.
constexpr int32_t kPrefixAction = 254;
// A direct call may be reduced to an action only when the procedure's
// offset is known: placeholders are negative, so as a word they lie here.
constexpr int32_t kPlacedAddressLimit = 0x8000;

// The key area is built in a buffer of fixed size that starts filled with
// kKeyAreaFill.
constexpr int32_t kKeyAreaCapacity = 8192;
constexpr uint8_t kKeyAreaFill = 0xFF;
// An area holding only the empty top-level table is not written.
constexpr int32_t kEmptyKeyAreaSize =
    format::kKeyAreaCountSize + format::kKeyTableHeaderSize + format::kEmptyKeyListSize;

struct KeyList;

// One key of a binding. A prefix key has the action kPrefixAction and the
// list of its second keys; `codeLength` is the length of the binding's
// routine (0 when the action needs no code), by which menus match items
// with keys whose routines hold the same code.
struct KeyNode {
  uint16_t key = 0;
  int32_t action = 0;
  int32_t codeLength = 0;
  std::unique_ptr<KeyList> sub;
};

// The bindings of one table (or one prefix key's second keys), in the
// order they were made.
struct KeyList {
  std::vector<KeyNode> nodes;
};

// The binding trees of the unit: the top-level table, and the tables of
// the keydefs (each keydef's Symbol::keyTable numbers its own).
struct KeyState {
  KeyList topKeys;
  KeyList* currentKeys = nullptr;  // where key assignments go; null: topKeys
  std::vector<std::unique_ptr<KeyList>> keydefLists;
};

// The bindings of a keydef, or nullptr when it has none (declared forward
// and never defined).
const KeyList* KeydefKeys(const KeyState& keys, const Symbol& keydef);

// A routine's action: its value and the length of the code it keeps.
struct RoutineAction {
  int32_t action = 0;
  int32_t codeLength = 0;
};

// A first and second key; second is KEY_NONE for a single key.
struct KeyPair {
  uint16_t first;
  uint16_t second;
};

}  // namespace zk::decls

namespace zk::decls {

struct DeclState;

// At a key literal: one binding, at the top level or inside a keydef.
void CompileKeyAssignment(DeclState& c);
void CompileKeydef(DeclState& c);
void CompileCmdMap(DeclState& c);

// The action of the routine just compiled (start, length); a single call
// of a built-in command or of a placed procedure leaves no code behind.
RoutineAction ReduceAction(DeclState& c, int32_t start, int32_t length);
// Takes code back from `start` on, together with the references recorded
// in it.
void RemoveRoutine(DeclState& c, int32_t start);

// Inserts a binding; false when it clashes with one already made.
// keys[1] is 0 for a single key.
bool AddBinding(KeyList& root, const uint16_t keys[2], int32_t action, int32_t codeLength);

// After the unit: the key area (empty when there are no keys at all); the
// keydefs get their table offsets.
void EmitKeyTables(DeclState& c);

// The key bound to an action in a table: by the routine's code when
// codeLength is not 0, else by the action value. {KEY_NONE, KEY_NONE} when
// no key does it.
KeyPair FindKeyForCode(DeclState& c, int32_t codeLength, int32_t action, const KeyList& root);

// The list key assignments go to now.
KeyList& CurrentKeys(DeclState& c);

// A constant for a field of `mask` bits (0xFF, 0xFFFF) of a record, which
// may be written as a signed or an unsigned number; it is kept as the
// field holds it. One that no such field can hold is refused (223).
int32_t RecordFieldValue(DeclState& c, const Position& at, int32_t v, int32_t mask);

}  // namespace zk::decls
