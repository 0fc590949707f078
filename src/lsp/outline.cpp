/*
 * Builds the outline of one source from its tokens: top-level items, include lines and fold
 * ranges. The Reader constructor first folds runs of line comments and comments that span several
 * lines, and keeps pointers to the other tokens. Run then moves a shared cursor i_ over those
 * tokens. TopLevel dispatches on the leading word, and each handler advances i_ past its item.
 * Body and KeyAssignment keep a stack of open block closers, and sections_ keeps open #if
 * sections, adding folds as the closers appear. An item that lacks its `end` stops where the next
 * item starts.
 */
#include "lsp/outline.h"

#include <utility>

namespace zk::lsp {

namespace {

// Words that begin a top-level item when they start a line. An item whose
// `end` is missing ends where the next one begins.
constexpr std::string_view kItemWords[] = {"proc",    "menu",    "menubar", "keydef", "cmdmap",
                                           "helpdef", "datadef", "config",  "dll",    "binary",
                                           "public",  "protected", "forward"};

struct BlockWords {
  std::string_view open;
  std::string_view close;
};
constexpr BlockWords kBlocks[] = {{"if", "endif"},     {"while", "endwhile"}, {"for", "endfor"},
                                  {"repeat", "until"}, {"loop", "endloop"},   {"do", "enddo"},
                                  {"case", "endcase"}};

// Each run of whitespace becomes one space, and leading and trailing whitespace is dropped: "proc
// F(\n  x)" gives "proc F( x)".
std::string Collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

class Reader {
 public:
  Reader(std::string_view text, const std::vector<Token>& tokens) : s_(text) {
    // Line comments alone on consecutive lines fold as one comment run, which needs at least two
    // lines (runEnd > runStart).
    int runStart = -1;
    int runEnd = -1;
    int codeLine = -1;  // the line of the last token that is not a comment
    auto endRun = [&] {
      if (runStart >= 0 && runEnd > runStart) out_.folds.push_back({runStart, runEnd, true});
      runStart = runEnd = -1;
    };
    for (const Token& t : tokens) {
      if (t.kind != TokenKind::Comment) {
        code_.push_back(&t);
        codeLine = t.line;
        // Any code token on a line other than the run's last line ends the current comment run.
        if (t.line != runEnd) endRun();
        continue;
      }
      if (t.endLine > t.line) {
        endRun();
        out_.folds.push_back({t.line, t.endLine, true});
      } else if (codeLine != t.line) {  // a line comment alone on its line
        if (runEnd == t.line - 1) {
          runEnd = t.line;
        } else {
          endRun();
          runStart = runEnd = t.line;
        }
      }
    }
    endRun();
    // n_ counts only code tokens; every index in the rest of Reader refers to code_.
    n_ = code_.size();
  }

  Outline Run() {
    TopLevel();
    return std::move(out_);
  }

 private:
  const Token& T(size_t i) const { return *code_[i]; }
  std::string_view Text(size_t i) const { return TokenText(s_, T(i)); }
  bool W(size_t i, std::string_view w) const { return i < n_ && IsWord(s_, T(i), w); }
  bool W(std::string_view w) const { return W(i_, w); }
  bool Op(size_t i, std::string_view op) const { return i < n_ && IsOperator(s_, T(i), op); }
  bool Name(size_t i) const {
    return i < n_ && T(i).kind == TokenKind::Word && !IsReservedWord(Text(i));
  }
  // The column just past the token, taken on its first line.
  Pos End(size_t i) const { return {T(i).line, T(i).column + static_cast<int>(T(i).length)}; }
  Range RangeOf(size_t i) const { return {T(i).Start(), End(i)}; }
  // The token before i_, the last one an item took.
  size_t Last() const { return i_ > 0 ? i_ - 1 : 0; }

  // An item begins only with a word that is first on its line; `integer proc` and `string proc`
  // qualify as well.
  bool StartsItem(size_t i) const {
    if (i >= n_ || !T(i).lineStart || T(i).kind != TokenKind::Word) return false;
    if ((W(i, "integer") || W(i, "string")) && W(i + 1, "proc")) return true;
    for (std::string_view w : kItemWords)
      if (W(i, w)) return !Op(i + 1, "=");  // `keydef = Keys` is a menu's option
    return false;
  }

  // An item on a single line gives no fold.
  void AddFold(int start, int end) {
    if (end > start) out_.folds.push_back({start, end, false});
  }

  // Folds of the statement blocks of a body, whatever else it holds.
  void Statement(std::vector<std::pair<std::string_view, int>>& open) {
    for (const BlockWords& b : kBlocks) {
      if (W(b.open)) {
        open.push_back({b.close, T(i_).line});
        return;
      }
      if (W(b.close)) {
        for (size_t k = open.size(); k-- > 0;) {
          if (open[k].first == b.close) {
            AddFold(open[k].second, T(i_).line - 1);
            open.resize(k);
            break;
          }
        }
        return;
      }
    }
  }

  void Directive(std::vector<OutlineItem>* items) {
    // The directive's name is its text without the first character, lowered, so case does not
    // matter.
    std::string name = Lower(Text(i_).substr(1));
    size_t at = i_++;
    int line = T(at).line;
    if (name == "include") {
      IncludeLine inc;
      // Both #include "x" and #include ["x"] are recorded, and the bracketed form sets
      // mainDirectory. Any other form leaves i_ just after the directive.
      if (i_ < n_ && T(i_).kind == TokenKind::String) {
        inc.name = std::string(Inner(s_, T(i_)));
        inc.range = RangeOf(i_++);
        out_.includes.push_back(inc);
      } else if (Op(i_, "[") && i_ + 1 < n_ && T(i_ + 1).kind == TokenKind::String) {
        inc.name = std::string(Inner(s_, T(i_ + 1)));
        inc.mainDirectory = true;
        inc.range = RangeOf(i_ + 1);
        out_.includes.push_back(inc);
        i_ += 2;
        if (Op(i_, "]")) ++i_;
      }
    } else if (name == "if" || name == "ifdef" || name == "ifndef" || name == "ifexist" ||
               name == "ifnexist") {
      // sections_ holds the line of each open #if. An #else folds the part before it and starts a
      // new part at its own line; an #endif folds and pops. An #else or #endif with nothing open
      // is ignored.
      sections_.push_back(line);
    } else if (name == "else") {
      if (!sections_.empty()) {
        AddFold(sections_.back(), line - 1);
        sections_.back() = line;
      }
    } else if (name == "endif") {
      if (!sections_.empty()) {
        AddFold(sections_.back(), line - 1);
        sections_.pop_back();
      }
    } else if (name == "define" && items && Name(i_)) {
      OutlineItem item;
      item.kind = ItemKind::Constant;
      item.name = std::string(Text(i_));
      item.detail = "#define";
      item.selection = RangeOf(i_);
      size_t last = i_++;
      while (i_ < n_ && T(i_).line == T(last).line && !StartsItem(i_)) last = i_++;
      item.range = {T(at).Start(), End(last)};
      items->push_back(std::move(item));
    }
  }

  void TopLevel() {
    while (i_ < n_) {
      const Token& t = T(i_);
      if (t.kind == TokenKind::Directive) {
        Directive(&out_.items);
        continue;
      }
      if (t.kind == TokenKind::Key && t.lineStart) {
        KeyAssignment(out_.items, false);
        continue;
      }
      if (t.kind != TokenKind::Word) {
        ++i_;
        continue;
      }
      size_t start = i_;
      bool forward = false;
      while (W("public") || W("protected") || W("forward")) forward |= W(i_++, "forward");
      if (i_ >= n_) break;
      if ((W("integer") || W("string")) && W(i_ + 1, "proc")) {
        ++i_;
        Procedure(start, forward, false, out_.items);
      } else if (W("proc")) {
        Procedure(start, forward, false, out_.items);
      } else if (W("integer") || W("string")) {
        // A type word that is not followed by `proc` declares variables.
        Declaration(ItemKind::Variable, out_.items);
      } else if (W("constant")) {
        Declaration(ItemKind::Constant, out_.items);
      } else if (W("register")) {
        Declaration(ItemKind::Register, out_.items);
      } else if (W("menu")) {
        Block(start, ItemKind::Menu, forward);
      } else if (W("menubar")) {
        Block(start, ItemKind::MenuBar, forward);
      } else if (W("keydef")) {
        Block(start, ItemKind::KeyDef, forward);
      } else if (W("cmdmap")) {
        Block(start, ItemKind::CmdMap, forward);
      } else if (W("helpdef")) {
        Block(start, ItemKind::HelpDef, forward);
      } else if (W("datadef")) {
        Block(start, ItemKind::DataDef, forward);
      } else if (W("config")) {
        // config has no forward form, so its body is always read.
        Block(start, ItemKind::Config, false);
      } else if (W("dll") || W("binary")) {
        External(start);
      } else if (i_ == start) {
        ++i_;
      }
    }
  }

  // The statements of a body up to `closer`, which ends the item.
  void Body(OutlineItem& item, std::string_view closer) {
    item.hasBody = true;
    std::vector<std::pair<std::string_view, int>> open;
    while (i_ < n_) {
      const Token& t = T(i_);
      if (t.kind == TokenKind::Directive) {
        Directive(nullptr);
        continue;
      }
      if (t.kind == TokenKind::Key && t.lineStart && item.kind == ItemKind::KeyDef) {
        KeyAssignment(item.children, true);
        continue;
      }
      if (t.kind == TokenKind::Word) {
        // The closer is matched only as a word; `end` may be followed by the item's name on the
        // same line.
        if (W(closer)) {
          size_t end = i_++;
          // `end Name` on the same line.
          if (closer == "end" && Name(i_) && T(i_).line == T(end).line) ++i_;
          // Last() is the token just consumed, so the range ends at the closer or at the name
          // after it.
          item.range.end = End(Last());
          AddFold(item.range.start.line, T(end).line - 1);
          return;
        }
        // The start of a new item ends a body that has no closer, leaving i_ on that item.
        if (StartsItem(i_)) break;
        Statement(open);
      }
      ++i_;
    }
    // Without a closer, the fold reaches the last consumed line, not the line before it.
    item.range.end = End(Last());
    AddFold(item.range.start.line, item.range.end.line);
  }

  void Procedure(size_t start, bool forward, bool header, std::vector<OutlineItem>& items) {
    OutlineItem item;
    item.kind = ItemKind::Procedure;
    size_t procWord = i_++;
    // In dll and binary headers, a `pascal` or `_pascal` word may stand between `proc` and the
    // name.
    if (header && (W("pascal") || W("_pascal"))) ++i_;
    if (Name(i_)) {
      item.name = std::string(Text(i_));
      item.selection = RangeOf(i_++);
    } else {
      // Without a name, the selection is the `proc` word and name stays empty.
      item.selection = RangeOf(procWord);
    }
    if (Op(i_, "(")) {
      while (i_ < n_ && !Op(i_, ")") && !(i_ > procWord + 2 && StartsItem(i_))) ++i_;
      if (Op(i_, ")")) ++i_;
    }
    item.range = {T(start).Start(), End(Last())};
    // detail is the source text from the first modifier or type word to the end of the header,
    // with whitespace collapsed, for example "integer proc F(x)".
    item.detail = Collapse(s_.substr(T(start).offset, T(Last()).End() - T(start).offset));
    // A header in a dll block may end in `: "Name"`; that part is skipped and left out of detail.
    if (header && Op(i_, ":")) {
      ++i_;
      if (i_ < n_ && T(i_).kind == TokenKind::String) ++i_;
    }
    // Forward declarations and headers have no body, so their range stays that of the header.
    if (!forward && !header) Body(item, "end");
    items.push_back(std::move(item));
  }

  void Block(size_t start, ItemKind kind, bool forward) {
    OutlineItem item;
    item.kind = kind;
    // detail is the lowered block word, for example "keydef".
    item.detail = Lower(Text(i_));
    size_t word = i_++;
    if (kind == ItemKind::Config) {
      item.name = "config";
      item.selection = RangeOf(word);
    } else if (Name(i_)) {
      item.name = std::string(Text(i_));
      item.selection = RangeOf(i_++);
    } else {
      item.selection = RangeOf(word);
    }
    // Menus and menu bars may take `(` after the name; only `(` and an immediately following `)`
    // are skipped.
    if ((kind == ItemKind::Menu || kind == ItemKind::MenuBar) && Op(i_, "(")) {
      ++i_;
      if (Op(i_, ")")) ++i_;
    }
    item.range = {T(start).Start(), End(Last())};
    // config ends with `endconfig`; the other blocks end with `end`.
    if (!forward) Body(item, kind == ItemKind::Config ? "endconfig" : "end");
    out_.items.push_back(std::move(item));
  }

  // A dll or binary block: procedure headers up to `end`.
  void External(size_t start) {
    OutlineItem item;
    item.kind = W("dll") ? ItemKind::Dll : ItemKind::Binary;
    item.detail = Lower(Text(i_));
    // The name defaults to the block word and is replaced by the string that follows, if there is
    // one.
    item.name = item.detail;
    item.selection = RangeOf(i_++);
    if (i_ < n_ && T(i_).kind == TokenKind::String) {
      item.name = std::string(Inner(s_, T(i_)));
      item.selection = RangeOf(i_++);
    }
    item.hasBody = true;
    while (i_ < n_) {
      // The first `end` closes the block; headers never read bodies, so no `end` before it belongs
      // to them.
      if (W("end")) {
        ++i_;
        break;
      }
      if ((W("integer") || W("string")) && W(i_ + 1, "proc")) {
        size_t header = i_++;
        Procedure(header, false, true, item.children);
        continue;
      }
      if (W("proc")) {
        Procedure(i_, false, true, item.children);
        continue;
      }
      // Any other item start ends a block that lacks its `end`.
      if (StartsItem(i_)) break;
      ++i_;
    }
    item.range = {T(start).Start(), End(Last())};
    // The fold stops before the last line, which holds the `end` when there is one.
    AddFold(item.range.start.line, item.range.end.line - 1);
    out_.items.push_back(std::move(item));
  }

  void KeyAssignment(std::vector<OutlineItem>& items, bool inKeyDef) {
    OutlineItem item;
    item.kind = ItemKind::KeyAssignment;
    size_t first = i_;
    item.name = std::string(Text(i_++));
    // Keys on the first line are joined with single spaces into the name: keys A and B give "A B".
    while (i_ < n_ && T(i_).kind == TokenKind::Key && T(i_).line == T(first).line)
      item.name += " " + std::string(Text(i_++));
    item.selection = {T(first).Start(), End(Last())};
    item.hasBody = true;
    std::vector<std::pair<std::string_view, int>> open;
    while (i_ < n_) {
      const Token& t = T(i_);
      // The assignment runs until a key starts a line, a description appears, an item starts, or
      // the `end` of a keydef is reached.
      if (t.kind == TokenKind::Key && t.lineStart) break;
      if (t.kind == TokenKind::Description) break;
      // A directive at the start of a line belongs to what surrounds the
      // key (an #endif of a section the key stands in), one inside a line to
      // its statements.
      if (t.kind == TokenKind::Directive && t.lineStart) break;
      if (t.kind == TokenKind::Directive) {
        Directive(nullptr);
        continue;
      }
      if (t.kind == TokenKind::Word) {
        if (inKeyDef && W("end")) break;
        if (StartsItem(i_)) break;
        // At top level, a declaration at the start of a line also ends the assignment.
        if (!inKeyDef && t.lineStart && (W("integer") || W("string") || W("constant"))) break;
        Statement(open);
      }
      ++i_;
    }
    item.range = {T(first).Start(), End(Last())};
    // Unlike Body, the fold includes the last line, since nothing closes a key assignment.
    AddFold(item.range.start.line, item.range.end.line);
    items.push_back(std::move(item));
  }

  void Declaration(ItemKind kind, std::vector<OutlineItem>& items) {
    // Several names may share one type word, separated by commas; each name becomes its own item.
    std::string type = Lower(Text(i_++));
    while (Name(i_)) {
      OutlineItem item;
      item.kind = kind;
      item.name = std::string(Text(i_));
      item.detail = type;
      item.selection = RangeOf(i_);
      size_t last = i_++;
      int depth = 0;
      while (i_ < n_) {
        const Token& t = T(i_);
        // A line break continues the declarator only after an operator other than `)` or `]`, as
        // in `x = 1 +` followed by `2` on the next line. Inside brackets, depth > 0, so neither
        // commas nor line breaks split it.
        bool continues = T(last).kind == TokenKind::Operator && !Op(last, ")") && !Op(last, "]");
        if (depth == 0 && t.line != T(last).line && !continues) break;
        if (depth == 0 && Op(i_, ",")) break;
        if (depth == 0 && (StartsItem(i_) || (t.kind == TokenKind::Key && t.lineStart))) break;
        if (Op(i_, "(") || Op(i_, "[")) ++depth;
        if ((Op(i_, ")") || Op(i_, "]")) && depth > 0) --depth;
        last = i_++;
      }
      item.range = {item.selection.start, End(last)};
      items.push_back(std::move(item));
      // Anything other than a comma after a declarator ends the statement.
      if (!Op(i_, ",")) break;
      ++i_;
    }
  }

  std::string_view s_;
  std::vector<const Token*> code_;
  // i_ is the cursor into code_ that every handler shares and advances.
  size_t n_ = 0;
  size_t i_ = 0;
  std::vector<int> sections_;  // lines of the open #if sections
  Outline out_;
};

}  // namespace

Outline ReadOutline(std::string_view text, const std::vector<Token>& tokens) {
  // Run moves the outline out, so each Reader is used only once.
  return Reader(text, tokens).Run();
}

const OutlineItem* ItemAt(const Outline& outline, Pos p) {
  // Only top-level items are searched, in order. The first item whose range contains p is
  // returned, or null if none does.
  for (const OutlineItem& item : outline.items)
    if (item.range.Contains(p)) return &item;
  return nullptr;
}

}  // namespace zk::lsp
