// What the editor asks about a place in a source: hover, completion,
// signature help, definition, references, highlights, rename, and the
// names of the workspace. Answers from the units' index of names (through
// every file a unit includes, unsaved buffers included), the compiler's
// tables (built-in commands, settings, constants, key names) and the
// outline of the text. Free of the protocol, like the workspace.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "lsp/workspace.h"

namespace zk::lsp {

struct Location {
  std::string path;
  Range range;
};

struct HoverInfo {
  std::string markdown;
  Range range;
};

enum class CompletionKind {
  Keyword,
  Builtin,
  Procedure,
  Variable,
  Constant,
  Setting,
  Key,
  Directive,
  Definition,  // a menu, keydef, cmdmap, helpdef or datadef
  Member,      // of a register
};

struct Completion {
  std::string label;
  CompletionKind kind = CompletionKind::Keyword;
  std::string detail;
  std::string insertText;  // empty: the label
  std::string sortText;    // empty: the label
  // Says what the documentation shown for the item is about (asked for
  // when the editor shows the item: Documentation()).
  std::string data;
};

struct SignatureInfo {
  std::string label;
  std::vector<std::pair<int, int>> parameters;  // offsets of each in the label
  std::string documentation;
  int activeParameter = 0;
};

struct Highlight {
  Range range;
  bool declaration = false;
};

struct TextEdit {
  Range range;
  std::string text;
};

struct RenameResult {
  std::string error;                                  // empty: the edits may be made
  std::map<std::string, std::vector<TextEdit>> edits;  // by path
};

struct NameSymbol {
  std::string name;
  frontend::NameKind kind = frontend::NameKind::Procedure;
  std::string detail;
  Location location;
};

class Features {
 public:
  explicit Features(Workspace& w) : w_(w) {}

  std::optional<HoverInfo> Hover(const std::string& path, Pos p);
  std::vector<Completion> Complete(const std::string& path, Pos p);
  // The documentation of a completion item, by its data.
  std::string Documentation(const std::string& data);
  std::optional<SignatureInfo> Signature(const std::string& path, Pos p);
  std::vector<Location> Definition(const std::string& path, Pos p);
  std::vector<Location> References(const std::string& path, Pos p, bool withDeclarations);
  std::vector<Highlight> Highlights(const std::string& path, Pos p);
  // The range of the name a rename at p changes, or why there is none.
  std::optional<Range> PrepareRename(const std::string& path, Pos p, std::string& error);
  RenameResult Rename(const std::string& path, Pos p, const std::string& newName);
  std::vector<NameSymbol> WorkspaceSymbols(const std::string& query);
  // The edits that lay out lines firstLine..lastLine of a file as zkfmt
  // does, each of a run of blank space; none for a file the layout refuses
  // (its diagnostics say why).
  std::vector<TextEdit> Formatting(const std::string& path, int firstLine, int lastLine);

 private:
  struct Target;
  Target At(const std::string& path, Pos p);
  std::vector<Location> UsesOf(const Target& t, bool withDeclarations);

  Workspace& w_;
};

}  // namespace zk::lsp
