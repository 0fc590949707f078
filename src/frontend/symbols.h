// Symbol tables: the user's names in case-insensitive binary trees threaded
// in declaration order (a global table, a local table, and one member table
// per register), the reserved-word hash table, and the name indexes of the
// built-in command and editor-variable tables (the tables themselves belong
// to the parsers that use them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/codes.h"
#include "base/text.h"
#include "frontend/hash/hash.h"

namespace zk {

struct SymbolTable;

namespace decls {
struct KeyList;
}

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
//   keys     keydef: its key bindings
//   owner    register member: the register
struct Symbol {
  Symbol* left = nullptr;
  Symbol* right = nullptr;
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
  decls::KeyList* keys = nullptr;
  Symbol* owner = nullptr;
  int32_t file = 0;
  int32_t line = 0;
  int32_t column = 0;
  std::string name;
};

struct SymbolTable {
  Symbol* root = nullptr;
  Symbol* first = nullptr;
  Symbol* last = nullptr;
  std::vector<std::unique_ptr<Symbol>> storage;

  void Clear() {
    root = first = last = nullptr;
    storage.clear();
  }
};

// A built-in name table prepared for look-up: lowered names and, per letter,
// the range of entries whose names begin with it.
struct NameIndex {
  std::vector<std::string> lowered;
  std::vector<bool> internalOnly;  // the name is known in internal mode only
  int letterStart[27] = {};
};

struct SymbolState {
  SymbolTable global;
  SymbolTable local;
  bool useCounting = true;
  std::unique_ptr<hash::Table> reserved;
  NameIndex builtinIndex;
  NameIndex variableIndex;
};

namespace frontend {

struct FrontState;

// InsertSymbol flags.
constexpr int kInsertGlobal = 1;    // isGlobal of the new symbol
constexpr int kExpectExisting = 2;  // an existing name is returned silently

Symbol* InsertSymbol(FrontState& c, bool& found, int column, int line, int file, int flags,
                     SymbolTable& table, const std::string& name);
// Enters the current token (global table when flags bit 0 is set).
Symbol* DeclareFromToken(FrontState& c, int flags);
Symbol* FindSymbol(FrontState& c, SymbolTable& table, const std::string& name);
Symbol* FindVisible(FrontState& c, const std::string& name);
// The current token's symbol; with member access, a register's `.member`
// is read too (the member name stays the current token).
Symbol* FindTokenSymbol(FrontState& c, bool memberAccess);
std::string QualifiedName(const Symbol& s);
// Releases a scope: reports unused and undefined names (unless `report` is
// off, as for the parameters of a forward declaration); frees a local table.
void ReleaseScope(FrontState& c, bool global, bool report = true);

// Reserved words.
void InitReservedWords(FrontState& c);
void AddDefinedWord(FrontState& c);
void RemoveDefinedWord(FrontState& c);
// The token kind of a reserved word, or 0.
int LookupReservedWord(FrontState& c, const std::string& text);

// Name indexes of tables sorted by name without regard to case (rows with
// `name` and `internalOnly`); names are compared on their first 31 letters.
template <typename Row>
void BuildNameIndex(NameIndex& index, const Row* rows, int count) {
  index.lowered.clear();
  index.internalOnly.clear();
  for (int i = 0; i < count; ++i) {
    std::string name = base::LowerCase(rows[i].name);
    if (name.size() > 31) name.resize(31);
    index.lowered.push_back(name);
    index.internalOnly.push_back(rows[i].internalOnly != 0);
  }
  int entry = 0;
  for (int letter = 0; letter < 26; ++letter) {
    while (entry < count && !index.lowered[entry].empty() &&
           static_cast<unsigned char>(index.lowered[entry][0]) < 'a' + letter)
      ++entry;
    index.letterStart[letter] = entry;
  }
  index.letterStart[26] = count;
}
// The row of `name`, or -1 (also for internal-only names outside internal
// mode).
int FindInIndex(const FrontState& c, const NameIndex& index, const std::string& name);

}  // namespace frontend
}  // namespace zk
