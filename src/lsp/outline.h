// The outline of one source file read from its tokens: its top-level items
// with their extents (procedures, menus, key definitions and assignments,
// command maps, help and data blocks, the configuration section, dll
// blocks, global declarations), the foldable blocks and `#if` sections, and
// its `#include` lines. Read from the text alone, so that it is whole while
// the file does not compile: the compiler stops at the first fatal error,
// and a half-typed line is one as often as not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/scan.h"
#include "lsp/text.h"

namespace zk::lsp {

enum class ItemKind {
  Procedure,
  Menu,
  MenuBar,
  KeyDef,
  CmdMap,
  HelpDef,
  DataDef,
  Config,
  Dll,
  Binary,
  KeyAssignment,
  Variable,
  Constant,
  Register,
};

struct OutlineItem {
  ItemKind kind = ItemKind::Procedure;
  std::string name;
  std::string detail;  // the header of a procedure, the type of a declaration
  Range range;         // the whole item
  Range selection;     // its name
  bool hasBody = false;  // a definition, not a forward declaration or a header
  std::vector<OutlineItem> children;
};

struct Fold {
  int startLine = 0;
  int endLine = 0;
  bool comment = false;
};

struct IncludeLine {
  std::string name;            // as written between the quotes
  bool mainDirectory = false;  // #include ["name"]
  Range range;                 // of the file name, quotes included
};

struct Outline {
  std::vector<OutlineItem> items;
  std::vector<Fold> folds;
  std::vector<IncludeLine> includes;
};

Outline ReadOutline(std::string_view text, const std::vector<Token>& tokens);

// The top-level item whose range holds the position, or nullptr.
const OutlineItem* ItemAt(const Outline& outline, Pos p);

}  // namespace zk::lsp
