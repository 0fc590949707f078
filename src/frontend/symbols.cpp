/*
 * Keeps the user's names in case-insensitive hash tables. Each table probes linearly into a
 * power-of-two slot vector kept at most half full, and threads its symbols in declaration order
 * through `next`. Symbols and their folded keys come from an arena, which a local table's Clear
 * rewinds for the next procedure. Look-ups mark symbols used, and releasing a scope turns the used
 * and assigned flags into messages. When an index of names is collected, each declaration or token
 * use is queued per symbol and moved into the index as its scope is released.
 */
#include "frontend/symbols.h"

#include <memory>

#include "base/text.h"
#include "frontend/constants.h"
#include "frontend/lexer.h"
#include "frontend/reserved.h"
#include "frontend/state.h"

namespace zk {

// ---- storage -------------------------------------------------------------------

Symbol* SymbolArena::NewSymbol() {
  // Symbols live in fixed blocks of 64 that never move, so pointers handed out stay valid as
  // blocks are added; e.g. the 65th symbol (symbolsUsed_ 64) opens block 1, slot 0.
  size_t block = symbolsUsed_ / kSymbolsPerBlock;
  if (block == symbolBlocks_.size())
    symbolBlocks_.push_back(std::make_unique<Symbol[]>(kSymbolsPerBlock));
  Symbol* s = &symbolBlocks_[block][symbolsUsed_ % kSymbolsPerBlock];
  // Below the high-water mark the slot still holds a symbol from before the last Reset, with its
  // strings and member table; destroying and constructing it again gives it Symbol's defaults, as
  // a fresh block does.
  if (symbolsUsed_ < symbolsEverUsed_) {
    // A symbol of an earlier scope starts afresh.
    std::destroy_at(s);
    std::construct_at(s);
  }
  ++symbolsUsed_;
  if (symbolsUsed_ > symbolsEverUsed_) symbolsEverUsed_ = symbolsUsed_;
  return s;
}

std::string_view SymbolArena::KeepText(std::string_view text) {
  // Texts over a quarter block (1024 bytes) get an allocation of their own, freed at Reset.
  if (text.size() > kTextBlock / 4) {
    largeTexts_.push_back(std::make_unique<char[]>(text.size()));
    std::copy(text.begin(), text.end(), largeTexts_.back().get());
    return {largeTexts_.back().get(), text.size()};
  }
  // Otherwise space is bumped from the current block; a text that does not fit its rest moves on
  // to the next block, reusing one kept from before a Reset or allocating one.
  if (textBlocks_.empty() || textUsed_ + text.size() > kTextBlock) {
    if (!textBlocks_.empty()) ++textBlock_;
    if (textBlock_ == textBlocks_.size()) textBlocks_.push_back(std::make_unique<char[]>(kTextBlock));
    textUsed_ = 0;
  }
  char* at = textBlocks_[textBlock_].get() + textUsed_;
  std::copy(text.begin(), text.end(), at);
  textUsed_ += text.size();
  return {at, text.size()};
}

// Only the counters rewind: blocks stay, and symbols are rebuilt only when NewSymbol hands their
// slot out again, so storage from before a Reset is overwritten by later calls.
void SymbolArena::Reset() {
  symbolsUsed_ = 0;
  textBlock_ = 0;
  textUsed_ = 0;
  largeTexts_.clear();
}

void SymbolTable::Clear() {
  first = last = nullptr;
  // The slot vector keeps its size, so a cleared local table needs no Grow until a later scope
  // holds more names than any before it.
  if (count > 0) std::fill(slots.begin(), slots.end(), nullptr);
  count = 0;
  arena.Reset();
}

namespace frontend {

using base::ReportAt;

namespace {

constexpr size_t kFirstSlots = 16;

// The slot of `key`: the symbol with that key, or the empty slot where it
// would go. Each symbol met on the way is a comparison (of the hashes, and
// of the names when they agree).
Symbol** Probe(FrontState& c, SymbolTable& table, const NameKey& key) {
  // Precondition: slots is non-empty; callers ensure it by growing before an insertion or by
  // returning early on a count of 0. The loop ends because at most half the slots are used.
  size_t mask = table.slots.size() - 1;
  size_t i = key.hash & mask;
  for (;;) {
    Symbol** slot = &table.slots[i];
    Symbol* s = *slot;
    if (!s) return slot;
    ++c.sym.comparisons;
    // Hash and length are checked before any byte; both keys are already folded, so comparing
    // bytes ignores case.
    if (s->keyHash == key.hash && s->key.size() == key.folded.size()) {
      size_t k = 0;
      while (k < key.folded.size() && s->key[k] == key.folded[k]) ++k;
      if (k == key.folded.size()) return slot;
    }
    i = (i + 1) & mask;
  }
}

void Grow(SymbolTable& table) {
  size_t size = table.slots.empty() ? kFirstSlots : table.slots.size() * 2;
  std::vector<Symbol*> slots(size, nullptr);
  // Rehashing walks the declaration list rather than the old slots, so the order of `next` is
  // untouched.
  for (Symbol* s = table.first; s; s = s->next) {
    size_t i = s->keyHash & (size - 1);
    while (slots[i]) i = (i + 1) & (size - 1);
    slots[i] = s;
  }
  table.slots = std::move(slots);
}

void ReleaseSymbol(FrontState& c, Symbol& s, bool report) {
  // Symbols flagged SF_CONST are skipped outright: no message, and their members are not visited.
  if (s.flags & SF_CONST) return;
  if (report) {
    Position at{s.file, s.line, s.column};
    // A symbol both used and assigned gives no message; one never used gives one of two messages,
    // depending on whether it is assigned data.
    if (!(s.flags & SF_USED)) {
      if (s.kind == SK_DATA && (s.flags & SF_ASSIGNED))
        ReportAt(c, msg::kAssignedNeverUsed, at, {QualifiedName(s)});
      else
        ReportAt(c, msg::kDeclaredNeverUsed, at, {QualifiedName(s)});
    } else if (!(s.flags & SF_ASSIGNED)) {
      ReportAt(c, msg::kDeclaredNotDefined, at, {QualifiedName(s)});
    }
  }
  if (s.type == TY_REGISTER && s.members) {
    for (Symbol* m = s.members->first; m; m = m->next) ReleaseSymbol(c, *m, report);
  }
}

bool IsBuiltinCommand(const FrontState& c, const NameKey& key) {
  return c.IsBuiltinCommand(key);
}

// ---- the index of names, for tools ---------------------------------------------

// Names the compiler declares itself (predefined, command line) have no
// place in a source.
void NoteUse(FrontState& c, const Symbol* s, const Position& at, bool declaration) {
  if (at.line <= 0 || at.file < 0) return;
  // The use is queued by symbol address with a name index of 0; IndexSymbol sets the real index
  // when the scope is released.
  c.sym.index.pending[s].push_back({0, at.file, at.line, at.column, declaration});
}

// The use of a name found by the current token.
void NoteTokenUse(FrontState& c, const Symbol* s) {
  const Token& t = c.lex.token;
  // Only a look-up driven by the current token counts: a token that is no identifier or spells
  // another name notes nothing.
  if (t.kind != TK_IDENT || !base::EqualsNoCase(t.text, s->name)) return;
  NoteUse(c, s, t.At(), false);
}

NameKind KindOf(const Symbol& s, bool parameter) {
  switch (s.kind) {
    case SK_PROC: return NameKind::Procedure;
    case SK_LABEL: return NameKind::Label;
    case SK_MENU: return NameKind::Menu;
    case SK_KEYDEF: return NameKind::KeyDef;
    case SK_CMDMAP: return NameKind::CmdMap;
    case SK_HELPDEF: return NameKind::HelpDef;
    case SK_DATADEF: return NameKind::DataDef;
    default: break;
  }
  if (parameter) return NameKind::Parameter;
  // Any other kind is data: a parameter when the caller says so, else a constant only when every
  // bit of SF_CONSTANT is set.
  return (s.flags & SF_CONSTANT) == SF_CONSTANT ? NameKind::Constant : NameKind::Variable;
}

// A released symbol enters the index with its uses. Returns its index, or
// -1 for a name that stands in no source.
int IndexSymbol(FrontState& c, const Symbol& s, const std::string& container, bool parameter) {
  IndexWork& w = c.sym.index;
  auto pending = w.pending.find(&s);
  // No queued use means no declaration was noted in a source, so neither the symbol nor its
  // register members enter the index.
  if (pending == w.pending.end()) return -1;
  int index = static_cast<int>(w.index.names.size());
  IndexedName& n = w.index.names.emplace_back();
  n.kind = KindOf(s, parameter);
  n.name = QualifiedName(s);
  n.type = s.type;
  n.flags = s.flags;
  n.value = s.value;
  n.text = s.text;
  if (s.kind == SK_DATA) {
    n.size = s.size;
    n.count = s.count;
  }
  n.container = container;
  n.file = s.file;
  n.line = s.line;
  n.column = s.column;
  if (s.kind == SK_PROC) {
    // The parameters come from the table IndexScope filled, under the upper-cased name, when the
    // procedure's local scope was released.
    auto params = w.parameters.find(base::UpperCase(s.name));
    if (params != w.parameters.end()) n.parameters = params->second;
  }
  const NameUse* last = nullptr;
  for (NameUse u : pending->second) {
    // A name looked up twice at one place is used there once.
    if (last && last->file == u.file && last->line == u.line && last->column == u.column) continue;
    u.name = index;
    w.index.uses.push_back(u);
    last = &w.index.uses.back();
  }
  // The arena hands the same address to later symbols, so erasing keeps a new symbol in that slot
  // from inheriting these uses.
  w.pending.erase(pending);
  if (s.type == TY_REGISTER && s.members)
    for (const Symbol* m = s.members->first; m; m = m->next) IndexSymbol(c, *m, container, false);
  return index;
}

void IndexScope(FrontState& c, SymbolTable& table, bool global) {
  IndexWork& w = c.sym.index;
  std::string container = global ? std::string() : w.scope;
  std::vector<int> parameters;
  int position = 0;
  for (Symbol* s = table.first; s; s = s->next, ++position) {
    // The first scopeParameters symbols of a local table, in declaration order, are its
    // parameters; e.g. with 2, the third local is a variable.
    bool parameter = !global && position < w.scopeParameters;
    int index = IndexSymbol(c, *s, container, parameter);
    if (parameter && index >= 0) parameters.push_back(index);
  }
  if (global) return;
  // The procedure's own entry, made when the global scope is released,
  // takes its parameters from here.
  if (!container.empty()) w.parameters[base::UpperCase(container)] = std::move(parameters);
  w.scope.clear();
  w.scopeParameters = 0;
}

}  // namespace

// ---- symbols -------------------------------------------------------------------

Symbol* InsertSymbolKey(FrontState& c, bool& found, const Position& at, int flags,
                        SymbolTable& table, std::string_view name, const NameKey& key) {
  found = false;
  bool quiet = flags & kQuietInsert;
  // A name that is a built-in command is reported but still entered.
  if (!quiet && IsBuiltinCommand(c, key))
    ReportAt(c, msg::kReservedKeyword, at, {std::string(name)});
  // Growing before probing keeps the slot pointer valid and the table at most half full: the first
  // insertion, (0+1)*2 > 0, makes 16 slots, and the 9th, (8+1)*2 = 18 > 16, makes 32.
  if ((table.count + 1) * 2 > table.slots.size()) Grow(table);
  Symbol** slot = Probe(c, table, key);
  // An existing symbol is returned unchanged and its declaration is still noted; kExpectExisting
  // or kQuietInsert keep back the duplicate message.
  if (*slot) {
    found = true;
    if (c.sym.index.collecting) NoteUse(c, *slot, at, true);
    if (!(flags & (kExpectExisting | kQuietInsert)))
      ReportAt(c, msg::kDuplicateIdentifier, at, {std::string(name)});
    return *slot;
  }
  Symbol* s = table.arena.NewSymbol();
  s->address = -1;
  s->file = at.file;
  s->line = at.line;
  s->column = at.column;
  s->isGlobal = flags & kInsertGlobal;
  s->sourceIndex = c.lex.token.sourceIndex;
  s->name.assign(name);
  // The folded key is copied into the arena, so the symbol keeps it after the caller's NameKey,
  // built on a local string as in InsertSymbol, is gone.
  s->key = table.arena.KeepText(key.folded);
  s->keyHash = key.hash;
  if (!table.first)
    table.first = s;
  else
    table.last->next = s;
  table.last = s;
  *slot = s;
  ++table.count;
  if (c.sym.index.collecting) NoteUse(c, s, at, true);
  return s;
}

Symbol* InsertSymbol(FrontState& c, bool& found, const Position& at, int flags, SymbolTable& table,
                     std::string_view name) {
  std::string folded;
  return InsertSymbolKey(c, found, at, flags, table, name, MakeKey(name, folded));
}

Symbol* DeclareFromToken(FrontState& c, int flags) {
  const Token& t = c.lex.token;
  if (t.kind != TK_IDENT) ReportAtToken(c, msg::kReservedKeyword, {std::string(t.text)});
  bool found = false;
  SymbolTable& table = (flags & kInsertGlobal) ? c.sym.global : c.sym.local;
  std::string folded;
  // Only kInsertGlobal is passed on, so a duplicate here always gets a message.
  return InsertSymbolKey(c, found, t.At(), flags & kInsertGlobal, table, t.text,
                         TokenKey(t, folded));
}

Symbol* FindSymbolKey(FrontState& c, SymbolTable& table, const NameKey& key) {
  // An empty table may have no slots yet, which Probe cannot handle.
  if (table.count == 0) return nullptr;
  Symbol* s = *Probe(c, table, key);
  if (s && c.sym.useCounting) s->flags |= SF_USED;
  if (s && c.sym.index.collecting) NoteTokenUse(c, s);
  return s;
}

Symbol* FindSymbol(FrontState& c, SymbolTable& table, std::string_view name) {
  std::string folded;
  return FindSymbolKey(c, table, MakeKey(name, folded));
}

Symbol* FindVisible(FrontState& c, std::string_view name) {
  std::string folded;
  NameKey key = MakeKey(name, folded);
  // The local table is tried first, so a local hides a global of the same name, and that global is
  // not marked used.
  if (Symbol* s = FindSymbolKey(c, c.sym.local, key)) return s;
  return FindSymbolKey(c, c.sym.global, key);
}

Symbol* FindTokenSymbol(FrontState& c, bool memberAccess) {
  std::string folded;
  NameKey key = TokenKey(c.lex.token, folded);
  Symbol* s = FindSymbolKey(c, c.sym.local, key);
  if (!s) s = FindSymbolKey(c, c.sym.global, key);
  if (s && s->type == TY_REGISTER && memberAccess) {
    // Member access counts the register as used and assigned; the member is looked up by the token
    // that follows the dot.
    s->flags |= SF_USED | SF_ASSIGNED;
    NextToken(c);
    ExpectToken(c, TK_DOT);
    if (!s->members) return nullptr;
    return FindSymbolKey(c, *s->members, TokenKey(c.lex.token, folded));
  }
  return s;
}

std::string QualifiedName(const Symbol& s) {
  if (s.owner) return QualifiedName(*s.owner) + "." + s.name;
  return s.name;
}

void NoteNameToken(FrontState& c, SymbolTable& table) {
  if (!c.sym.index.collecting || table.count == 0 || c.lex.token.kind != TK_IDENT) return;
  std::string folded;
  // Probe rather than FindSymbolKey, so the symbol's SF_USED flag does not change.
  if (Symbol* s = *Probe(c, table, TokenKey(c.lex.token, folded))) NoteTokenUse(c, s);
}

void IndexOpenScopes(FrontState& c) {
  if (!c.sym.index.collecting) return;
  // Locals go first, so their procedure's parameter list is stored before the global entries are
  // made; no ReleaseSymbol runs, so no messages.
  IndexScope(c, c.sym.local, false);
  c.sym.local.Clear();
  IndexScope(c, c.sym.global, true);
}

void ReleaseScope(FrontState& c, bool global, bool report) {
  SymbolTable& table = global ? c.sym.global : c.sym.local;
  // Messages, then indexing, then Clear, whose arena Reset lets later symbols overwrite these; the
  // global table stays.
  for (Symbol* s = table.first; s; s = s->next) ReleaseSymbol(c, *s, report);
  if (c.sym.index.collecting) IndexScope(c, table, global);
  if (!global) table.Clear();
}

// ---- reserved words ----------------------------------------------------------

void InitReservedWords(FrontState& c) { c.sym.reserved = hash::HashCreate(hash::kNoCase); }

void AddDefinedWord(FrontState& c) {
  if (!c.sym.reserved) InitReservedWords(c);
  hash::HashPut(TK_DEFINED, nullptr, hash::kInteger, 0, "defined", hash::kOwnedText,
                *c.sym.reserved);
}

void RemoveDefinedWord(FrontState& c) {
  if (c.sym.reserved) hash::HashRemove(0, "defined", hash::kOwnedText, *c.sym.reserved);
}

int LookupRunTimeWord(FrontState& c, std::string_view text) {
  if (!c.sym.reserved || c.sym.reserved->entryCount == 0) return 0;
  return hash::HashFindNumber(std::string(text).c_str(), *c.sym.reserved);
}

int LookupReservedWord(FrontState& c, std::string_view text) {
  std::string folded;
  int kind = FindReservedKind(MakeKey(text, folded));
  // Fixed reserved words are tried before words added at run time; 0 from both means an ordinary
  // name.
  return kind != 0 ? kind : LookupRunTimeWord(c, text);
}

}  // namespace frontend
}  // namespace zk
