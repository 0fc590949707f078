// The names of a compile for tools: every name the sources declare, with
// what it is and where, and every place a name is used, so that an editor
// can answer "where is this defined" and "where is this used". Collected
// only when a compile is asked for it; zk32 never pays for it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zk {

struct Symbol;

namespace frontend {

enum class NameKind {
  Procedure,  // procedures, and functions of dll and binary blocks
  Variable,
  Parameter,
  Constant,
  Label,
  Menu,
  KeyDef,
  CmdMap,
  HelpDef,
  DataDef,
};

struct IndexedName {
  NameKind kind = NameKind::Variable;
  std::string name;       // as declared
  int32_t type = 0;       // TY_* with TYM_* bits; a procedure's result type
  uint32_t flags = 0;     // SF_*
  int32_t value = 0;      // an integer constant's value
  std::string text;       // a string constant's text
  // A string variable's capacity, an array's element size, a string
  // constant's length; 0 for a name of no such size.
  int32_t size = 0;
  int32_t count = 0;      // an array's element count
  std::string container;  // the procedure a local name belongs to; empty for globals
  // Parameters of a procedure: indexes into SymbolIndex::names, in order.
  std::vector<int> parameters;
  int file = 0;  // where it was declared first (a forward declaration)
  int line = 0;
  int column = 0;
};

struct NameUse {
  int name = 0;  // index into SymbolIndex::names
  int file = 0;
  int line = 0;
  int column = 0;
  bool declaration = false;  // the name is declared (or defined) here
};

struct SymbolIndex {
  std::vector<IndexedName> names;
  std::vector<NameUse> uses;
};

// While a compile collects: the uses of each living symbol, entered into
// the index when its scope is released (only then is all about it known).
struct IndexWork {
  bool collecting = false;
  std::unordered_map<const Symbol*, std::vector<NameUse>> pending;
  // The procedure whose local names are declared, and how many of the
  // first of them are its parameters.
  std::string scope;
  int scopeParameters = 0;
  // The parameters' entries of each procedure, by its name in upper case.
  std::unordered_map<std::string, std::vector<int>> parameters;
  SymbolIndex index;
};

}  // namespace frontend
}  // namespace zk
