/*
 * Turns key bindings into action values and binding trees, and writes those trees out as the key
 * area. Each binding's statements are compiled as a routine. ReduceAction shrinks it to a bare
 * action when it is one built-in opcode or one call of a placed procedure. AddBinding files the
 * result under a key, or under a prefix key's sub-list, in the list CurrentKeys picks: the top
 * table or the keydef being compiled. After the unit, EmitKeyTables writes the top table and then
 * each keydef's table, resolving references to each keydef with its offset in the area.
 */
#include "decls/keydefs.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/calls.h"
#include "codegen/debug_records.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/fixups.h"
#include "codegen/map_records.h"
#include "codegen/scoped.h"
#include "codegen/statements.h"
#include "decls/state.h"
#include "decls/unit.h"
#include "format/keys.h"
#include "frontend/key_literal.h"

namespace zk::decls {

using namespace format;
using namespace frontend;
using base::ReportAt;
using codegen::EmitByte;
using codegen::EmitWord;


namespace {

// The key list of a binding: one or two key literals on the line where the
// first one stands. Every key on the line is read, so that the statements
// begin after them; false when a key is unknown or there are too many.
bool ParseKeys(DeclState& c, uint16_t keys[2]) {
  keys[0] = keys[1] = 0;
  const int line = c.lex.token.line;
  const int file = c.lex.token.file;
  bool ok = true;
  bool tooMany = false;
  for (int count = 0;; ++count) {
    ReadKeyText(c);
    bool skipped = false;
    if (count >= 2) {
      if (!tooMany) ReportAtToken(c, msg::kTooManyKeys);
      tooMany = true;
      ok = false;
    } else if (!KeyFromLiteral(c, c.lex.token.text, keys[count], &skipped)) {
      ok = false;
    } else if (keys[count] == KEY_NONE || (count == 1 && keys[count] == 0)) {
      // The key tables read 0xFFFF as "no key", and a second key 0 as a
      // binding of the first key alone: neither can be bound.
      ReportAtToken(c, msg::kUnknownKey, {std::string(c.lex.token.text.substr(0, kKeyTextMax))});
      ok = false;
    }
    // When KeyFromLiteral reports skipped, the current token is left as it is and not advanced
    // here.
    if (!skipped) NextToken(c);
    const Token& t = c.lex.token;
    // The list ends at the first token on another line or in another file, or at one that is
    // neither `<` nor `<=`.
    if (t.line != line || t.file != file) break;
    if (t.kind != TK_LT && t.kind != TK_LE) break;
  }
  return ok;
}

// The single-key step of a binding: the node of `key` in `list`, made when
// it is not there; null when the key already does something else.
KeyNode* Bind(KeyList& list, uint16_t key, int32_t action, int32_t codeLength) {
  for (KeyNode& n : list.nodes)
    if (n.key == key) return n.action == action ? &n : nullptr;
  KeyNode& n = list.nodes.emplace_back();
  n.key = key;
  n.action = action;
  n.codeLength = codeLength;
  return &n;
}

// Serialises key tables into the key area, which has a fixed capacity: a
// table that does not fit is "Out of Memory", as any allocation that
// fails.
class KeyAreaWriter {
 public:
  explicit KeyAreaWriter(DeclState& c) : c_(c), area_(kKeyAreaCapacity, kKeyAreaFill) {
    PutWord(Reserve(kKeyAreaCountSize), 0);
  }

  // One table; returns its offset in the area.
  int32_t Table(const KeyList& list, bool keydef) {
    ++tables_;
    PutWord(0, tables_);
    int32_t at = Reserve(kKeyTableHeaderSize);
    Body(list, at + kKeyTableHeaderSize, nullptr);
    // The header's first word is the table's total size in bytes, header included, with
    // kKeydefTableBit or-ed in for keydef tables.
    PutWord(at, (end_ - at) | (keydef ? kKeydefTableBit : 0));
    PutWord(at + 2, 0);
    return at;
  }

  int32_t end() const { return end_; }
  int tables() const { return tables_; }
  std::vector<uint8_t> Bytes() const {
    return std::vector<uint8_t>(area_.begin(), area_.begin() + end_);
  }

 private:
  int32_t Reserve(int32_t n) {
    if (end_ + n > kKeyAreaCapacity) base::ReportNoPos(c_, msg::kOutOfMemory);
    int32_t at = end_;
    end_ += n;
    return at;
  }
  void PutByte(int32_t at, int32_t v) { area_[static_cast<size_t>(at)] = static_cast<uint8_t>(v); }
  void PutWord(int32_t at, int32_t v) {
    PutByte(at, v);
    PutByte(at + 1, v >> 8);
  }
  void PutDword(int32_t at, uint32_t v) {
    PutWord(at, static_cast<int32_t>(v & 0xffff));
    PutWord(at + 2, static_cast<int32_t>(v >> 16));
  }

  // A key list: a second-key list is named by its prefix key. A prefix
  // key's action is the offset of its second keys' body, which follows at
  // once.
  void Body(const KeyList& list, int32_t tableBody, const uint16_t* prefix) {
    if (list.nodes.empty()) {
      PutDword(Reserve(kEmptyKeyListSize), 0);
      return;
    }
    std::string name;
    // Only a named prefix key's sub-list carries its key text, after a length byte that counts the
    // trailing zero: a 3-character name gives 4, then the 3 bytes and 0. Other lists get a single
    // 0 byte.
    if (prefix && KeySequenceText(*prefix, KEY_NONE, name) > 0) {
      int32_t at = Reserve(1 + static_cast<int32_t>(name.size()) + 1);
      PutByte(at, static_cast<int32_t>(name.size()) + 1);
      for (size_t i = 0; i < name.size(); ++i)
        PutByte(at + 1 + static_cast<int32_t>(i), static_cast<unsigned char>(name[i]));
      PutByte(at + 1 + static_cast<int32_t>(name.size()), 0);
    } else {
      PutByte(Reserve(1), 0);
    }
    int32_t n = static_cast<int32_t>(list.nodes.size());
    PutWord(Reserve(2), n);
    // All key words come first, then all action dwords: entry i's key is at keysAt + 2i and its
    // action at keysAt + 2n + 4i, so with n = 3 the actions start 6 bytes in.
    int32_t keysAt = Reserve(n * kKeyEntrySize);
    int32_t actionsAt = keysAt + 2 * n;
    for (int32_t i = 0; i < n; ++i) {
      const KeyNode& node = list.nodes[static_cast<size_t>(i)];
      PutWord(keysAt + 2 * i, node.key);
      if (node.sub) {
        // The sub-list body is written right here, ahead of the sub-lists of later entries, and
        // its offset is counted from the start of the table's body, not from the start of the
        // area.
        PutDword(actionsAt + 4 * i, kSubTableBit | static_cast<uint32_t>(end_ - tableBody));
        Body(*node.sub, tableBody, &node.key);
      } else {
        PutDword(actionsAt + 4 * i, static_cast<uint32_t>(node.action));
      }
    }
  }

  DeclState& c_;
  std::vector<uint8_t> area_;
  int32_t end_ = 0;
  int tables_ = 0;
};

bool SameCode(DeclState& c, int32_t a, int32_t b, int32_t length) {
  if (a < 0 || b < 0 || a + length > c.code.length || b + length > c.code.length) return false;
  return std::memcmp(&c.code.At(a), &c.code.At(b), static_cast<size_t>(length)) == 0;
}

}  // namespace

KeyList& CurrentKeys(DeclState& c) {
  return c.keys.currentKeys ? *c.keys.currentKeys : c.keys.topKeys;
}

void RemoveRoutine(DeclState& c, int32_t start) {
  int32_t end = c.code.length;
  codegen::SetCodeLength(c, start);
  codegen::DeactivateFixups(c.globalFixups, end, start);
  codegen::DropLineRecordsFrom(c, start);
}

RoutineAction ReduceAction(DeclState& c, int32_t start, int32_t length) {
  const uint8_t first = c.code.At(start);
  // A two-byte routine that starts with a built-in opcode is just that command: the opcode itself
  // becomes the action, and no code is kept.
  if (length == 2 && first < format::kFirstOwnOpcode) {
    RemoveRoutine(c, start);
    return {first, 0};
  }
  if (length == 4 && first == format::OP_CALL) {
    // A four-byte OP_CALL whose little-endian target is below 0x8000 calls a procedure already
    // placed; target 0x0123 gives kCodeActionBase + 0x0123. A negative placeholder reads as 0x8000
    // or more, so its code is kept.
    int32_t address = c.code.At(start + 1) | (c.code.At(start + 2) << 8);
    if (address < kPlacedAddressLimit) {
      RemoveRoutine(c, start);
      return {kCodeActionBase + address, 0};
    }
  }
  // Any other routine keeps its code and is named by its own start, together with its length, so
  // menus can compare code.
  return {kCodeActionBase + start, length};
}

bool AddBinding(KeyList& root, const uint16_t keys[2], int32_t action, int32_t codeLength) {
  if (keys[1] == 0) return Bind(root, keys[0], action, codeLength) != nullptr;
  // The first key of a pair becomes a prefix node; if that key is already bound alone to something
  // else, Bind returns null and the pair clashes. The sub-list is made on first use.
  KeyNode* prefix = Bind(root, keys[0], kPrefixAction, 0);
  if (!prefix) return false;
  if (!prefix->sub) prefix->sub = std::make_unique<KeyList>();
  return Bind(*prefix->sub, keys[1], action, codeLength) != nullptr;
}

void CompileKeyAssignment(DeclState& c) {
  Position at = TokenPosition(c);
  c.unit.declContext = CTX_KEYS;
  c.results.mainCodePresent = true;
  int32_t start = BeginRoutine(c);
  uint16_t keys[2];
  bool ok = ParseKeys(c, keys);
  // The help line of a key is text, not code.
  if (ok && IsHelpLineKey(keys[0])) {
    keys[1] = 0;
    codegen::CompileString(c);
  } else if (ok && keys[1] != 0 && IsHelpLineKey(keys[1])) {
    codegen::CompileString(c);
  } else {
    codegen::CompileStatements(c);
  }
  int32_t length = EndRoutine(c);
  if (ok && length >= 2) {
    RoutineAction a = ReduceAction(c, start, length);
    if (!AddBinding(CurrentKeys(c), keys, a.action, a.codeLength)) {
      ReportAt(c, msg::kDuplicateKey, at);
      // When ReduceAction has already taken the code back, the length already equals start here.
      RemoveRoutine(c, start);
    }
  }
  codegen::AddMapTotal(c, MAP_PROC, c.code.length - start);
}

void CompileKeydef(DeclState& c) {
  base::ProgressDot(c);
  Position keyword = TokenPosition(c);
  NextToken(c);
  std::string name(c.lex.token.text);
  frontend::OpenBlock open(c, "keydef " + name, keyword);
  c.unit.declContext = CTX_KEYS;
  Symbol* s = DeclareRoutine(c, TY_NONE, SK_KEYDEF);
  auto list = std::make_unique<KeyList>();
  {
    // The keydef's own keys are bound into its list.
    codegen::ScopedValue keys(c.keys.currentKeys, list.get());
    for (;;) {
      if (c.lex.token.kind == TK_HASH)
        codegen::CompileDirective(c);
      else if (c.lex.token.kind == TK_KEY)
        CompileKeyAssignment(c);
      else
        break;
    }
  }
  s->keyTable = static_cast<int32_t>(c.keys.keydefLists.size());
  c.keys.keydefLists.push_back(std::move(list));
  s->flags |= SF_ASSIGNED;
  ExpectEnd(c, name);
}

const KeyList* KeydefKeys(const KeyState& keys, const Symbol& keydef) {
  if (keydef.keyTable < 0) return nullptr;
  return keys.keydefLists[static_cast<size_t>(keydef.keyTable)].get();
}

void EmitKeyTables(DeclState& c) {
  KeyAreaWriter w(c);
  // The top table always comes first, right after the count word, and is not marked as a keydef
  // table.
  w.Table(c.keys.topKeys, false);
  codegen::AddMapLine(c, MAP_KEYDEF, "unnamed", w.end(), 0);
  const KeyList empty;
  for (Symbol* s = c.sym.global.first; s; s = s->next) {
    if (s->kind != SK_KEYDEF) continue;
    const KeyList* keys = KeydefKeys(c.keys, *s);
    // Keydefs follow in global symbol order. One that was never defined still gets an empty table,
    // so references to it resolve.
    int32_t offset = w.Table(keys ? *keys : empty, true);
    // Fixups chained on the keydef's address, such as those from cmdmap `keydef` options, resolve
    // to this key-area offset, not to a code offset.
    codegen::ResolvePlaceholder(c.globalFixups, s->address, offset);
    s->address = offset;
    if (base::EqualsNoCase(s->name, "PromptKeys")) {
      c.results.promptKeysOffset = offset;
      s->flags |= SF_USED;
    }
    codegen::AddMapLine(c, MAP_KEYDEF, s->name, w.end() - offset, 0);
    s->flags |= SF_DEFINED;
  }
  // Only the top table exists and it is empty: there are no keys anywhere, so no key area is
  // written.
  if (w.tables() == 1 && w.end() == kEmptyKeyAreaSize)
    c.results.keyArea.clear();
  else
    c.results.keyArea = w.Bytes();
}

KeyPair FindKeyForCode(DeclState& c, int32_t codeLength, int32_t action, const KeyList& root) {
  auto matches = [&](const KeyNode& n) {
    // With codeLength 0, the action values themselves are compared. Otherwise a node matches only
    // when its routine has the same length and identical code bytes, so separately compiled
    // routines that hold the same code are found.
    if (codeLength == 0) return n.action == action;
    return n.codeLength == codeLength &&
           SameCode(c, n.action - kCodeActionBase, action - kCodeActionBase, codeLength);
  };
  for (const KeyNode& n : root.nodes) {
    // A prefix node's own action is kPrefixAction, so only its second keys are tried; the first
    // match in binding order wins.
    if (n.sub) {
      for (const KeyNode& second : n.sub->nodes)
        if (matches(second)) return {n.key, second.key};
    } else if (matches(n)) {
      return {n.key, KEY_NONE};
    }
  }
  return {KEY_NONE, KEY_NONE};
}

void CompileCmdMap(DeclState& c) {
  int32_t start = c.code.length;
  uint16_t options[kCmdMapOptionCount];
  for (uint16_t& o : options) o = kCmdMapNoOption;
  options[kCmdMapFlagsOption] = 0;
  base::ProgressDot(c);
  c.unit.declContext = CTX_CMDMAP;
  Position keyword = TokenPosition(c);
  NextToken(c);
  std::string name(c.lex.token.text);
  frontend::OpenBlock open(c, "cmdmap " + name, keyword);
  Symbol* s = DeclareRoutine(c, TY_NONE, SK_CMDMAP);

  while (c.lex.token.kind != TK_END && c.lex.token.kind != TK_LBRACKET) {
    int which = FindWord(c, kCmdMapOptionNames);
    if (which < 0) ReportAtToken(c, msg::kUndefinedSymbol, {std::string(c.lex.token.text)});
    NextToken(c);
    ExpectToken(c, TK_EQUALS);
    if (which == kCmdMapFlagsOption) {
      Position at = TokenPosition(c);
      options[which] = static_cast<uint16_t>(
          RecordFieldValue(c, at, codegen::ParseConstant(c), kCmdMapNoOption));
    } else if (which == kCmdMapKeydefOption) {
      // The option names a word in the code that receives the keydef's
      // offset in the key area once the tables are written.
      Symbol* k = ExpectSymbolOfKind(c, "KeyDef", SK_KEYDEF);
      // The value AddFixup returns becomes the keydef's new address and is also the word's
      // provisional content.
      options[which] = static_cast<uint16_t>(c.code.length);
      k->address = codegen::AddFixup(c, c.globalFixups, k->address, c.code.length, FIX_ABSOLUTE);
      EmitWord(c, k->address);
      NextToken(c);
    } else {
      options[which] = static_cast<uint16_t>(BeginRoutine(c));
      codegen::CompileCallByName(c);
      EndRoutine(c);
    }
  }

  std::vector<uint8_t> commands;
  std::vector<uint16_t> actions;
  bool tooMany = false;
  while (c.lex.token.kind != TK_END) {
    ExpectToken(c, TK_LBRACKET);
    Position entry = TokenPosition(c);
    std::string command(c.lex.token.text);
    const format::BuiltinEntry* e =
        c.lex.token.kind == TK_IDENT ? codegen::FindBuiltin(c, command) : nullptr;
    if (!e || e->id < 0 || e->id >= kCmdMapCommandLimit)
      ReportAtToken(c, msg::kUnknownCommand, {command});
    NextToken(c);
    ExpectToken(c, TK_RBRACKET);
    int32_t routine = BeginRoutine(c);
    c.unit.declContext = CTX_CMDMAP;
    codegen::CompileStatements(c);
    RoutineAction a = ReduceAction(c, routine, EndRoutine(c));
    // Past kCmdMapMaxEntries, an entry is still compiled but left out of the table, and only the
    // first excess entry is reported.
    if (static_cast<int>(commands.size()) == kCmdMapMaxEntries) {
      if (!tooMany) ReportAt(c, msg::kTooManyCmdMapEntries, entry, {name});
      tooMany = true;
      continue;
    }
    commands.push_back(static_cast<uint8_t>(e->id));
    actions.push_back(static_cast<uint16_t>(a.action));
  }

  // The table follows all the routines it refers to: the entry count, every option word, one
  // command byte per entry, then one action word per entry in the same order.
  int32_t table = c.code.length;
  EmitWord(c, static_cast<int32_t>(commands.size()));
  for (uint16_t o : options) EmitWord(c, o);
  for (uint8_t command : commands) EmitByte(c, command);
  for (uint16_t action : actions) EmitWord(c, action);
  codegen::ResolvePlaceholder(c.globalFixups, s->address, table);
  s->address = table;
  s->flags |= SF_SET;
  ExpectEnd(c, name);
  codegen::AddMapLine(c, MAP_CMDMAP, name, c.code.length - start,
                      c.body.frame.paramBytes + c.body.frame.localBytes);
}

int32_t RecordFieldValue(DeclState& c, const Position& at, int32_t v, int32_t mask) {
  // The field's signed and unsigned ranges are accepted together: for mask 0xFF that is -128 to
  // 255. Out-of-range values are reported and clamped, then masked, so -1 becomes 255 and 300
  // becomes 255.
  int32_t low = -(mask + 1) / 2;
  if (v < low || v > mask) {
    ReportAt(c, msg::kValueOutOfRange, at);
    v = std::clamp(v, low, mask);
  }
  return v & mask;
}

}  // namespace zk::decls
