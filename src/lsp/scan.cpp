/*
 * Turns source text into a flat, offset-ordered vector of tokens in one forward pass. Run walks
 * the bytes and counts lines and columns itself, passing each non-blank byte to Next, which picks
 * the token kind from one or two bytes and extends it with Finish. The scanner records whether the
 * current line already holds a non-comment token, and that decides whether a `<` opens a key
 * literal and whether `$` starts a description. TokenAt and TokenBefore binary-search the result,
 * so they rely on that offset order.
 */
#include "lsp/scan.h"

#include <algorithm>

#include "frontend/constants.h"

namespace zk::lsp {

// Only ASCII letters and underscore; a byte above 127 is neither a name start nor a name char, so
// it ends up as a one-byte Invalid token.
bool IsNameStart(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

bool IsNameChar(unsigned char ch) { return IsNameStart(ch) || (ch >= '0' && ch <= '9'); }

// Folds ASCII capitals only, by adding 32; every other byte is copied unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return out;
}

// Strings of different lengths never match; otherwise each byte pair is compared after folding
// A–Z, so "ProC" equals "proc".
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A linear, case-insensitive search of the frontend's reserved-word table.
bool IsReservedWord(std::string_view word) {
  for (const frontend::ReservedWord& r : frontend::kReservedWords)
    if (EqualsNoCase(word, r.word)) return true;
  return false;
}

namespace {

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }
bool IsBlank(unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\f' || ch == 26; }
bool IsLineEnd(unsigned char ch) { return ch == '\r' || ch == '\n'; }

// Any byte outside this set and the other token starts becomes an Invalid token.
constexpr std::string_view kSingleOperators = "&^,#$:[(-+]);~|*/=><.";
// Tried before the single operators, so `<=` is one token and not `<` followed by `=`.
constexpr std::string_view kDoubleOperators[] = {"==", ">=", "<=", "<>", ".."};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  std::vector<Token> Run() {
    while (i_ < s_.size()) {
      unsigned char ch = At(i_);
      if (IsBlank(ch)) {
        ++i_;
        ++column_;
      } else if (IsLineEnd(ch)) {
        LineEnd();
      } else {
        Next();
      }
    }
    return std::move(tokens_);
  }

 private:
  // Gives 0 past the end, so look-ahead such as At(i_ + 1) at the last byte needs no bounds test.
  unsigned char At(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

  void LineEnd() {
    // CRLF counts as one line end; a lone CR or LF also ends a line.
    if (At(i_) == '\r' && At(i_ + 1) == '\n') ++i_;
    ++i_;
    ++line_;
    column_ = 0;
    lineHasToken_ = false;
  }

  Token& Start(TokenKind kind) {
    Token& t = tokens_.emplace_back();
    t.kind = kind;
    t.offset = static_cast<uint32_t>(i_);
    t.line = t.endLine = line_;
    t.column = column_;
    if (kind != TokenKind::Comment) {
      t.lineStart = !lineHasToken_;
      lineHasToken_ = true;
    }
    return t;
  }

  // Advances to `end` on the current line.
  void Finish(Token& t, size_t end) {
    // Counts columns as bytes and stays on one line; a token that crosses lines is measured by
    // BlockComment instead.
    column_ += static_cast<int>(end - i_);
    i_ = end;
    t.length = static_cast<uint32_t>(i_ - t.offset);
  }

  size_t ToLineEnd(size_t from) const {
    while (from < s_.size() && !IsLineEnd(At(from))) ++from;
    return from;
  }

  // Whether a `<` that does not start a line opens a key literal: the
  // second key of a two-key assignment; or, before a name and a `>` on the
  // same line, after an operator or a reserved word (`when <F1>`).
  bool KeyInExpression() const {
    // Trace: in `a = <Esc>` the previous token is `=`, an operator not ending in `)` or `]`, then
    // `E` is a name char and a `>` follows, so it is a key. In `a = b < c > d` the previous token
    // is the name `b`, so `<` compares.
    if (tokens_.empty() || !lineHasToken_) return false;
    const Token* prev = nullptr;
    for (auto it = tokens_.rbegin(); it != tokens_.rend(); ++it)
      if (it->kind != TokenKind::Comment) {
        prev = &*it;
        break;
      }
    if (!prev) return false;
    if (prev->kind == TokenKind::Key && prev->line == line_ && prev->closed) return true;
    if (prev->kind == TokenKind::Operator) {
      unsigned char last = At(prev->End() - 1);
      if (last == ')' || last == ']') return false;
    } else if (prev->kind != TokenKind::Word ||
               !IsReservedWord(s_.substr(prev->offset, prev->length))) {
      return false;  // after a name, `<` compares
    }
    if (!IsNameChar(At(i_ + 1))) return false;
    for (size_t k = i_ + 1; k < s_.size() && !IsLineEnd(At(k)); ++k) {
      if (At(k) == '>') return true;
      if (At(k) == '<') return false;
    }
    return false;
  }

  void Next() {
    unsigned char ch = At(i_);
    // Comments are checked first because `/` is also a single operator.
    if (ch == '/' && At(i_ + 1) == '/') {
      Token& t = Start(TokenKind::Comment);
      Finish(t, ToLineEnd(i_));
      return;
    }
    if (ch == '/' && At(i_ + 1) == '*') {
      BlockComment();
      return;
    }
    // A leading digit makes the whole run a Number, so `12ab` is one Number token.
    if (IsNameStart(ch) || IsDigit(ch)) {
      Token& t = Start(IsDigit(ch) ? TokenKind::Number : TokenKind::Word);
      size_t end = i_ + 1;
      while (IsNameChar(At(end))) ++end;
      Finish(t, end);
      return;
    }
    if (ch == '"' || ch == '\'') {
      Token& t = Start(TokenKind::String);
      size_t end = i_ + 1;
      while (end < s_.size() && At(end) != ch && !IsLineEnd(At(end))) ++end;
      // An unterminated string stops before the line end and is left open, so the next line scans
      // normally.
      t.closed = At(end) == ch && end < s_.size();
      Finish(t, t.closed ? end + 1 : end);
      return;
    }
    if (ch == '<' && (!lineHasToken_ || KeyInExpression())) {
      Token& t = Start(TokenKind::Key);
      // A `>` right after the `<` is the key's text (<>> is the key >).
      size_t end = i_ + 1;
      if (At(end) == '>') ++end;
      while (end < s_.size() && At(end) != '>' && !IsLineEnd(At(end))) ++end;
      t.closed = At(end) == '>' && end < s_.size();
      Finish(t, t.closed ? end + 1 : end);
      return;
    }
    // A `#` not followed by a name start falls through to the single operators.
    if (ch == '#' && IsNameStart(At(i_ + 1))) {
      Token& t = Start(TokenKind::Directive);
      size_t end = i_ + 1;
      while (IsNameChar(At(end))) ++end;
      Finish(t, end);
      return;
    }
    // A `$` after a token on the same line is an operator.
    if (ch == '$' && !lineHasToken_) {
      Token& t = Start(TokenKind::Description);
      Finish(t, ToLineEnd(i_));
      return;
    }
    for (std::string_view op : kDoubleOperators) {
      if (ch == static_cast<unsigned char>(op[0]) && At(i_ + 1) == static_cast<unsigned char>(op[1])) {
        Token& t = Start(TokenKind::Operator);
        Finish(t, i_ + 2);
        return;
      }
    }
    Token& t = Start(kSingleOperators.find(static_cast<char>(ch)) != std::string_view::npos
                         ? TokenKind::Operator
                         : TokenKind::Invalid);
    Finish(t, i_ + 1);
  }

  void BlockComment() {
    Token& t = Start(TokenKind::Comment);
    // Columns are advanced here step by step, not through Finish, because the comment may span
    // lines.
    i_ += 2;
    column_ += 2;
    t.closed = false;
    while (i_ < s_.size()) {
      if (At(i_) == '*' && At(i_ + 1) == '/') {
        i_ += 2;
        column_ += 2;
        t.closed = true;
        break;
      }
      if (IsLineEnd(At(i_))) {
        if (At(i_) == '\r' && At(i_ + 1) == '\n') ++i_;
        ++i_;
        ++line_;
        column_ = 0;
        // A comment that spans lines leaves its last line without a token.
        lineHasToken_ = false;
      } else {
        ++i_;
        ++column_;
      }
    }
    Token& done = tokens_.back();
    done.length = static_cast<uint32_t>(i_ - done.offset);
    done.endLine = line_;
  }

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 0;
  int column_ = 0;
  bool lineHasToken_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Scan(std::string_view text) { return Scanner(text).Run(); }

std::string_view TokenText(std::string_view text, const Token& t) {
  // An offset at or past the end gives an empty view, where substr would throw.
  if (t.offset >= text.size()) return {};
  return text.substr(t.offset, t.length);
}

// Drops the opening quote or `<` always and the closing one only when closed: the open string
// `"abc` gives `abc`, the key `<>>` gives `>`.
std::string_view Inner(std::string_view text, const Token& t) {
  std::string_view all = TokenText(text, t);
  if (t.kind != TokenKind::String && t.kind != TokenKind::Key) return all;
  if (all.size() < 1) return all;
  all.remove_prefix(1);
  if (t.closed && !all.empty()) all.remove_suffix(1);
  return all;
}

bool IsWord(std::string_view text, const Token& t, std::string_view word) {
  return t.kind == TokenKind::Word && EqualsNoCase(TokenText(text, t), word);
}

bool IsOperator(std::string_view text, const Token& t, std::string_view op) {
  return t.kind == TokenKind::Operator && TokenText(text, t) == op;
}

int TokenAt(const std::vector<Token>& tokens, uint32_t offset) {
  // upper_bound finds the first token starting after `offset`, so the one before it is the last
  // that starts at or before it. With `ab` at 0 and `c` at 4: offset 2 gives 0 (at the end of
  // `ab`), offset 3 gives -1.
  auto after = std::upper_bound(tokens.begin(), tokens.end(), offset,
                                [](uint32_t o, const Token& t) { return o < t.offset; });
  if (after == tokens.begin()) return -1;
  int i = static_cast<int>(after - tokens.begin()) - 1;
  const Token& t = tokens[static_cast<size_t>(i)];
  if (offset < t.End()) return i;
  // Just after a token: the token, unless the next one starts right here.
  if (offset == t.End()) return i;
  return -1;
}

int TokenBefore(const std::vector<Token>& tokens, uint32_t offset) {
  // lower_bound finds the first token starting at or after `offset`; one less is the last that
  // starts before it. With `ab` at 0 and `c` at 4, offset 4 gives 0 and offset 0 gives -1.
  auto at = std::lower_bound(tokens.begin(), tokens.end(), offset,
                             [](const Token& t, uint32_t o) { return t.offset < o; });
  return static_cast<int>(at - tokens.begin()) - 1;
}

}  // namespace zk::lsp
