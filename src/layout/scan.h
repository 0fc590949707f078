// The source as the layout sees it: its lines, and every token and comment
// with the bytes it covers. The compiler's own lexer finds them, so a token
// here is exactly a token of the compiler; the layout adds only what the
// lexer leaves to the parsers: where a `<` opens a key literal, that a `$`
// takes the rest of its line, and which `#if` sections it cannot see into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"

namespace zk::layout {

enum class ItemKind : unsigned char {
  Token,
  Comment,     // `// ...` up to the line end, or `/* ... */`
  RestOfLine,  // `$` and the description text after it
};

struct Item {
  ItemKind kind = ItemKind::Token;
  int token = 0;        // the token kind (frontend::TokenKind) of a token
  bool keyLiteral = false;  // `<Ctrl K>`: one token, kind TK_KEY
  // The lexer was kept quiet here (inside an `#if` section, whose branches
  // the layout cannot tell apart) and the token may be a lexical error of
  // an active branch: its line is kept as written.
  bool suspicious = false;
  // An identifier after which the compiler reads an operand (`to`,
  // `downto`, the name of `#define` and `#warning`): a `<` after it opens a
  // key literal and a `-` is a sign.
  bool valueFollows = false;
  size_t start = 0;     // offsets in the source
  size_t end = 0;
  int line = 0;         // 0-based line of the first byte
  int endLine = 0;      // of the last byte (a block comment may run on)
};

struct Line {
  size_t start = 0;  // first byte
  size_t end = 0;    // the line end (or the end of the source)
  size_t next = 0;   // first byte of the next line
};

struct Scan {
  std::vector<Line> lines;
  std::vector<Item> items;  // in source order
  // A lexical error: the compiler's messages, as records and as zk32 shows
  // them (behind a "File: " line naming the source).
  bool refused = false;
  std::vector<MessageRecord> messages;
  std::string messageText;
};

// Splits `text` into lines as the lexer counts them: CR LF, a lone CR and a
// lone LF each end one.
std::vector<Line> SplitLines(std::string_view text);

// Reads `text` with the compiler's lexer; `name` is what messages call it.
// `hints` adds the source line and a caret below each message.
Scan ScanSource(std::string_view text, const std::string& name, bool hints = false);

}  // namespace zk::layout
