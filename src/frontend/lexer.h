// The lexer: characters of the current source file to tokens, one at a
// time, on request of the parsers. There is one current token, read directly
// by every parser, and one saved token for a two-step replay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <string_view>

#include "base/messages.h"
#include "frontend/name_key.h"
#include "frontend/token.h"

namespace zk {
struct Symbol;
}

namespace zk::frontend {

struct FrontState;

constexpr int kTokenMax = 1024;      // characters a token text can hold
constexpr int kIdentifierMax = 64;   // identifiers are cut here
constexpr int kNumberMax = 33;       // number texts are cut here

struct Token {
  // The token's characters: a view into the read block of the source they
  // came from, into a table of one-character texts, or into `store` for a
  // text the lexer put together (a string or key literal, the rest of a
  // line, a word that runs over the end of a block, a replaced text). The
  // reader copies a viewed text into `store` before the block under it is
  // refilled or freed (PinTokens), so the view stays good for as long as
  // the token is kept: parsers copy what they keep beyond the next token.
  std::string_view text;  // at most kTokenMax characters
  std::string store;
  // Where the token stands and its kind, in the order of PreviousToken.
  int32_t file = 0;
  int32_t line = 0;
  int32_t column = 0;
  int32_t kind = TK_EOF;
  int32_t length = 0;
  int32_t value = 0;
  int32_t sourceIndex = 0;
  // A word read by the lexer also has its key (see name_key.h): the text
  // folded to upper case, zeros up to a multiple of eight bytes, and its
  // hash. `keyed` is cleared when the text is not such a word any more.
  bool keyed = false;
  uint32_t keyHash = 0;
  char folded[kIdentifierMax] = {};
  static_assert(kIdentifierMax % kChunk == 0 && kNumberMax <= kIdentifierMax,
                "a key is stored and read eight bytes at a time");

  Token() = default;
  Token(const Token& other) { *this = other; }
  Token& operator=(const Token& other);

  // Where the token begins.
  Position At() const { return {file, line, column}; }
  // The first character, or 0 for an empty text.
  unsigned char First() const { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }
  // Makes `s` the text, kept in `store`.
  void SetText(std::string_view s);
  // Moves a text that views `bytes` (a read block about to change) into
  // `store`.
  void Pin(const uint8_t* bytes, size_t size);
};

// The key of the current token's text; `buffer` holds the folded text when
// the lexer did not compute it.
inline NameKey TokenKey(const Token& t, std::string& buffer) {
  if (t.keyed) return {std::string_view(t.folded, t.text.size()), t.keyHash};
  return MakeKey(t.text, buffer);
}

// Where the token before the current one stood, for a message that is
// only found at the token after its fault.
struct PreviousToken {
  int file = 0;
  int line = 0;
  int column = 0;
  int kind = 0;
  int length = 0;
};

struct LexerState {
  Token token;
  Token saved;
  PreviousToken previous;
  int replayCount = 0;
  bool skipping = false;       // inside a false conditional branch
  bool lexReporting = true;    // off while a conditional directive is read
  int conditionalDepth = 0;    // open conditional sections being compiled
  std::vector<Position> sections;  // where each of them began (its '#')
};

// Delivers the next token and returns its kind.
int NextToken(FrontState& c);
// Copies the texts of the current and the saved token that view `bytes`
// into the tokens: the reader calls it before it refills or frees a block.
void PinTokens(FrontState& c, const uint8_t* bytes, size_t size);
// Fills the current token with the text of a key literal up to its `>`.
void ReadKeyText(FrontState& c);
// Fills the current token with the rest of the line (after a `$`).
void ReadRestOfLine(FrontState& c);
// At most n - 1 characters of the rest of the line; consumes the line end.
std::string ReadLineInto(FrontState& c, int n);
// Collects a run of letters, digits and underscores, keeping `max` of them.
void CollectWord(FrontState& c, int max);
// StrToInt with automatic base over the whole text; "invalid number" when
// not all of it is used (unless skipping).
int32_t CheckNumber(FrontState& c, std::string_view text);
// Arranges for the next two tokens to be the number 1 and then the current
// token, which takes the kind `replacement` now.
void ArmReplay(FrontState& c, int replacement);
// The character written for a single-character token kind, or 0.
char KindCharacter(int kind);

// Messages at the current token.
Position TokenPosition(const FrontState& c);
void ReportAtToken(FrontState& c, const Msg& m, FmtArgs args = {});
// The common report for a token that no rule accepts: an invalid character,
// the end of the file, or a syntax error.
void ReportUnexpected(FrontState& c);
// "Unexpected end of file in %s started at (%d,%d)" where the end was met.
void ReportEofIn(FrontState& c, const char* construct, const Position& start);

// Expect helpers: on success they advance, on failure they report and stay.
bool ExpectToken(FrontState& c, int kind);
bool ExpectKeyword(FrontState& c, int kind);
bool ExpectIdentifier(FrontState& c, std::string_view what);
bool ExpectTokenNamed(FrontState& c, std::string_view what, int kind);
void ReportExpected(FrontState& c, std::string_view what);
Symbol* ExpectSymbolOfKind(FrontState& c, std::string_view what, int symbolKind);

// Word helpers on the current token's text, without regard to case.
bool MatchWord(FrontState& c, const char* word);
int FindWord(FrontState& c, const char* const* words);
int ExpectWord(FrontState& c, const char* const* words);

}  // namespace zk::frontend
