// Symbol tables: the user's names, found by key without regard to case and
// threaded in declaration order (a global table, a local table, and one
// member table per register), the reserved words, and the look-up of names
// in the built-in command and editor-variable tables (the tables themselves
// belong to the parsers that use them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/codes.h"
#include "base/text.h"
#include "frontend/hash/hash.h"
#include "frontend/index.h"
#include "frontend/name_key.h"

namespace zk {

struct Position;
struct SymbolTable;

// A parameter descriptor: pairs {argument kind or type word, passing code},
// left to right. Built-in signatures and user procedures share the layout.
struct ParamDescriptor {
  std::vector<std::pair<int32_t, int32_t>> params;
  int32_t Count() const { return static_cast<int32_t>(params.size()); }
  bool operator==(const ParamDescriptor& o) const { return params == o.params; }
};

// One declared name.
//   kind     SK_*                    type    TY_* with TYM_* bits (data), result type (procedures)
//   isGlobal 1 global storage        flags   SF_*
//   address  -1 until placed; procedures, menus and keydefs: code offset once
//            defined, before that the placeholder of the pending references;
//            global data: offset in the code; local data: frame offset
//   aux      binary-block functions: offset of the block's image
//   size     string: capacity; array: element size; string constant: text
//            length; procedure: parameter frame size
//   count    array element count (-1 when taken from the initialiser)
//   value    integer constant;  text: string constant
//   members  register: its ten members;  params: procedure parameters
//   keyTable keydef: its key bindings, by their number among the keydefs' (-1: none)
//   owner    register member: the register
//   key      the name folded to upper case, with keyHash its hash
struct Symbol {
  Symbol* next = nullptr;
  int32_t kind = 0;
  int32_t type = 0;
  int32_t isGlobal = 0;
  uint32_t flags = 0;
  int32_t sourceIndex = 0;
  int32_t debugScope = 0;
  int32_t debugEnd = 0;
  int32_t debugSource = 0;
  int32_t address = -1;
  int32_t aux = 0;
  int32_t size = 0;
  int32_t count = 0;
  int32_t value = 0;
  std::string text;
  std::unique_ptr<SymbolTable> members;
  std::shared_ptr<ParamDescriptor> params;
  int32_t keyTable = -1;
  Symbol* owner = nullptr;
  int32_t file = 0;
  int32_t line = 0;
  int32_t column = 0;
  std::string name;
  std::string_view key;
  uint32_t keyHash = 0;
};

// Where a table's symbols and their keys live: blocks that are reused when
// a local scope is emptied, so that a procedure's locals cost no allocation
// once an earlier procedure had as many.
class SymbolArena {
 public:
  Symbol* NewSymbol();
  std::string_view KeepText(std::string_view text);
  // Every symbol handed out is given back; the blocks stay.
  void Reset();

 private:
  static constexpr size_t kSymbolsPerBlock = 64;
  static constexpr size_t kTextBlock = 4096;
  std::vector<std::unique_ptr<Symbol[]>> symbolBlocks_;
  size_t symbolsUsed_ = 0;
  size_t symbolsEverUsed_ = 0;
  std::vector<std::unique_ptr<char[]>> textBlocks_;
  size_t textBlock_ = 0;  // the block being filled
  size_t textUsed_ = 0;   // bytes used in it
  std::vector<std::unique_ptr<char[]>> largeTexts_;
};

struct SymbolTable {
  Symbol* first = nullptr;
  Symbol* last = nullptr;
  // Open addressing by key hash; a power of two slots, at most half used.
  std::vector<Symbol*> slots;
  uint32_t count = 0;
  SymbolArena arena;

  void Clear();
};

struct SymbolState {
  SymbolTable global;
  SymbolTable local;
  bool useCounting = true;
  // Words the language adds to the reserved words while it runs (`defined`
  // inside an #if condition).
  std::unique_ptr<hash::Table> reserved;
  // Symbols compared with a name by the look-ups: work a test can count.
  uint64_t comparisons = 0;
  frontend::IndexWork index;  // what tools are told of the names, when asked
};

namespace frontend {

struct FrontState;

// InsertSymbol flags.
constexpr int kInsertGlobal = 1;    // isGlobal of the new symbol
constexpr int kExpectExisting = 2;  // an existing name is returned silently
constexpr int kQuietInsert = 4;     // no message: the name was judged where it came from

Symbol* InsertSymbol(FrontState& c, bool& found, const Position& at, int flags, SymbolTable& table,
                     std::string_view name);
// The same with the key of the name already made.
Symbol* InsertSymbolKey(FrontState& c, bool& found, const Position& at, int flags,
                        SymbolTable& table, std::string_view name, const NameKey& key);
// Enters the current token (global table when flags bit 0 is set).
Symbol* DeclareFromToken(FrontState& c, int flags);
Symbol* FindSymbol(FrontState& c, SymbolTable& table, std::string_view name);
Symbol* FindSymbolKey(FrontState& c, SymbolTable& table, const NameKey& key);
Symbol* FindVisible(FrontState& c, std::string_view name);
// The current token's symbol; with member access, a register's `.member`
// is read too (the member name stays the current token).
Symbol* FindTokenSymbol(FrontState& c, bool memberAccess);
std::string QualifiedName(const Symbol& s);
// Releases a scope: reports unused and undefined names (unless `report` is
// off, as for the parameters of a forward declaration); frees a local table.
void ReleaseScope(FrontState& c, bool global, bool report = true);
// For the index of names only (nothing happens unless it is collected): the
// current token, which spells a name of `table` (a routine's name repeated
// after its `end`), is a use of that name; nothing else about it changes.
void NoteNameToken(FrontState& c, SymbolTable& table);
// For the index after a fatal stop: the names of the scopes still open
// enter it as if released, without messages.
void IndexOpenScopes(FrontState& c);

// Reserved words.
void InitReservedWords(FrontState& c);
void AddDefinedWord(FrontState& c);
void RemoveDefinedWord(FrontState& c);
// The token kind of a reserved word, or 0.
int LookupReservedWord(FrontState& c, std::string_view text);
// The token kind of a word added while the compiler runs, or 0.
int LookupRunTimeWord(FrontState& c, std::string_view text);

// Look-up of the names of the built-in command and editor-variable tables
// (rows with `name` and `internalOnly`): a hash index of the rows by the
// key of their names, made when zk32 is built.

constexpr int LowerByte(char ch) {
  unsigned char u = static_cast<unsigned char>(ch);
  return u >= 'A' && u <= 'Z' ? u + 32 : u;
}

// Counted comparison after mapping to lower case: negative, 0 or positive.
constexpr int CompareLowered(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = LowerByte(a[i]);
    int y = LowerByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The tables are kept sorted by name without regard to case, each name
// once; a name begins with a letter and has at most 31 characters.
constexpr int kTableNameMax = 31;

template <typename Row, size_t N>
constexpr bool SortedNameTable(const Row (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    std::string_view name = rows[i].name;
    if (name.empty() || name.size() > kTableNameMax || !base::IsLetter(name[0])) return false;
    if (i > 0 && CompareLowered(rows[i - 1].name, name) >= 0) return false;
  }
  return true;
}

template <size_t kSlots>
struct NameHashIndex {
  static_assert((kSlots & (kSlots - 1)) == 0, "a power of two");
  int16_t row[kSlots] = {};  // -1: empty
  uint32_t hash[kSlots] = {};
};

// At least two slots per row, so that a look-up ends after a probe or two.
template <size_t kSlots, typename Row, size_t N>
constexpr NameHashIndex<kSlots> MakeNameHashIndex(const Row (&rows)[N]) {
  static_assert(N * 2 <= kSlots);
  NameHashIndex<kSlots> index;
  for (size_t i = 0; i < kSlots; ++i) index.row[i] = -1;
  for (size_t r = 0; r < N; ++r) {
    uint32_t hash = KeyHashOf(rows[r].name);
    size_t i = hash & (kSlots - 1);
    while (index.row[i] >= 0) i = (i + 1) & (kSlots - 1);
    index.row[i] = static_cast<int16_t>(r);
    index.hash[i] = hash;
  }
  return index;
}

// Whether the NUL-terminated `stored` equals `name` without regard to case.
inline bool SameNameNoCase(const char* stored, std::string_view name) {
  for (char ch : name) {
    if (*stored == 0 || FoldChar(static_cast<unsigned char>(*stored)) !=
                            FoldChar(static_cast<unsigned char>(ch)))
      return false;
    ++stored;
  }
  return *stored == 0;
}

// The row of `name` (without regard to case), or -1; internal-only rows are
// found in internal mode only.
template <typename Row, size_t kSlots>
int FindTableName(const Row* rows, const NameHashIndex<kSlots>& index, std::string_view name,
                  bool internalMode) {
  uint32_t hash = KeyHashOf(name);
  for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    int r = index.row[i];
    if (r < 0) return -1;
    if (index.hash[i] == hash && SameNameNoCase(rows[r].name, name))
      return rows[r].internalOnly && !internalMode ? -1 : r;
  }
}

// The same by the key of a name, which holds its hash already.
template <typename Row, size_t kSlots>
int FindTableKey(const Row* rows, const NameHashIndex<kSlots>& index, const NameKey& key,
                 bool internalMode) {
  for (size_t i = key.hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
    int r = index.row[i];
    if (r < 0) return -1;
    if (index.hash[i] == key.hash && SameNameNoCase(rows[r].name, key.folded))
      return rows[r].internalOnly && !internalMode ? -1 : r;
  }
}

}  // namespace frontend
}  // namespace zk
