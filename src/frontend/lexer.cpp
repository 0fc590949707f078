#include "frontend/lexer.h"

#include <array>
#include <cstring>

#include "base/text.h"
#include "frontend/constants.h"
#include "frontend/reserved.h"
#include "frontend/state.h"
#include "frontend/symbols.h"

namespace zk::frontend {

namespace {

using base::EqualsNoCase;
using base::StrToInt;

// What a character starts; each class has a token kind and a handler.
enum Handler : uint8_t {
  H_SINGLE,
  H_IDENT,
  H_NUMBER,
  H_STRING,
  H_LT,
  H_GT,
  H_EQ,
  H_DOT,
  H_SLASH,
  H_BLANK,
  H_LINE_END,
  H_EOF,
  H_OTHER,
};

struct CharClass {
  int8_t kind;
  Handler handler;
};

constexpr std::array<CharClass, 257> MakeClassTable() {
  std::array<CharClass, 257> t{};
  for (auto& e : t) e = {TK_BADCHAR, H_OTHER};
  for (int ch = 'A'; ch <= 'Z'; ++ch) t[ch] = {TK_IDENT, H_IDENT};
  for (int ch = 'a'; ch <= 'z'; ++ch) t[ch] = {TK_IDENT, H_IDENT};
  t['_'] = {TK_IDENT, H_IDENT};
  for (int ch = '0'; ch <= '9'; ++ch) t[ch] = {TK_NUMBER, H_NUMBER};
  t['"'] = {TK_STRING, H_STRING};
  t['\''] = {TK_STRING, H_STRING};
  t['<'] = {TK_LT, H_LT};
  t['>'] = {TK_GT, H_GT};
  t['='] = {TK_EQUALS, H_EQ};
  t['.'] = {TK_DOT, H_DOT};
  t['/'] = {TK_SLASH, H_SLASH};
  t['&'] = {TK_AMP, H_SINGLE};
  t['^'] = {TK_CARET, H_SINGLE};
  t[','] = {TK_COMMA, H_SINGLE};
  t['#'] = {TK_HASH, H_SINGLE};
  t['$'] = {TK_DOLLAR, H_SINGLE};
  t[':'] = {TK_COLON, H_SINGLE};
  t['['] = {TK_LBRACKET, H_SINGLE};
  t['('] = {TK_LPAREN, H_SINGLE};
  t['-'] = {TK_MINUS, H_SINGLE};
  t['+'] = {TK_PLUS, H_SINGLE};
  t[']'] = {TK_RBRACKET, H_SINGLE};
  t[')'] = {TK_RPAREN, H_SINGLE};
  t[';'] = {TK_SEMICOLON, H_SINGLE};
  t['~'] = {TK_TILDE, H_SINGLE};
  t['|'] = {TK_BAR, H_SINGLE};
  t['*'] = {TK_STAR, H_SINGLE};
  t[9] = {TK_BLANK, H_BLANK};
  t[12] = {TK_BLANK, H_BLANK};
  t[26] = {TK_BLANK, H_BLANK};
  t[32] = {TK_BLANK, H_BLANK};
  t[10] = {TK_NEWLINE, H_LINE_END};
  t[13] = {TK_NEWLINE, H_LINE_END};
  t[256] = {TK_EOF, H_EOF};
  return t;
}

constexpr std::array<CharClass, 257> kClasses = MakeClassTable();

const CharClass& ClassOf(int ch) { return kClasses[ch < 0 || ch > 256 ? 0 : ch]; }

// Byte tests of the scanning loops, one table look-up each.
enum ByteBits : uint8_t { B_WORD = 1, B_BLANK = 2, B_LINE_END = 4, B_STAR = 8 };

constexpr std::array<uint8_t, 256> MakeByteBits() {
  std::array<uint8_t, 256> t{};
  for (int ch = 0; ch < 256; ++ch) {
    if (kClasses[ch].handler == H_IDENT || kClasses[ch].handler == H_NUMBER) t[ch] |= B_WORD;
    if (kClasses[ch].handler == H_BLANK) t[ch] |= B_BLANK;
    if (kClasses[ch].handler == H_LINE_END) t[ch] |= B_LINE_END;
  }
  t['*'] |= B_STAR;
  return t;
}

constexpr std::array<uint8_t, 256> kByteBits = MakeByteBits();

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int ch = 0; ch < 256; ++ch) t[ch] = FoldChar(static_cast<unsigned char>(ch));
  return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// The classes of the tokenizer's fast path (NextToken): blanks and line
// ends, which it passes, and the tokens it reads itself. Every other byte
// (strings, a character that is no token, a NUL, the zero byte after the
// block) leaves the token to the general tokenizer.
enum FastClass : uint8_t {
  F_OTHER,
  F_BLANK,
  F_LINE_END,
  F_IDENT,
  F_NUMBER,
  F_SINGLE,
  F_EQ,
  F_GT,
  F_DOT,
  F_LT,
  F_SLASH,
};

constexpr std::array<uint8_t, 256> MakeFastClasses() {
  std::array<uint8_t, 256> t{};
  for (int ch = 0; ch < 256; ++ch) {
    switch (kClasses[ch].handler) {
      case H_BLANK: t[ch] = F_BLANK; break;
      case H_LINE_END: t[ch] = F_LINE_END; break;
      case H_IDENT: t[ch] = F_IDENT; break;
      case H_NUMBER: t[ch] = F_NUMBER; break;
      case H_SINGLE: t[ch] = F_SINGLE; break;
      case H_EQ: t[ch] = F_EQ; break;
      case H_GT: t[ch] = F_GT; break;
      case H_DOT: t[ch] = F_DOT; break;
      case H_LT: t[ch] = F_LT; break;
      case H_SLASH: t[ch] = F_SLASH; break;
      default: t[ch] = F_OTHER; break;
    }
  }
  return t;
}

constexpr std::array<uint8_t, 256> kFast = MakeFastClasses();

// Where a line comment's scan stops: a line end, or a zero byte (which may
// be the one after the block).
constexpr std::array<bool, 256> MakeCommentStops() {
  std::array<bool, 256> t{};
  for (int ch = 0; ch < 256; ++ch) t[ch] = kClasses[ch].handler == H_LINE_END;
  t[0] = true;
  return t;
}

constexpr std::array<bool, 256> kCommentStop = MakeCommentStops();

int Cur(FrontState& c) { return c.source.Current().currentChar; }

bool Has(int ch, uint8_t bits) { return ch >= 0 && ch < 256 && (kByteBits[ch] & bits); }

bool IsLineEnd(int ch) { return ch == 10 || ch == 13; }

// The texts of one-character tokens: a token views its character here.
constexpr std::array<char, 256> MakeCharTexts() {
  std::array<char, 256> t{};
  for (int ch = 0; ch < 256; ++ch) t[ch] = static_cast<char>(ch);
  return t;
}

constexpr std::array<char, 256> kCharTexts = MakeCharTexts();

std::string_view CharText(int ch) { return {&kCharTexts[static_cast<unsigned char>(ch)], 1}; }

// Begins a text the lexer puts together in the token's store.
void StartStore(Token& t) {
  t.store.clear();
  t.text = t.store;
  t.length = 0;
}

void StoreChar(Token& t, int ch) {
  t.store += static_cast<char>(ch);
  t.text = t.store;
  ++t.length;
}

// The reader keeps the current character and, in `position`, the index of
// the next byte of the block (the block's bytes are buffer[1..count]); while
// the current character comes from the block it is buffer[position - 1].
// Scanning loops run over the block and then move the reader past what they
// used in one step; only a run that reaches the end of the block goes
// through ReadNextChar, which refills, ends the file or returns to the
// includer. (When a source ends its block is emptied, so a closed file has
// no bytes here.)

// The current character and the rest of the block after it, or 0.
[[gnu::always_inline]] inline int Available(SourceReader& s, const uint8_t*& p) {
  if (s.currentChar == kEndOfFile || s.position > s.count + 1) return 0;
  p = s.buffer.data() + s.position - 1;
  return s.count - s.position + 2;
}

// Consumes `n` characters (1 <= n <= what Available gave), as n calls of
// ReadNextChar would.
[[gnu::always_inline]] inline void Consume(FrontState& c, SourceReader& s, int n, int available) {
  if (n < available) {
    s.position += n;
    s.column += n;
    s.currentChar = s.buffer[static_cast<size_t>(s.position - 1)];
    return;
  }
  s.position += n - 1;
  s.column += n - 1;
  ReadNextChar(c);
}

// The next character.
[[gnu::always_inline]] inline void Advance(FrontState& c) {
  SourceReader& s = c.source.Current();
  if (s.position <= s.count) {
    s.currentChar = s.buffer[static_cast<size_t>(s.position++)];
    ++s.column;
    return;
  }
  ReadNextChar(c);
}

// Consumes the characters from the current one on while they have (kWhile)
// or lack (!kWhile) any of `bits`, or until the end of the file.
template <bool kWhile>
void Skip(FrontState& c, uint8_t bits) {
  for (;;) {
    SourceReader& s = c.source.Current();
    const uint8_t* p = nullptr;
    int available = Available(s, p);
    if (available == 0) {
      if (Cur(c) == kEndOfFile || Has(Cur(c), bits) != kWhile) return;
      ReadNextChar(c);
      continue;
    }
    int n = 0;
    while (n < available && ((kByteBits[p[n]] & bits) != 0) == kWhile) ++n;
    if (n == 0) return;
    Consume(c, s, n, available);
    if (n < available) return;
  }
}

// A line end that is the last thing of an included file ends there: the
// including file goes on at its own line, column and line start, and a line
// end of its own that follows is counted as its own.
void ConsumeLineEnd(FrontState& c) {
  const int file = c.source.Current().fileNumber;
  if (Cur(c) == 13) {
    Advance(c);
    if (c.source.Current().fileNumber != file) return;
  }
  if (Cur(c) == 10) {
    Advance(c);
    if (c.source.Current().fileNumber != file) return;
  }
  SourceReader& s = c.source.Current();
  ++s.line;
  s.atLineStart = true;
  s.column = 1;
}

// The key of a word of the block: its first `kept` characters folded into
// `folded` (zeros after them up to a multiple of eight) and hashed, eight at
// a time. Up to seven bytes after them are read: the block has room for
// them (kBlockRoom).
struct WordKey {
  uint64_t low;   // the first chunk of the key
  uint64_t high;  // the second, or 0
  uint32_t hash;
};

[[gnu::always_inline]] inline WordKey KeyWord(char* folded, const uint8_t* p, size_t kept) {
  if (kept <= kChunk) {
    uint64_t low = FoldWordChunk(LoadChunk(p) & FirstBytes(kept));
    StoreChunk(folded, low);
    return {low, 0, KeyFinish(KeyMix(KeySeed(kept), low))};
  }
  uint64_t low = FoldWordChunk(LoadChunk(p));
  StoreChunk(folded, low);
  uint64_t hash = KeyMix(KeySeed(kept), low);
  uint64_t high = 0;
  for (size_t k = kChunk; k < kept; k += kChunk) {
    uint64_t chunk = LoadChunk(p + k);
    if (kept - k < kChunk) chunk &= FirstBytes(kept - k);
    chunk = FoldWordChunk(chunk);
    StoreChunk(folded + k, chunk);
    if (k == kChunk) high = chunk;
    hash = KeyMix(hash, chunk);
  }
  return {low, high, KeyFinish(hash)};
}

// CollectWord for a word that runs to the end of the block or beyond.
void CollectWordSlowly(FrontState& c, int max) {
  Token& t = c.lex.token;
  StartStore(t);
  t.value = 0;
  t.kind = TK_IDENT;
  for (;;) {
    SourceReader& s = c.source.Current();
    const uint8_t* p = nullptr;
    int available = Available(s, p);
    if (available == 0) {
      // Not reading from a block: the reader decides what comes.
      if (!Has(Cur(c), B_WORD)) break;
      if (t.length < max) {
        t.folded[t.length] = static_cast<char>(kFold[static_cast<unsigned char>(Cur(c))]);
        StoreChar(t, Cur(c));
      }
      ReadNextChar(c);
      continue;
    }
    int n = 0;
    while (n < available && (kByteBits[p[n]] & B_WORD)) ++n;
    if (n == 0) break;
    int keep = max - t.length < n ? max - t.length : n;
    for (int i = 0; i < keep; ++i) t.folded[t.length + i] = static_cast<char>(kFold[p[i]]);
    t.store.append(reinterpret_cast<const char*>(p), static_cast<size_t>(keep));
    t.text = t.store;
    t.length += keep;
    Consume(c, s, n, available);
    if (n < available) break;
  }
  const size_t kept = static_cast<size_t>(t.length);
  std::fill(t.folded + kept, t.folded + PaddedLength(kept), '\0');
  t.keyHash = HashFolded(t.folded, kept);
  t.keyed = true;
}

// The collected word as a predefined constant, a reserved word or an
// identifier.
void ClassifyWord(FrontState& c) {
  Token& t = c.lex.token;
  if (t.text.front() == '_' && t.text.back() == '_') {
    std::string written(t.text);
    std::string name;
    for (char ch : written)
      if (ch != '_') name += ch;
    t.SetText(name);
    t.keyed = false;
    t.length = 0;
    t.kind = TK_NUMBER;
    int32_t value = 0;
    if (FindConstant(name, value)) {
      t.value = value;
    } else {
      t.value = 0;
      if (c.lex.lexReporting) ReportAtToken(c, msg::kUnknownKeywordName, {written});
    }
    return;
  }
  int kind = FindReservedKind(NameKey{std::string_view(t.folded, t.text.size()), t.keyHash});
  if (kind == 0 && c.sym.reserved && c.sym.reserved->entryCount != 0)
    kind = LookupRunTimeWord(c, t.text);
  if (kind != 0) t.kind = kind;
}

void HandleIdentifier(FrontState& c) {
  CollectWord(c, kIdentifierMax);
  ClassifyWord(c);
}

// The collected word as a number.
void ConvertNumber(FrontState& c) {
  Token& t = c.lex.token;
  // Most numbers are a few decimal digits, which need no base to be found
  // and cannot overflow.
  size_t n = t.text.size();
  if (n <= 9) {
    int32_t value = 0;
    size_t i = 0;
    for (; i < n && base::IsDigit(static_cast<unsigned char>(t.text[i])); ++i)
      value = value * 10 + (t.text[i] - '0');
    if (i == n) {
      t.value = value;
      t.length = 0;
      t.kind = TK_NUMBER;
      return;
    }
  }
  t.value = CheckNumber(c, t.text);
  t.length = 0;
  t.kind = TK_NUMBER;
}

void HandleNumber(FrontState& c) {
  CollectWord(c, kNumberMax);
  ConvertNumber(c);
}

// A string literal that ends inside the block: a view of its characters.
bool StringInBlock(FrontState& c) {
  SourceReader& s = c.source.Current();
  const uint8_t* p = nullptr;
  int available = Available(s, p);
  if (available == 0) return false;
  const uint8_t quote = p[0];
  // At most kTokenMax - 1 characters; a longer text takes the slow way, which
  // reports it.
  const int limit = available < kTokenMax + 1 ? available : kTokenMax + 1;
  int n = 1;
  while (n < limit && p[n] != quote && !(kByteBits[p[n]] & B_LINE_END)) ++n;
  if (n == limit || p[n] != quote) return false;
  Token& t = c.lex.token;
  t.text = std::string_view(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n - 1));
  t.length = n - 1;
  t.kind = TK_STRING;
  Consume(c, s, n + 1, available);
  return true;
}

void HandleString(FrontState& c) {
  if (StringInBlock(c)) return;
  Token& t = c.lex.token;
  StartStore(t);
  int quote = Cur(c);
  Advance(c);
  t.kind = TK_STRING;
  while (Cur(c) != quote) {
    int ch = Cur(c);
    if (IsLineEnd(ch) || ch == kEndOfFile) {
      if (!c.lex.skipping) ReportAtToken(c, msg::kStringNotTerminated);
      return;
    }
    if (t.length < kTokenMax) StoreChar(t, ch);
    if (t.length >= kTokenMax && !c.lex.skipping) {
      ReportAtToken(c, msg::kStringNotTerminated);
      return;
    }
    Advance(c);
  }
  Advance(c);
}

// Returns true when a comment was skipped and the tokenizer must go on.
bool HandleSlash(FrontState& c) {
  Token& t = c.lex.token;
  Advance(c);
  if (Cur(c) == '/') {
    Skip<false>(c, B_LINE_END);
    if (IsLineEnd(Cur(c))) ConsumeLineEnd(c);
    return true;
  }
  if (Cur(c) == '*') {
    int line = t.line;
    int column = c.source.Current().column;
    Advance(c);
    for (;;) {
      Skip<false>(c, B_LINE_END | B_STAR);
      int ch = Cur(c);
      if (ch == kEndOfFile) {
        ReportEofIn(c, "comment", {t.file, line, column});
        return false;
      }
      if (IsLineEnd(ch)) {
        ConsumeLineEnd(c);
      } else if (ch == '*') {
        Advance(c);
        if (Cur(c) == '/') {
          Advance(c);
          return true;
        }
      } else {
        Advance(c);
      }
    }
  }
  t.text = CharText('/');
  t.length = 1;
  t.kind = TK_SLASH;
  return false;
}

void SingleChar(FrontState& c, int kind) {
  Token& t = c.lex.token;
  t.text = CharText(Cur(c));
  t.length = 1;
  t.kind = kind;
  Advance(c);
}

// `=`, `>`, `.`: the token may take a second character.
void MaybePair(FrontState& c, int kind, int second, int pairKind) {
  SingleChar(c, kind);
  if (Cur(c) == second) {
    c.lex.token.kind = pairKind;
    Advance(c);
  }
}

void HandleLess(FrontState& c) {
  bool lineStart = c.source.Current().atLineStart;
  SingleChar(c, TK_LT);
  if (lineStart) {
    c.lex.token.kind = TK_KEY;
    return;
  }
  if (Cur(c) == '=') {
    c.lex.token.kind = TK_LE;
    Advance(c);
  } else if (Cur(c) == '>') {
    c.lex.token.kind = TK_NE;
    Advance(c);
  }
}

void HandleOther(FrontState& c) {
  Token& t = c.lex.token;
  int ch = Cur(c);
  t.text = CharText(ch);
  t.length = 1;
  t.kind = TK_BADCHAR;
  if (c.lex.lexReporting && !c.lex.skipping)
    ReportAtToken(c, msg::kInvalidCharacter,
                  {std::string(t.text), static_cast<int32_t>(ch & 0xff)});
  Advance(c);
}

[[gnu::noinline]] int ReplayToken(FrontState& c) {
  LexerState& lx = c.lex;
  Token& t = lx.token;
  if (lx.replayCount == 2) {
    t.kind = TK_NUMBER;
    t.value = 1;
    t.length = 0;
  } else {
    t = lx.saved;
  }
  --lx.replayCount;
  c.source.Current().atLineStart = false;
  return t.kind;
}

// The handlers of the less frequent classes; returns true when a comment
// was skipped.
bool OtherHandler(FrontState& c, const CharClass& cls) {
  Token& t = c.lex.token;
  switch (cls.handler) {
    case H_STRING: HandleString(c); break;
    case H_LT: HandleLess(c); break;
    case H_GT: MaybePair(c, TK_GT, '=', TK_GE); break;
    case H_EQ: MaybePair(c, TK_EQUALS, '=', TK_EQEQ); break;
    case H_DOT: MaybePair(c, TK_DOT, '.', TK_DOTDOT); break;
    case H_SLASH: return HandleSlash(c);
    case H_EOF:
      t.text = {};
      t.length = 0;
      t.kind = TK_EOF;
      break;
    default: HandleOther(c); break;
  }
  return false;
}

}  // namespace

void CollectWord(FrontState& c, int max) {
  if (max > kIdentifierMax) max = kIdentifierMax;  // what the key can hold
  Token& t = c.lex.token;
  SourceReader& s = c.source.Current();
  const uint8_t* start = nullptr;
  int available = Available(s, start);
  // Most words end inside the block: the reader moves past them at once.
  const uint8_t* end = start + available;
  const uint8_t* q = start;
  while (q < end && (kByteBits[*q] & B_WORD)) ++q;
  if (q == end) {
    CollectWordSlowly(c, max);
    return;
  }
  const int n = static_cast<int>(q - start);
  const int kept = n < max ? n : max;
  t.keyHash = KeyWord(t.folded, start, static_cast<size_t>(kept)).hash;
  t.keyed = true;
  t.text = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(kept));
  t.length = kept;
  t.value = 0;
  t.kind = TK_IDENT;
  s.position += n;
  s.column += n;
  s.currentChar = *q;
}

int32_t CheckNumber(FrontState& c, std::string_view text) {
  int consumed = 0;
  int32_t value = StrToInt(0, text, &consumed);
  if (consumed != static_cast<int>(text.size()) && !c.lex.skipping)
    ReportAtToken(c, msg::kInvalidNumber);
  return value;
}

namespace {

// The general tokenizer: any token, wherever the block ends.
[[gnu::noinline]] int NextTokenSlowly(FrontState& c) {
  Token& t = c.lex.token;
  for (;;) {
    SourceReader& s = c.source.Current();
    int ch = s.currentChar;
    if (ch < kEndOfFile && (kByteBits[ch] & B_BLANK)) {
      // The blanks inside the block are passed in one step.
      const uint8_t* p = nullptr;
      int available = Available(s, p);
      int n = 1;
      while (n < available && (kByteBits[p[n]] & B_BLANK)) ++n;
      if (n < available) {
        s.position += n;
        s.column += n;
        s.currentChar = p[n];
      } else {
        Skip<true>(c, B_BLANK);
      }
      continue;
    }
    if (ch == 10 || ch == 13) {
      ConsumeLineEnd(c);
      continue;
    }
    t.file = s.fileNumber;
    t.line = s.line;
    t.column = s.column;
    t.sourceIndex = c.source.currentSourceIndex;
    t.value = 0;
    t.keyed = false;
    const CharClass& cls = ClassOf(ch);
    if (cls.handler == H_IDENT) {
      HandleIdentifier(c);
    } else if (cls.handler == H_SINGLE) {
      t.text = CharText(ch);
      t.length = 1;
      t.kind = cls.kind;
      Advance(c);
    } else if (cls.handler == H_NUMBER) {
      HandleNumber(c);
    } else if (OtherHandler(c, cls)) {
      continue;
    }
    break;
  }
  c.source.Current().atLineStart = false;
  return t.kind;
}

}  // namespace

namespace {

// Whether `text` lies in the `size` bytes from `bytes` (an empty text at
// their end too).
bool Inside(std::string_view text, const void* bytes, size_t size) {
  auto at = reinterpret_cast<uintptr_t>(text.data());
  auto from = reinterpret_cast<uintptr_t>(bytes);
  return at >= from && at - from <= size && text.size() <= size - (at - from);
}

}  // namespace

Token& Token::operator=(const Token& other) {
  if (this == &other) return *this;
  store = other.store;
  if (Inside(other.text, other.store.data(), other.store.size())) {
    size_t offset = static_cast<size_t>(other.text.data() - other.store.data());
    text = std::string_view(store.data() + offset, other.text.size());
  } else {
    text = other.text;
  }
  length = other.length;
  kind = other.kind;
  value = other.value;
  file = other.file;
  line = other.line;
  column = other.column;
  sourceIndex = other.sourceIndex;
  keyed = other.keyed;
  keyHash = other.keyHash;
  std::copy(std::begin(other.folded), std::end(other.folded), folded);
  return *this;
}

void Token::SetText(std::string_view s) {
  if (Inside(s, store.data(), store.size()))
    store = std::string(s);
  else
    store.assign(s);
  text = store;
}

void Token::Pin(const uint8_t* bytes, size_t size) {
  if (text.empty() || !Inside(text, bytes, size)) return;
  store.assign(text);
  text = store;
}

namespace {

// The ends of NextToken's word path, each returning the token's kind.
[[gnu::noinline]] int NumberToken(FrontState& c) {
  ConvertNumber(c);
  return c.lex.token.kind;
}

[[gnu::noinline]] int ClassifiedWord(FrontState& c) {
  ClassifyWord(c);
  return c.lex.token.kind;
}

// A word that is no reserved word of the language: one of the run-time
// reserved words, or an identifier.
[[gnu::noinline]] int RunTimeWord(FrontState& c) {
  Token& t = c.lex.token;
  const int kind = LookupRunTimeWord(c, t.text);
  if (kind != 0) t.kind = kind;
  return t.kind;
}

}  // namespace

void PinTokens(FrontState& c, const uint8_t* bytes, size_t size) {
  c.lex.token.Pin(bytes, size);
  c.lex.saved.Pin(bytes, size);
}

// The most frequent tokens are read here, straight from the block: blanks,
// line ends and line comments are passed, and words, numbers and operators
// that lie wholly inside the block are read. The zero byte after the block
// ends every scan; a token that reaches it, or any other token, is left to
// the general tokenizer, with the reader standing at its first character.
[[gnu::noinline]] int NextToken(FrontState& c) {
  LexerState& lx = c.lex;
  Token& t = lx.token;
  lx.previous = {t.file, t.line, t.column, t.kind, static_cast<int>(t.text.size())};
  if (lx.replayCount != 0) return ReplayToken(c);
  SourceReader& s = c.source.Current();
  if (s.position > s.count || s.currentChar == kEndOfFile) return NextTokenSlowly(c);
  const uint8_t* const buffer = s.buffer.data();
  const uint8_t* const last = buffer + s.count;  // the block's last byte
  const uint8_t* p = buffer + s.position - 1;
  const uint8_t* lineBase = p - s.column;  // a character's column is its distance from here
  int line = s.line;
  bool lineStart = s.atLineStart;
  uint8_t cls;
  for (;;) {
    cls = kFast[*p];
    if (cls == F_BLANK) {
      do ++p;
      while (kFast[*p] == F_BLANK);
      if (p > last) {
        p = last;
        goto general;
      }
      continue;
    }
    if (cls == F_LINE_END) {
      const uint8_t* q = p + 1;
      if (*p == 13 && *q == 10) ++q;
      if (q > last) goto general;
      p = q;
      ++line;
      lineBase = q - 1;
      lineStart = true;
      continue;
    }
    if (cls == F_SLASH && p[1] == '/') {
      const uint8_t* q = p + 2;
      for (;;) {
        while (!kCommentStop[*q]) ++q;
        if (*q != 0) break;
        if (q > last) goto general;
        ++q;  // a NUL inside the comment
      }
      p = q;
      continue;
    }
    break;
  }
  {
    t.file = s.fileNumber;
    t.line = line;
    t.column = static_cast<int32_t>(p - lineBase);
    t.sourceIndex = c.source.currentSourceIndex;
    t.value = 0;
    t.keyed = false;
    const uint8_t* end = p + 1;
    int kind = kClasses[*p].kind;
    switch (cls) {
      case F_IDENT:
      case F_NUMBER: {
        while (kByteBits[*end] & B_WORD) ++end;
        if (end > last) goto general;
        const size_t n = static_cast<size_t>(end - p);
        const size_t max = cls == F_IDENT ? kIdentifierMax : kNumberMax;
        const size_t kept = n < max ? n : max;
        WordKey key = KeyWord(t.folded, p, kept);
        t.text = std::string_view(reinterpret_cast<const char*>(p), kept);
        t.length = static_cast<int32_t>(kept);
        t.kind = TK_IDENT;
        t.keyHash = key.hash;
        t.keyed = true;
        s.position = static_cast<int>(end - buffer) + 1;
        s.currentChar = *end;
        s.column = static_cast<int>(end - lineBase);
        s.line = line;
        s.atLineStart = false;
        // Every call from here on is the last thing done, so that the
        // path of a plain word keeps no registers of its caller.
        if (cls == F_NUMBER) return NumberToken(c);
        if (*p == '_') return ClassifiedWord(c);
        if (kept <= kReservedLengthMax) {
          const int reserved = FindReservedChunks(key.low, key.high, kept, key.hash);
          if (reserved != 0) return t.kind = reserved;
        }
        if (c.sym.reserved && c.sym.reserved->entryCount != 0) return RunTimeWord(c);
        return TK_IDENT;
      }
      case F_SINGLE: break;
      case F_EQ:
        if (p[1] == '=') {
          ++end;
          kind = TK_EQEQ;
        }
        break;
      case F_GT:
        if (p[1] == '=') {
          ++end;
          kind = TK_GE;
        }
        break;
      case F_DOT:
        if (p[1] == '.') {
          ++end;
          kind = TK_DOTDOT;
        }
        break;
      case F_LT:
        if (lineStart) {
          kind = TK_KEY;
        } else if (p[1] == '=') {
          ++end;
          kind = TK_LE;
        } else if (p[1] == '>') {
          ++end;
          kind = TK_NE;
        }
        break;
      case F_SLASH:
        if (p[1] == '*') goto general;
        break;
      default: goto general;
    }
    // A second character read at the block's last byte may be the zero
    // after it: the general tokenizer reads on into the next block.
    if (end > last) goto general;
    // The text of an operator is its first character.
    t.text = CharText(*p);
    t.length = 1;
    t.kind = kind;
    s.position = static_cast<int>(end - buffer) + 1;
    s.currentChar = *end;
    s.column = static_cast<int>(end - lineBase);
    s.line = line;
    s.atLineStart = false;
    return kind;
  }
general:
  s.position = static_cast<int>(p - buffer) + 1;
  s.currentChar = *p;
  s.column = static_cast<int>(p - lineBase);
  s.line = line;
  s.atLineStart = lineStart;
  return NextTokenSlowly(c);
}

void ReadKeyText(FrontState& c) {
  Token& t = c.lex.token;
  bool fromLe = t.kind == TK_LE;
  StartStore(t);
  t.kind = TK_KEY;
  t.keyed = false;
  if (fromLe) StoreChar(t, '=');
  for (;;) {
    int ch = Cur(c);
    if (ch == '>' && t.length > 0) {
      Advance(c);
      return;
    }
    if (IsLineEnd(ch) || ch == kEndOfFile) {
      if (!c.lex.skipping) ReportAtToken(c, msg::kKeyNotClosed);
      return;
    }
    StoreChar(t, ch);
    if (t.length >= kTokenMax) {
      if (!c.lex.skipping) ReportAtToken(c, msg::kKeyNotClosed);
      return;
    }
    Advance(c);
  }
}

void ReadRestOfLine(FrontState& c) {
  Token& t = c.lex.token;
  // The character after the `$` is normally a blank; a line end stays, so
  // that the lines go on being counted.
  if (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile) Advance(c);
  StartStore(t);
  t.keyed = false;
  while (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile && t.length < kTokenMax) {
    StoreChar(t, Cur(c));
    Advance(c);
  }
}

std::string ReadLineInto(FrontState& c, int n) {
  std::string out;
  while (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile && static_cast<int>(out.size()) < n - 1) {
    out += static_cast<char>(Cur(c));
    Advance(c);
  }
  if (IsLineEnd(Cur(c))) ConsumeLineEnd(c);
  return out;
}

void ArmReplay(FrontState& c, int replacement) {
  c.lex.saved = c.lex.token;
  c.lex.replayCount = 2;
  c.lex.token.kind = replacement;
}

char KindCharacter(int kind) {
  for (int ch = 0; ch < 256; ++ch) {
    const CharClass& cls = kClasses[ch];
    if (cls.kind == kind && cls.handler != H_IDENT && cls.handler != H_NUMBER &&
        cls.handler != H_STRING && cls.handler != H_BLANK && cls.handler != H_LINE_END &&
        cls.handler != H_OTHER)
      return static_cast<char>(ch);
  }
  return 0;
}

Position TokenPosition(const FrontState& c) {
  return c.lex.token.At();
}

void ReportAtToken(FrontState& c, const Msg& m, FmtArgs args) {
  base::ReportAt(c, m, TokenPosition(c), args);
}

void ReportUnexpected(FrontState& c) {
  const Token& t = c.lex.token;
  if (t.kind == TK_BADCHAR) {
    ReportAtToken(c, msg::kInvalidCharacter,
                  {std::string(t.text), static_cast<int32_t>(t.First())});
  } else if (t.kind == TK_EOF) {
    ReportAtToken(c, msg::kUnexpectedEof);
  } else {
    ReportAtToken(c, msg::kSyntaxError);
  }
}

void ReportEofIn(FrontState& c, const char* construct, const Position& start) {
  // The message stands where the end of the file was met.
  Token& t = c.lex.token;
  const Position r = ReaderPosition(c);
  t.file = r.file;
  t.line = r.line;
  t.column = r.column;
  ReportAtToken(c, msg::kUnexpectedEofIn, {construct, start.line, start.column});
}

bool ExpectToken(FrontState& c, int kind) {
  if (c.lex.token.kind == kind) {
    NextToken(c);
    return true;
  }
  std::string what = "'";
  what += KindCharacter(kind);
  what += "'";
  ReportAtToken(c, msg::kExpected, {what});
  return false;
}

bool ExpectKeyword(FrontState& c, int kind) {
  if (c.lex.token.kind == kind) {
    NextToken(c);
    return true;
  }
  if (LookupReservedWord(c, c.lex.token.text) != 0)
    ReportAtToken(c, msg::kKeywordExpected, {std::string(c.lex.token.text)});
  else
    ReportAtToken(c, msg::kUnknownKeyword);
  return false;
}

bool ExpectIdentifier(FrontState& c, std::string_view what) {
  if (c.lex.token.kind == TK_IDENT) {
    NextToken(c);
    return true;
  }
  ReportExpected(c, std::string(what) + " identifier");
  return false;
}

bool ExpectTokenNamed(FrontState& c, std::string_view what, int kind) {
  if (c.lex.token.kind == kind) {
    NextToken(c);
    return true;
  }
  ReportExpected(c, what);
  return false;
}

void ReportExpected(FrontState& c, std::string_view what) {
  ReportAtToken(c, msg::kExpected, {std::string(what)});
}

Symbol* ExpectSymbolOfKind(FrontState& c, std::string_view what, int symbolKind) {
  Symbol* s = FindTokenSymbol(c, true);
  if (!s || s->kind != symbolKind) ReportAtToken(c, msg::kTypeExpected, {std::string(what)});
  return s;
}

bool MatchWord(FrontState& c, const char* word) {
  if (!EqualsNoCase(c.lex.token.text, word)) return false;
  NextToken(c);
  return true;
}

int FindWord(FrontState& c, const char* const* words) {
  for (int i = 0; words[i]; ++i)
    if (EqualsNoCase(c.lex.token.text, words[i])) return i;
  return -1;
}

int ExpectWord(FrontState& c, const char* const* words) {
  int index = FindWord(c, words);
  if (index < 0) {
    ReportAtToken(c, msg::kUndefinedSymbol, {std::string(c.lex.token.text)});
    index = 0;
  }
  NextToken(c);
  return index;
}

}  // namespace zk::frontend
