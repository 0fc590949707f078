#include "layout/scan.h"

#include <new>

#include "base/sources.h"
#include "base/text.h"
#include "frontend/constants.h"
#include "frontend/lexer.h"
#include "frontend/source.h"
#include "frontend/state.h"
#include "frontend/symbols.h"

namespace zk::layout {

namespace {

using namespace frontend;

// The longest key text the lexer takes (a 1024th character is an error).
constexpr size_t kKeyTextMax = kTokenMax - 1;

bool IsLineEndChar(char ch) { return ch == '\n' || ch == '\r'; }

// Thrown when the lexer and the layout disagree about what lies between
// two tokens: the source is then left alone.
struct Disagreement {};

class Scanner {
 public:
  Scanner(FrontState& c, std::string_view text, Scan& out) : c_(c), text_(text), out_(out) {}

  void Run() {
    for (;;) {
      c_.lex.skipping = sections_ > 0;
      c_.lex.lexReporting = sections_ == 0;
      const bool silent = sections_ > 0;
      int kind = NextToken(c_);
      if (kind == TK_EOF) {
        Gap(text_.size());
        return;
      }
      const Token& t = c_.lex.token;
      size_t start = Offset(t.line, t.column);
      Gap(start);
      Item item;
      item.start = start;
      item.token = kind;
      item.line = LineOf(start);
      bool lineStartsHere = item.line != lastLine_;
      if (lineStartsHere) keyLine_ = true;
      if (kind == TK_KEY || ((kind == TK_LT || kind == TK_LE) && KeyPosition(item.line))) {
        if (KeyCloses(start)) {
          ReadKeyText(c_);
          item.token = TK_KEY;
          item.keyLiteral = true;
        } else {
          // Not a key the lexer would read: a fault of the source, or an
          // operator the layout takes for a key. Either way it stays as is.
          item.suspicious = true;
        }
      } else if (kind == TK_DOLLAR) {
        ReadRestOfLine(c_);
        item.kind = ItemKind::RestOfLine;
      }
      item.end = ReaderOffset();
      if (item.end <= item.start || item.end > text_.size()) throw Disagreement{};
      item.endLine = item.line;
      if (silent && !item.suspicious) item.suspicious = MayBeFaulty(item);
      Directive(item);
      keyLine_ = keyLine_ && item.keyLiteral;
      lastLine_ = item.line;
      if (item.token == TK_IDENT) {
        std::string_view word = text_.substr(item.start, item.end - item.start);
        item.valueFollows = valueIn_ == 1 || base::EqualsNoCase(word, "to") ||
                            base::EqualsNoCase(word, "downto");
      }
      out_.items.push_back(item);
      prevEnd_ = item.end;
      if (valueIn_ > 0) --valueIn_;
    }
  }

 private:
  size_t Offset(int line, int column) const {
    if (line < 1 || line > static_cast<int>(out_.lines.size()) || column < 1) throw Disagreement{};
    return out_.lines[static_cast<size_t>(line - 1)].start + static_cast<size_t>(column - 1);
  }

  size_t ReaderOffset() {
    Position p = ReaderPosition(c_);
    return Offset(p.line, p.column);
  }

  // The line of an offset at or after the last one asked for.
  int LineOf(size_t offset) {
    while (lineCursor_ + 1 < out_.lines.size() && out_.lines[lineCursor_ + 1].start <= offset)
      ++lineCursor_;
    return static_cast<int>(lineCursor_);
  }

  // What the lexer skipped between the last token and `stop`: blanks, line
  // ends and comments only.
  void Gap(size_t stop) {
    size_t p = prevEnd_;
    while (p < stop) {
      char ch = text_[p];
      if (ch == ' ' || ch == '\t' || ch == '\f' || ch == 26 || IsLineEndChar(ch)) {
        ++p;
        continue;
      }
      if (ch != '/' || p + 1 >= text_.size() || (text_[p + 1] != '/' && text_[p + 1] != '*'))
        throw Disagreement{};
      Item comment;
      comment.kind = ItemKind::Comment;
      comment.start = p;
      if (text_[p + 1] == '/') {
        size_t q = p + 2;
        while (q < text_.size() && !IsLineEndChar(text_[q])) ++q;
        comment.end = q;
      } else {
        size_t q = text_.find("*/", p + 2);
        if (q == std::string_view::npos) throw Disagreement{};
        comment.end = q + 2;
      }
      comment.line = LineOf(comment.start);
      comment.endLine = LineOf(comment.end - 1);
      out_.items.push_back(comment);
      p = comment.end;
    }
  }

  // Whether a `<` here begins an operand (a key literal) rather than
  // following one (less than): after anything that ends an operand it is
  // an operator, but for the words after which the compiler reads an
  // operand (`to`, `downto`, the name of `#define` and `#warning`) and on
  // a key assignment's line of keys.
  bool KeyPosition(int line) const {
    if (keyLine_ && line == lastLine_) return true;
    if (out_.items.empty()) return true;
    const Item* prev = nullptr;
    for (auto it = out_.items.rbegin(); it != out_.items.rend(); ++it) {
      if (it->kind != ItemKind::Comment) {
        prev = &*it;
        break;
      }
    }
    if (!prev || prev->kind != ItemKind::Token) return true;
    if (prev->keyLiteral) return false;
    switch (prev->token) {
      case TK_IDENT: return prev->valueFollows;
      case TK_NUMBER:
      case TK_STRING:
      case TK_RPAREN:
      case TK_RBRACKET: return false;
      default: return true;
    }
  }

  // A `>` ends the key literal that begins at `start` on its line, as the
  // lexer reads one: not its first character, within the longest text.
  bool KeyCloses(size_t start) const {
    for (size_t i = start + 2; i < text_.size() && !IsLineEndChar(text_[i]); ++i) {
      if (i - start - 1 > kKeyTextMax) return false;
      if (text_[i] == '>') return true;
    }
    return false;
  }

  // What the lexer would have reported outside an `#if` section.
  bool MayBeFaulty(const Item& item) const {
    const Token& t = c_.lex.token;
    std::string_view raw = text_.substr(item.start, item.end - item.start);
    switch (item.token) {
      case TK_BADCHAR: return true;
      case TK_STRING:
        return raw.size() < 2 || raw.back() != raw.front() || raw.size() - 2 > kKeyTextMax;
      case TK_NUMBER: {
        if (raw.empty()) return true;
        if (raw.front() == '_') {
          int32_t value = 0;
          return !FindConstant(std::string(t.text), value);
        }
        int consumed = 0;
        base::StrToInt(0, t.text, &consumed);
        return consumed != static_cast<int>(t.text.size());
      }
      default: return false;
    }
  }

  // Follows the `#if` sections, whose lines the lexer reads quietly, and
  // notes where `#define` and `#warning` take a value.
  void Directive(const Item& item) {
    if (out_.items.empty()) return;
    const Item& prev = out_.items.back();
    if (prev.kind != ItemKind::Token || prev.token != TK_HASH || prev.line != item.line) return;
    std::string name(text_.substr(item.start, item.end - item.start));
    for (char& ch : name) ch = static_cast<char>(base::ToLower(static_cast<unsigned char>(ch)));
    if (name == "if" || name == "ifdef" || name == "ifndef" || name == "ifexist" || name == "ifnexist")
      ++sections_;
    else if (name == "endif" && sections_ > 0)
      --sections_;
    else if (name == "define" || name == "warning")
      valueIn_ = 2;  // the name, then the value
  }

  FrontState& c_;
  std::string_view text_;
  Scan& out_;
  size_t prevEnd_ = 0;
  size_t lineCursor_ = 0;
  int sections_ = 0;       // open `#if` sections
  int lastLine_ = -1;      // line of the last token
  bool keyLine_ = false;   // every token of this line so far is a key literal
  int valueIn_ = 0;        // tokens to come before a directive's value
};

}  // namespace

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      size_t end = i;
      i += (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      lines.push_back({start, end, i});
      start = i;
      continue;
    }
    ++i;
  }
  lines.push_back({start, text.size(), text.size()});
  return lines;
}

Scan ScanSource(std::string_view text, const std::string& name, bool hints) {
  Scan out;
  out.lines = SplitLines(text);
  StringConsole console;
  MessageLog log(console);
  log.showHints = hints;
  MemorySources sources("/");
  sources.Add(name, std::string(text));
  auto c = std::make_unique<FrontState>(log, &sources);
  c->options.quiet = true;
  InitReservedWords(*c);
  bool disagreed = false;
  try {
    try {
      OpenSource(*c, nullptr, name);
      base::FileHeader(*c, 0);
      Scanner(*c, text, out).Run();
    } catch (const std::bad_alloc&) {
      base::ReportNoPos(*c, msg::kOutOfMemory);
    }
  } catch (const FatalStop&) {
  } catch (const Disagreement&) {
    disagreed = true;
  }
  c->finished = true;
  base::CloseAllFiles(*c);
  out.messages = log.records;
  out.messageText = console.output;
  if (!out.messages.empty() || disagreed) {
    out.refused = true;
    out.items.clear();
  }
  if (disagreed && out.messages.empty()) {
    MessageRecord m;
    m.text = "the layout and the lexer disagree about this source; it is left as it is";
    out.messages.push_back(m);
    out.messageText += "\n" + m.text + "\n";
  }
  return out;
}

}  // namespace zk::layout
