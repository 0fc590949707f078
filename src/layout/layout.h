// zkfmt's layout of a macro source: one way to lay out every source, which
// changes nothing but blank space and blank lines, so that the compiled
// file stays the same to the byte (the tests compile every case before and
// after to show it).
//
// What changes: the indentation of each line, by the block structure
// (procedures, `if`/`else`, loops, `case` and its `when`s, key assignments,
// `keydef`, `cmdmap` and its entries, menus, help and data definitions,
// `dll` and `binary` blocks, `config`, `#if` sections); the blanks between
// the tokens of a line (one around binary operators and after commas, none
// inside brackets, none between a name and its `(`...); blank lines, at
// most one in a row and none at the start or the end; blanks at line ends;
// a missing final line end. A line is never joined, split or re-wrapped,
// and no token moves to another line. Comments, `$` lines, strings, key
// literals and the letter case of every word stay as written; a trailing
// comment keeps its column while the code before it leaves room.
//
// Lines between `// zkfmt: off` and `// zkfmt: on` (comments of their own,
// `/* zkfmt: off */` too) are kept as written, the marker lines included.
// Line ends are the source's own: the kind of its first line end (CR LF,
// LF or CR) ends every line.
//
// The layout reads the source with the compiler's lexer, one file at a
// time (an `#include` is not followed). A lexical error the compiler would
// report refuses the source with the compiler's message. Inside `#if`
// sections, whose branches it cannot tell apart, the lexer is kept quiet
// as the compiler keeps it in a false branch, and a line with a token the
// compiler might refuse in a true branch is kept as written. Before it
// answers, the layout reads its own result again and refuses it unless it
// holds the same tokens and comments on the same lines.
//
// This folder stands beside the compiler's layers: it uses platform,
// base, format and frontend, and nothing of the compiler uses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"

namespace zk::layout {

struct Style {
  int indent = 2;  // blanks per level, 1 to 8
};
constexpr int kIndentMin = 1;
constexpr int kIndentMax = 8;
// Deeper blocks are indented as deep as this.
constexpr int kLevelMax = 64;

struct LayoutResult {
  // The source was refused (a lexical error, or the layout could not show
  // its result safe): `text` is the source unchanged and `messages` say why.
  bool refused = false;
  std::string text;
  // The messages as records and as zk32 shows them, behind a line
  // "File: NAME".
  std::vector<MessageRecord> messages;
  std::string messageText;
  // For each line of the source (0-based), the line of `text` it became,
  // or -1 for a blank line that was dropped. A source that ends with a
  // line end has no line after it here.
  std::vector<int> lineMap;
};

// Lays out `source`. `name` is what messages call it; `hints` adds the
// source line with a caret below each message, as zk32 --hints does.
LayoutResult Layout(std::string_view source, const Style& style = {},
                    const std::string& name = "source.s", bool hints = false);

// An edit for an editor: the text from (startLine, 0) up to
// (endLine, endCharacter) gives way to `newText`. Lines are 0-based; the
// end is the start of the line after the last one replaced, or, when the
// source has no line end after that line, its end, counted in bytes (one
// byte of 8-bit source text is one character of the editor's, as the
// language server maps them).
struct LineEdit {
  int startLine = 0;
  int endLine = 0;
  int endCharacter = 0;
  std::string newText;
};

// The edits that bring lines firstLine..lastLine (0-based, inclusive) of
// `source` into the layout `result` gave for it: one edit per run of
// changed lines, none when those lines are laid out already (or the
// source was refused). The other lines are not touched, though their
// layout is taken into account (a line's indentation depends on the lines
// before it). This is `textDocument/rangeFormatting`; with 0 and the last
// line (or any larger number) it is `textDocument/formatting`.
std::vector<LineEdit> LayoutEdits(std::string_view source, const LayoutResult& result,
                                  int firstLine, int lastLine);

}  // namespace zk::layout
