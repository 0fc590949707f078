// The lexer: characters of the current source file to tokens, one at a
// time, on request of the parsers. There is one current token, read directly
// by every parser, and one saved token for a two-step replay.
#pragma once

#include <cstdint>
#include <string>

#include "driver/messages.h"
#include "frontend/token.h"

namespace zk {
struct Context;
struct Symbol;
}

namespace zk::frontend {

constexpr int kTokenMax = 1024;      // characters a token text can hold
constexpr int kIdentifierMax = 64;   // identifiers are cut here
constexpr int kNumberMax = 33;       // number texts are cut here

struct Token {
  std::string text;  // at most kTokenMax characters
  int32_t length = 0;
  int32_t kind = TK_EOF;
  int32_t value = 0;
  int32_t file = 0;
  int32_t line = 0;
  int32_t column = 0;
  int32_t sourceIndex = 0;
};

struct LexerState {
  Token token;
  Token saved;
  int replayCount = 0;
  bool skipping = false;       // inside a false conditional branch
  bool lexReporting = true;    // off while a conditional directive is read
  int conditionalDepth = 0;    // open conditional sections being compiled
};

// Advances the reader of the current source by one character.
void ReadNextChar(Context& c);
// Delivers the next token and returns its kind.
int NextToken(Context& c);
// Fills the current token with the text of a key literal up to its `>`.
void ReadKeyText(Context& c);
// Fills the current token with the rest of the line (after a `$`).
void ReadRestOfLine(Context& c);
// At most n - 1 characters of the rest of the line; consumes the line end.
std::string ReadLineInto(Context& c, int n);
// Collects a run of letters, digits and underscores, keeping `max` of them.
void CollectWord(Context& c, int max);
// StrToInt with automatic base over the whole text; "invalid number" when
// not all of it is used (unless skipping).
int32_t CheckNumber(Context& c, const std::string& text);
// Reader position of the current source (file, line, column).
Position ReaderPosition(Context& c);
// Arranges for the next two tokens to be the number 1 and then the current
// token, which takes the kind `replacement` now.
void ArmReplay(Context& c, int replacement);
// The character written for a single-character token kind, or 0.
char KindCharacter(int kind);

// Expect helpers: on success they advance, on failure they report and stay.
bool ExpectToken(Context& c, int kind);
bool ExpectKeyword(Context& c, int kind);
bool ExpectIdentifier(Context& c, const std::string& what);
bool ExpectTokenNamed(Context& c, const std::string& what, int kind);
void ReportExpected(Context& c, const std::string& what);
Symbol* ExpectSymbolOfKind(Context& c, const std::string& what, int symbolKind);

// Word helpers on the current token's text, without regard to case.
bool MatchWord(Context& c, const char* word);
int FindWord(Context& c, const char* const* words);
int ExpectWord(Context& c, const char* const* words);

}  // namespace zk::frontend
