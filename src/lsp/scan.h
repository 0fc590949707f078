// A tolerant reading of a source text into tokens with their places, for
// what an editor asks between compiles: the word under the cursor, whether
// the cursor stands in a comment, a string or a key literal, the call it
// stands in, and the outline of the file. It follows the compiler's lexer
// in what makes a token (a `<` that starts a line opens a key literal, `$`
// a description line, strings end at the line end) and never reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/text.h"

namespace zk::lsp {

enum class TokenKind : uint8_t {
  Word,         // a name or a reserved word
  Number,
  String,       // with its quotes
  Key,          // <...> with its brackets
  Directive,    // # and the directive's word
  Description,  // a $ line, to its end
  Comment,
  Operator,     // punctuation and operator characters (==, >=, <=, <>, .. as one)
  Invalid,      // a character no token takes
};

struct Token {
  TokenKind kind = TokenKind::Invalid;
  uint32_t offset = 0;
  uint32_t length = 0;
  int line = 0;
  int column = 0;
  int endLine = 0;       // a block comment may end on a later line
  bool lineStart = false;  // the first token of its line (comments do not count)
  bool closed = true;      // strings, keys and block comments: their end was found

  uint32_t End() const { return offset + length; }
  Pos Start() const { return {line, column}; }
};

std::vector<Token> Scan(std::string_view text);

std::string_view TokenText(std::string_view text, const Token& t);
// A key literal's text between its brackets; a string's between its quotes.
std::string_view Inner(std::string_view text, const Token& t);
bool IsWord(std::string_view text, const Token& t, std::string_view word);  // any letter case
bool IsOperator(std::string_view text, const Token& t, std::string_view op);

// The index of the token that holds the byte `offset` (an offset at a
// token's end counts as in it, so that a word just typed is found), or -1.
int TokenAt(const std::vector<Token>& tokens, uint32_t offset);
// The index of the last token that starts before `offset`, or -1.
int TokenBefore(const std::vector<Token>& tokens, uint32_t offset);

bool IsNameStart(unsigned char ch);
bool IsNameChar(unsigned char ch);
std::string Lower(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace zk::lsp

namespace zk::lsp {
// One of the language's reserved words (`defined` is not one outside #if).
bool IsReservedWord(std::string_view word);
}  // namespace zk::lsp
