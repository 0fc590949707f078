#include "frontend/lexer.h"

#include <array>

#include "base/text.h"
#include "frontend/constants.h"
#include "frontend/state.h"
#include "frontend/symbols.h"

namespace zk::frontend {

namespace {

using base::EqualsNoCase;
using base::IsDigit;
using base::IsLetter;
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

int Cur(FrontState& c) { return c.source.Current().currentChar; }

bool IsWordChar(int ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_'; }

bool IsLineEnd(int ch) { return ch == 10 || ch == 13; }

void StoreChar(Token& t, int ch) {
  t.text += static_cast<char>(ch);
  ++t.length;
}

void ConsumeLineEnd(FrontState& c) {
  int fileBefore = c.source.Current().fileNumber;
  if (Cur(c) == 13) ReadNextChar(c);
  if (Cur(c) == 10) ReadNextChar(c);
  SourceReader& s = c.source.Current();
  if (s.fileNumber == fileBefore) ++s.line;
  s.atLineStart = true;
  s.column = 1;
}

void HandleIdentifier(FrontState& c) {
  CollectWord(c, kIdentifierMax);
  Token& t = c.lex.token;
  if (t.text.front() == '_' && t.text.back() == '_') {
    std::string written = t.text;
    std::string name;
    for (char ch : written)
      if (ch != '_') name += ch;
    t.text = name;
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
  int kind = LookupReservedWord(c, t.text);
  if (kind != 0) t.kind = kind;
}

void HandleNumber(FrontState& c) {
  CollectWord(c, kNumberMax);
  Token& t = c.lex.token;
  t.value = CheckNumber(c, t.text);
  t.length = 0;
  t.kind = TK_NUMBER;
}

void HandleString(FrontState& c) {
  Token& t = c.lex.token;
  int quote = Cur(c);
  ReadNextChar(c);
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
    ReadNextChar(c);
  }
  ReadNextChar(c);
}

// Returns true when a comment was skipped and the tokenizer must go on.
bool HandleSlash(FrontState& c) {
  Token& t = c.lex.token;
  ReadNextChar(c);
  if (Cur(c) == '/') {
    while (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile) ReadNextChar(c);
    if (IsLineEnd(Cur(c))) ConsumeLineEnd(c);
    return true;
  }
  if (Cur(c) == '*') {
    int line = t.line;
    int column = c.source.Current().column;
    ReadNextChar(c);
    for (;;) {
      int ch = Cur(c);
      if (ch == kEndOfFile) {
        ReportEofIn(c, "comment", line, column);
        return false;
      }
      if (IsLineEnd(ch)) {
        ConsumeLineEnd(c);
      } else if (ch == '*') {
        ReadNextChar(c);
        if (Cur(c) == '/') {
          ReadNextChar(c);
          return true;
        }
      } else {
        ReadNextChar(c);
      }
    }
  }
  t.text.assign(1, '/');
  t.length = 1;
  t.kind = TK_SLASH;
  return false;
}

void SingleChar(FrontState& c, int kind) {
  Token& t = c.lex.token;
  t.text = std::string(1, static_cast<char>(Cur(c)));
  t.length = 1;
  t.kind = kind;
  ReadNextChar(c);
}

// `=`, `>`, `.`: the token may take a second character.
void MaybePair(FrontState& c, int kind, int second, int pairKind) {
  SingleChar(c, kind);
  if (Cur(c) == second) {
    c.lex.token.kind = pairKind;
    ReadNextChar(c);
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
    ReadNextChar(c);
  } else if (Cur(c) == '>') {
    c.lex.token.kind = TK_NE;
    ReadNextChar(c);
  }
}

void HandleOther(FrontState& c) {
  Token& t = c.lex.token;
  int ch = Cur(c);
  t.text = std::string(1, static_cast<char>(ch));
  t.length = 1;
  t.kind = TK_BADCHAR;
  if (c.lex.lexReporting && !c.lex.skipping)
    ReportAtToken(c, msg::kInvalidCharacter, {t.text, static_cast<int32_t>(ch & 0xff)});
  ReadNextChar(c);
}

}  // namespace

void CollectWord(FrontState& c, int max) {
  Token& t = c.lex.token;
  t.text.clear();
  t.length = 0;
  t.value = 0;
  t.kind = TK_IDENT;
  while (IsWordChar(Cur(c))) {
    if (t.length < max) StoreChar(t, Cur(c));
    ReadNextChar(c);
  }
}

int32_t CheckNumber(FrontState& c, const std::string& text) {
  int consumed = 0;
  int32_t value = StrToInt(0, text, &consumed);
  if (consumed != static_cast<int>(text.size()) && !c.lex.skipping)
    ReportAtToken(c, msg::kInvalidNumber);
  return value;
}

int NextToken(FrontState& c) {
  LexerState& lx = c.lex;
  Token& t = lx.token;
  if (lx.replayCount == 2) {
    t.kind = TK_NUMBER;
    t.value = 1;
    t.length = 0;
    --lx.replayCount;
    c.source.Current().atLineStart = false;
    return t.kind;
  }
  if (lx.replayCount == 1) {
    t = lx.saved;
    --lx.replayCount;
    c.source.Current().atLineStart = false;
    return t.kind;
  }
  for (;;) {
    while (ClassOf(Cur(c)).handler == H_BLANK) ReadNextChar(c);
    if (ClassOf(Cur(c)).handler == H_LINE_END) {
      ConsumeLineEnd(c);
      continue;
    }
    SourceReader& s = c.source.Current();
    t.file = s.fileNumber;
    t.line = s.line;
    t.column = s.column;
    t.sourceIndex = c.source.currentSourceIndex;
    t.value = 0;
    const CharClass& cls = ClassOf(Cur(c));
    bool again = false;
    switch (cls.handler) {
      case H_IDENT: HandleIdentifier(c); break;
      case H_NUMBER: HandleNumber(c); break;
      case H_STRING:
        t.text.clear();
        t.length = 0;
        HandleString(c);
        break;
      case H_LT: HandleLess(c); break;
      case H_GT: MaybePair(c, TK_GT, '=', TK_GE); break;
      case H_EQ: MaybePair(c, TK_EQUALS, '=', TK_EQEQ); break;
      case H_DOT: MaybePair(c, TK_DOT, '.', TK_DOTDOT); break;
      case H_SLASH: again = HandleSlash(c); break;
      case H_EOF:
        t.text.clear();
        t.length = 0;
        t.kind = TK_EOF;
        break;
      case H_OTHER: HandleOther(c); break;
      default: SingleChar(c, cls.kind); break;
    }
    if (!again) break;
  }
  c.source.Current().atLineStart = false;
  return t.kind;
}

void ReadKeyText(FrontState& c) {
  Token& t = c.lex.token;
  bool fromLe = t.kind == TK_LE;
  t.text.clear();
  t.length = 0;
  t.kind = TK_KEY;
  if (fromLe) StoreChar(t, '=');
  for (;;) {
    int ch = Cur(c);
    if (ch == '>' && t.length > 0) {
      ReadNextChar(c);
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
    ReadNextChar(c);
  }
}

void ReadRestOfLine(FrontState& c) {
  Token& t = c.lex.token;
  // The character after the `$` is normally a blank; a line end stays, so
  // that the lines go on being counted.
  if (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile) ReadNextChar(c);
  t.text.clear();
  t.length = 0;
  while (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile && t.length < kTokenMax) {
    StoreChar(t, Cur(c));
    ReadNextChar(c);
  }
}

std::string ReadLineInto(FrontState& c, int n) {
  std::string out;
  while (!IsLineEnd(Cur(c)) && Cur(c) != kEndOfFile && static_cast<int>(out.size()) < n - 1) {
    out += static_cast<char>(Cur(c));
    ReadNextChar(c);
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
  const Token& t = c.lex.token;
  return {t.file, t.line, t.column};
}

void ReportAtToken(FrontState& c, const Msg& m, FmtArgs args) {
  base::ReportAt(c, m, TokenPosition(c), args);
}

void ReportUnexpected(FrontState& c) {
  const Token& t = c.lex.token;
  if (t.kind == TK_BADCHAR) {
    ReportAtToken(c, msg::kInvalidCharacter,
                  {t.text.c_str(), static_cast<int32_t>(static_cast<unsigned char>(t.text[0]))});
  } else if (t.kind == TK_EOF) {
    ReportAtToken(c, msg::kUnexpectedEof);
  } else {
    ReportAtToken(c, msg::kSyntaxError);
  }
}

void ReportEofIn(FrontState& c, const char* construct, int line, int column) {
  // The message stands where the end of the file was met.
  Token& t = c.lex.token;
  const Position r = ReaderPosition(c);
  t.file = r.file;
  t.line = r.line;
  t.column = r.column;
  ReportAtToken(c, msg::kUnexpectedEofIn, {construct, line, column});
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
    ReportAtToken(c, msg::kKeywordExpected, {c.lex.token.text});
  else
    ReportAtToken(c, msg::kUnknownKeyword);
  return false;
}

bool ExpectIdentifier(FrontState& c, const std::string& what) {
  return ExpectTokenNamed(c, what + " identifier", TK_IDENT);
}

bool ExpectTokenNamed(FrontState& c, const std::string& what, int kind) {
  if (c.lex.token.kind == kind) {
    NextToken(c);
    return true;
  }
  ReportExpected(c, what);
  return false;
}

void ReportExpected(FrontState& c, const std::string& what) {
  ReportAtToken(c, msg::kExpected, {what});
}

Symbol* ExpectSymbolOfKind(FrontState& c, const std::string& what, int symbolKind) {
  Symbol* s = FindTokenSymbol(c, true);
  if (!s || s->kind != symbolKind) ReportAtToken(c, msg::kTypeExpected, {what});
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
    ReportAtToken(c, msg::kUndefinedSymbol, {c.lex.token.text});
    index = 0;
  }
  NextToken(c);
  return index;
}

}  // namespace zk::frontend
