// Symbol tables: the user's names in case-insensitive binary trees threaded
// in declaration order (a global table, a local table, and one member table
// per register), the reserved-word hash table, and the name look-ups of the
// built-in command and editor-variable tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/codes.h"
#include "frontend/hash/hash.h"

namespace zk {

struct Context;
struct SymbolTable;

namespace codegen {
struct BuiltinEntry;
}
namespace decls {
struct EditorVariable;
struct KeyNode;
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
  decls::KeyNode* keys = nullptr;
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

// InsertSymbol flags.
constexpr int kInsertGlobal = 1;    // isGlobal of the new symbol
constexpr int kExpectExisting = 2;  // an existing name is returned silently

Symbol* InsertSymbol(Context& c, bool& found, int column, int line, int file, int flags,
                     SymbolTable& table, const std::string& name);
// Enters the current token (global table when flags bit 0 is set).
Symbol* DeclareFromToken(Context& c, int flags);
// Declares a procedure, menu, keydef, cmdmap, helpdef or datadef (global),
// completing a forward declaration; advances past the name. `found` tells
// whether the name existed before.
Symbol* DeclareRoutine(Context& c, int32_t type, int32_t kind, bool* found = nullptr);
Symbol* FindSymbol(Context& c, SymbolTable& table, const std::string& name);
Symbol* FindVisible(Context& c, const std::string& name);
// The current token's symbol; with member access, a register's `.member`
// is read too (the member name stays the current token).
Symbol* FindTokenSymbol(Context& c, bool memberAccess);
std::string QualifiedName(const Symbol& s);
// Releases a scope: reports unused and undefined names; frees a local table.
void ReleaseScope(Context& c, bool global);

// Reserved words.
void InitReservedWords(Context& c);
void AddDefinedWord(Context& c);
void RemoveDefinedWord(Context& c);
// The token kind of a reserved word, or 0.
int LookupReservedWord(Context& c, const std::string& text);

// Built-in names.
void InitBuiltinNames(Context& c);
const codegen::BuiltinEntry* FindBuiltin(Context& c, const std::string& name);
const decls::EditorVariable* FindEditorVariable(Context& c, const std::string& name);

}  // namespace frontend
}  // namespace zk
