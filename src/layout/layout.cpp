#include "layout/layout.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"
#include "frontend/token.h"
#include "layout/scan.h"

namespace zk::layout {

namespace {

using namespace frontend;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\f' || ch == 26; }

bool IsWordChar(char ch) {
  return base::IsLetter(static_cast<unsigned char>(ch)) ||
         base::IsDigit(static_cast<unsigned char>(ch)) || ch == '_';
}

// The column (from 0) a text reaches from `column`: a tab goes to the next
// multiple of 8, a character of several UTF-8 bytes counts once.
int Columns(int column, std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '\t')
      column = (column / 8 + 1) * 8;
    else if ((byte & 0xC0) != 0x80)
      ++column;
  }
  return column;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// How a token takes the blanks around it.
enum class Cls : uint8_t {
  OpenParen,
  OpenBracket,
  Close,     // `)` `]`
  Comma,     // `,` `;`
  Dot,       // `.` `..`
  Colon,
  Unary,     // `~`, and `-` `+` before an operand
  UnaryWord, // `not`
  Binary,
  Hash,
  DirName,   // the name after `#`
  CallWord,  // a word written like a call: `abs(`, `chr(`, `str(`...
  Name,      // an identifier
  Word,      // any other reserved word
  Operand,   // a number, a string, a key literal
  Dollar,
  Other,
};

bool IsBinaryKind(int kind) {
  switch (kind) {
    case TK_MOD: case TK_SLASH: case TK_STAR: case TK_MINUS: case TK_PLUS: case TK_SHR:
    case TK_SHL: case TK_GT: case TK_GE: case TK_LE: case TK_LT: case TK_NE: case TK_EQEQ:
    case TK_AMP: case TK_CARET: case TK_BAR: case TK_IN: case TK_AND: case TK_OR:
    case TK_EQUALS:
      return true;
    default: return false;
  }
}

bool IsCallWord(int kind) {
  switch (kind) {
    case TK_ABS: case TK_ASC: case TK_CHR: case TK_LENGTH: case TK_SIZEOF: case TK_STR:
    case TK_MIN: case TK_MAX: case TK_IIF: case TK_KEYNAME: case TK_COLOR: case TK_CHRSET:
    case TK_TABSET: case TK_CFGINT: case TK_CFGSTR: case TK_DEFINED:
      return true;
    default: return false;
  }
}

// The words that begin an item of the top level: they also end a key
// assignment's statements there.
bool IsTopLevelWord(int kind) {
  switch (kind) {
    case TK_PROC: case TK_INTEGER: case TK_KW_STRING: case TK_PUBLIC: case TK_PROTECTED:
    case TK_FORWARD: case TK_MENU: case TK_MENUBAR: case TK_KEYDEF: case TK_DATADEF:
    case TK_HELPDEF: case TK_CONFIG: case TK_CONSTANT: case TK_DLL: case TK_BINARY:
    case TK_CMDMAP: case TK_REGISTER:
      return true;
    default: return false;
  }
}

// ---- the block structure ---------------------------------------------------

enum class BlockKind : uint8_t {
  Proc, Keydef, Cmdmap, Menu, Help, Extern, Config,  // declarations
  KeyBind, Entry,                                    // a key's or a command's statements
  If, While, Loop, Repeat, For, Do, Case, When,      // statements
  Section,                                           // an `#if` section
};

bool IsEndBlock(BlockKind k) {
  return k == BlockKind::Proc || k == BlockKind::Keydef || k == BlockKind::Cmdmap ||
         k == BlockKind::Menu || k == BlockKind::Help || k == BlockKind::Extern;
}

// Blocks a statement's closing word does not reach through.
bool IsBarrier(BlockKind k) { return k <= BlockKind::Entry; }

struct Block {
  BlockKind kind = BlockKind::Proc;
  int step = 0;         // how much deeper its lines are than its own
  int inner = 0;        // the indentation of the lines inside it
  bool hasElse = false;
  size_t brackets = 0;  // a section: the brackets open where it began
  std::vector<Block> firstBranch;  // a section: what its first branch left open
};

class Blocks {
 public:
  explicit Blocks(int width) : width_(width) {}

  // The indentation of a line in the innermost block.
  int Indent() const { return IndentBelow(stack_.size()); }
  int IndentBelow(size_t index) const {
    index = std::min(index, stack_.size());
    return index == 0 ? 0 : stack_[index - 1].inner;
  }

  // A block whose lines are indented one step more than its own, or, for
  // an include guard's section, as much; `inner` when given.
  void Push(BlockKind kind, bool deeper = true, size_t brackets = 0, int inner = -1) {
    Block b;
    b.kind = kind;
    b.step = inner >= 0 ? inner - Indent() : deeper ? width_ : 0;
    b.inner = std::clamp(Indent() + b.step, 0, kLevelMax * width_);
    b.brackets = brackets;
    (kind == BlockKind::Section ? sections_ : code_).push_back(stack_.size());
    stack_.push_back(std::move(b));
  }

  // The innermost block of kind `want` (any block that `end` closes when
  // `anyEnd`), not looking past a declaration when `barrier`; -1 if none.
  long Find(BlockKind want, bool barrier, bool anyEnd = false) const {
    if (want == BlockKind::Section) return sections_.empty() ? -1 : static_cast<long>(sections_.back());
    for (size_t j = code_.size(); j-- > 0;) {
      BlockKind k = stack_[code_[j]].kind;
      if (anyEnd ? IsEndBlock(k) : k == want) return static_cast<long>(code_[j]);
      if (barrier && IsBarrier(k)) return -1;
    }
    return -1;
  }

  // Closes block `index` and whatever it holds but the sections.
  void CloseFrom(long index) {
    if (index < 0) return;
    std::vector<Block> kept;
    for (size_t i = static_cast<size_t>(index) + 1; i < stack_.size(); ++i)
      if (stack_[i].kind == BlockKind::Section) kept.push_back(std::move(stack_[i]));
    stack_.resize(static_cast<size_t>(index));
    for (Block& b : kept) stack_.push_back(std::move(b));
    Rebuild(static_cast<size_t>(index));
  }

  // Closes what block `index` holds but the sections.
  void CloseAbove(long index) {
    if (index < 0) return;
    Block b = std::move(stack_[static_cast<size_t>(index)]);
    CloseFrom(index);
    stack_.insert(stack_.begin() + index, std::move(b));
    Rebuild(static_cast<size_t>(index));
  }

  // The innermost block that is no `#if` section.
  const Block* Top() const { return code_.empty() ? nullptr : &stack_[code_.back()]; }

  // Outside every declaration: nothing open but sections and a key
  // assignment of the top level.
  bool TopLevel() const {
    return code_.empty() || (code_.size() == 1 && stack_[code_[0]].kind == BlockKind::KeyBind);
  }

  // The brackets open where the innermost section began, or `open`.
  size_t SectionBrackets(size_t open) const {
    return sections_.empty() ? open : std::min(open, stack_[sections_.back()].brackets);
  }

  // `#else`: the branch after it starts from where the section began.
  void Else() {
    long s = Find(BlockKind::Section, false);
    if (s < 0) return;
    Block& section = stack_[static_cast<size_t>(s)];
    std::vector<Block> above(std::make_move_iterator(stack_.begin() + s + 1),
                             std::make_move_iterator(stack_.end()));
    stack_.resize(static_cast<size_t>(s) + 1);
    if (!section.hasElse) section.firstBranch = std::move(above);
    section.hasElse = true;
    Rebuild(static_cast<size_t>(s) + 1);
  }

  // `#endif`: after a section with an `#else`, what the first branch left
  // open goes on (both branches are meant to leave the same).
  void EndIf() {
    long s = Find(BlockKind::Section, false);
    if (s < 0) return;
    Block section = std::move(stack_[static_cast<size_t>(s)]);
    stack_.erase(stack_.begin() + s);
    if (section.hasElse) {
      stack_.resize(static_cast<size_t>(s));
      for (Block& b : section.firstBranch) stack_.push_back(std::move(b));
    }
    Rebuild(static_cast<size_t>(s));
  }

 private:
  // After the blocks from `from` on changed: each block's lines stand
  // `step` deeper than the lines around it, and the lists of sections and
  // other blocks follow.
  void Rebuild(size_t from) {
    int indent = IndentBelow(from);
    for (size_t i = from; i < stack_.size(); ++i) {
      indent = std::clamp(indent + stack_[i].step, 0, kLevelMax * width_);
      stack_[i].inner = indent;
    }
    while (!code_.empty() && code_.back() >= from) code_.pop_back();
    while (!sections_.empty() && sections_.back() >= from) sections_.pop_back();
    for (size_t i = from; i < stack_.size(); ++i)
      (stack_[i].kind == BlockKind::Section ? sections_ : code_).push_back(i);
  }

  int width_;
  std::vector<Block> stack_;
  std::vector<size_t> code_;      // where the blocks that are no sections stand
  std::vector<size_t> sections_;  // where the sections stand
};

// ---- the lines -------------------------------------------------------------

enum class LineKind : uint8_t {
  Code,      // laid out
  Comment,   // comments alone: indented like the code they stand before
  Inside,    // begins inside a block comment: moved with its first line
  Blank,
  Kept,      // kept as written (zkfmt: off, a `$` line, a doubtful token)
};

struct OutLine {
  std::string text;
  bool blank = false;
  bool off = false;           // keeps its own line end
  std::string_view lineEnd;   // its own
};

struct Bracket {
  int column = 0;       // where the text after it stands
  int lineIndent = 0;   // the indentation of its line
  bool lastOnLine = false;
};

struct TokenInfo {
  Cls cls = Cls::Other;
  std::string directive;  // a `#`: the directive's name in small letters
};

class Formatter {
 public:
  Formatter(std::string_view source, const Scan& scan, const Style& style)
      : src_(source), scan_(scan), width_(style.indent), blocks_(style.indent) {}

  std::string Run(std::vector<int>& lineMap);

 private:
  std::string_view LineText(int line) const {
    const Line& l = scan_.lines[static_cast<size_t>(line)];
    return src_.substr(l.start, l.end - l.start);
  }
  std::string_view ItemText(const Item& item) const {
    return src_.substr(item.start, item.end - item.start);
  }
  int OrigIndent(int line) const {
    std::string_view t = LineText(line);
    size_t n = 0;
    while (n < t.size() && IsBlank(t[n])) ++n;
    return Columns(0, t.substr(0, n));
  }
  int ColumnOf(const Item& item) const {
    const Line& l = scan_.lines[static_cast<size_t>(item.line)];
    return Columns(0, src_.substr(l.start, item.start - l.start));
  }

  void Classify();
  void MarkLines();
  void MarkOff();
  int Gap(size_t left, size_t right) const;
  bool OperandEnds(size_t i) const;
  bool Incomplete(size_t i) const;
  bool Continues(size_t i);

  // The effects of a token on the structure: those of a line's first
  // token that close or continue a block come before the line's level is
  // taken; `first` says whether the token is that one.
  int Leading(size_t i);
  void Effects(size_t i, bool first);
  void Brackets(size_t i, int column, int lineIndent, bool lastOnLine);

  void CodeLine(int line);
  void KeptLine(int line, bool stripped);
  void InsideLine(int line);
  void Resolve(int indent, int inner, bool dedents, int origIndent);
  void CommentLine(int line, int indent);
  std::string Spaces(int n) const { return std::string(static_cast<size_t>(std::max(n, 0)), ' '); }
  int HeadColumn(int line, int indent, bool keys);
  size_t HeadEnd(int line, bool keys) const;
  int HeadWidth(int line, size_t last) const;

  std::string_view src_;
  const Scan& scan_;
  int width_;
  int lineCount_ = 0;
  std::vector<TokenInfo> info_;
  std::vector<LineKind> kind_;
  std::vector<bool> off_;
  std::vector<std::vector<size_t>> itemsOn_;  // items that begin on each line
  std::vector<long> insideOf_;                // the block comment a line begins in
  std::vector<long> guard_;                   // the include guard: its `#`, `#endif`
  std::vector<int> shift_;                    // per block comment item: columns moved
  std::vector<OutLine> out_;
  std::vector<int> outOf_;                    // line -> index in out_
  std::vector<int> pending_;                  // comment lines waiting for the code after them
  std::vector<bool> waiting_;                 // by line: in pending_
  Blocks blocks_;
  std::vector<Bracket> brackets_;
  long lastToken_ = -1;  // the last token before the current line
  bool forward_ = false;
  // A table of key assignments (or of a cmdmap's entries): the lines up to
  // runEnd_ put their statements in runColumn_.
  int runEnd_ = -1;
  int runColumn_ = 0;
  int headInner_ = -1;  // the indentation of the statements of the key on this line
};

// ---- what each token is ----------------------------------------------------

bool Formatter::OperandEnds(size_t i) const {
  const Item& t = scan_.items[i];
  if (t.kind != ItemKind::Token) return false;
  if (info_[i].cls == Cls::DirName) return false;
  if (t.keyLiteral) return true;
  switch (t.token) {
    case TK_IDENT: return !t.valueFollows;
    case TK_NUMBER: case TK_STRING: case TK_RPAREN: case TK_RBRACKET: return true;
    default: return false;
  }
}

void Formatter::Classify() {
  info_.assign(scan_.items.size(), {});
  long prev = -1;  // the token before
  for (size_t i = 0; i < scan_.items.size(); ++i) {
    const Item& t = scan_.items[i];
    if (t.kind == ItemKind::Comment) continue;
    TokenInfo& info = info_[i];
    const bool afterHash = prev >= 0 && scan_.items[static_cast<size_t>(prev)].token == TK_HASH &&
                           scan_.items[static_cast<size_t>(prev)].kind == ItemKind::Token &&
                           scan_.items[static_cast<size_t>(prev)].line == t.line;
    const bool afterOperand = prev >= 0 && OperandEnds(static_cast<size_t>(prev));
    if (t.kind == ItemKind::RestOfLine) {
      info.cls = Cls::Dollar;
    } else if (afterHash) {
      info.cls = Cls::DirName;
      std::string name(ItemText(t));
      for (char& ch : name) ch = static_cast<char>(base::ToLower(static_cast<unsigned char>(ch)));
      info_[static_cast<size_t>(prev)].directive = name;
    } else if (t.keyLiteral) {
      info.cls = Cls::Operand;
    } else if (t.token == TK_KEY) {
      info.cls = Cls::Other;  // a `<` that opens no key
    } else if (t.token == TK_MINUS || t.token == TK_PLUS) {
      info.cls = afterOperand ? Cls::Binary : Cls::Unary;
    } else if (IsBinaryKind(t.token)) {
      info.cls = Cls::Binary;
    } else if (IsCallWord(t.token)) {
      info.cls = Cls::CallWord;
    } else {
      switch (t.token) {
        case TK_LPAREN: info.cls = Cls::OpenParen; break;
        case TK_LBRACKET: info.cls = Cls::OpenBracket; break;
        case TK_RPAREN: case TK_RBRACKET: info.cls = Cls::Close; break;
        case TK_COMMA: case TK_SEMICOLON: info.cls = Cls::Comma; break;
        case TK_DOT: case TK_DOTDOT: info.cls = Cls::Dot; break;
        case TK_COLON: info.cls = Cls::Colon; break;
        case TK_TILDE: info.cls = Cls::Unary; break;
        case TK_NOT: info.cls = Cls::UnaryWord; break;
        case TK_HASH: info.cls = Cls::Hash; break;
        case TK_IDENT: info.cls = t.valueFollows ? Cls::Word : Cls::Name; break;
        case TK_NUMBER: case TK_STRING: info.cls = Cls::Operand; break;
        case TK_BADCHAR: info.cls = Cls::Other; break;
        default: info.cls = t.token >= TK_BY && t.token <= TK_DEFINED ? Cls::Word : Cls::Other; break;
      }
    }
    prev = static_cast<long>(i);
  }
}

// Whether a line that ends with token `i` goes on in the next one.
bool Formatter::Incomplete(size_t i) const {
  const Item& t = scan_.items[i];
  switch (info_[i].cls) {
    case Cls::Comma: case Cls::Binary: case Cls::Unary: case Cls::UnaryWord:
    case Cls::OpenParen: case Cls::OpenBracket:
      return true;
    case Cls::Dot: return t.token == TK_DOTDOT;
    default: break;
  }
  if (t.kind != ItemKind::Token) return false;
  switch (t.token) {
    case TK_CONSTANT: case TK_INTEGER: case TK_KW_STRING: case TK_VAR: case TK_REGISTER:
      return true;
    case TK_IDENT: return t.valueFollows;
    default: return false;
  }
}

// Whether the line that begins with token `i` goes on with the statement
// before it. A branch of an `#if` section begins with the brackets that
// were open where the section began.
bool Formatter::Continues(size_t i) {
  if (info_[i].cls == Cls::Hash) {
    const std::string& d = info_[i].directive;
    if (d == "else" || d == "endif") brackets_.resize(blocks_.SectionBrackets(brackets_.size()));
    return !brackets_.empty();
  }
  return !brackets_.empty() || (lastToken_ >= 0 && Incomplete(static_cast<size_t>(lastToken_))) ||
         info_[i].cls == Cls::Binary;
}

// The blanks between two tokens of a line.
int Formatter::Gap(size_t left, size_t right) const {
  const Item& l = scan_.items[left];
  const Item& r = scan_.items[right];
  const Cls a = info_[left].cls;
  const Cls b = info_[right].cls;
  const bool wasApart = r.start > l.end;
  const int asWritten = wasApart ? 1 : 0;
  int gap;
  if (a == Cls::Hash)
    gap = asWritten;  // `#if` and `# if` are read apart
  else if (b == Cls::Close)
    gap = 0;
  else if (a == Cls::Comma)
    gap = 1;  // `"", , divide` too
  else if (b == Cls::Comma)
    gap = 0;
  else if (a == Cls::OpenParen || a == Cls::OpenBracket)
    gap = 0;
  else if (a == Cls::Dot || b == Cls::Dot)
    gap = 0;
  else if (a == Cls::Colon || b == Cls::Colon)
    gap = asWritten;
  else if (a == Cls::Unary)
    gap = 0;
  else if (a == Cls::Binary || b == Cls::Binary)
    gap = 1;
  else if (a == Cls::Close && (b == Cls::OpenParen || b == Cls::OpenBracket))
    gap = asWritten;
  else if (b == Cls::OpenParen)
    gap = a == Cls::Name || a == Cls::CallWord ? 0 : 1;
  else if (b == Cls::OpenBracket)
    gap = a == Cls::Name ? 0 : 1;
  else if (a == Cls::Other || b == Cls::Other || a == Cls::Dollar || b == Cls::Dollar)
    gap = asWritten;
  else
    gap = 1;

  // Never join what the lexer would read as one (`/` `/`, `=` `=`, two
  // words), nor part `*` and `/`.
  std::string_view lt = ItemText(l);
  std::string_view rt = ItemText(r);
  if (gap == 0 && wasApart && !lt.empty() && !rt.empty()) {
    char x = lt.back();
    char y = rt.front();
    bool joins = (IsWordChar(x) && IsWordChar(y)) || (x == '/' && (y == '/' || y == '*')) ||
                 (x == '*' && y == '/') || (x == '<' && (y == '=' || y == '>')) ||
                 ((x == '>' || x == '=') && y == '=') || (x == '.' && y == '.');
    if (joins) gap = 1;
  }
  if (gap > 0 && !wasApart && !lt.empty() && !rt.empty() && lt.back() == '*' && rt.front() == '/')
    gap = 0;
  return gap;
}

// ---- the structure ---------------------------------------------------------

int Formatter::Leading(size_t i) {
  const Item& t = scan_.items[i];
  const TokenInfo& info = info_[i];
  if (t.kind == ItemKind::Token) {
    if (info.cls == Cls::Hash) {
      const Block* top = blocks_.Top();
      if (top && (top->kind == BlockKind::KeyBind || top->kind == BlockKind::Entry))
        blocks_.CloseFrom(blocks_.Find(top->kind, false));
      if (info.directive == "else" || info.directive == "endif") {
        long s = blocks_.Find(BlockKind::Section, false);
        if (s >= 0) return blocks_.IndentBelow(static_cast<size_t>(s));
      }
      return blocks_.Indent();
    }
    if (t.keyLiteral) {
      long k = blocks_.Find(BlockKind::KeyBind, true);
      blocks_.CloseFrom(k);
      return blocks_.Indent();
    }
    if (info.cls == Cls::OpenBracket) {
      const Block* top = blocks_.Top();
      if (top && top->kind == BlockKind::Entry) blocks_.CloseFrom(blocks_.Find(BlockKind::Entry, false));
      return blocks_.Indent();
    }
    if (IsTopLevelWord(t.token) && brackets_.empty() && blocks_.TopLevel()) {
      blocks_.CloseFrom(blocks_.Find(BlockKind::KeyBind, false));
      return blocks_.Indent();
    }
    long k = -1;
    switch (t.token) {
      case TK_END: blocks_.CloseFrom(blocks_.Find(BlockKind::Proc, false, true)); break;
      case TK_ENDIF: blocks_.CloseFrom(blocks_.Find(BlockKind::If, true)); break;
      case TK_ENDWHILE: blocks_.CloseFrom(blocks_.Find(BlockKind::While, true)); break;
      case TK_ENDLOOP: blocks_.CloseFrom(blocks_.Find(BlockKind::Loop, true)); break;
      case TK_ENDFOR: blocks_.CloseFrom(blocks_.Find(BlockKind::For, true)); break;
      case TK_ENDDO: blocks_.CloseFrom(blocks_.Find(BlockKind::Do, true)); break;
      case TK_UNTIL: blocks_.CloseFrom(blocks_.Find(BlockKind::Repeat, true)); break;
      case TK_ENDCASE: blocks_.CloseFrom(blocks_.Find(BlockKind::Case, true)); break;
      case TK_ENDCONFIG: blocks_.CloseFrom(blocks_.Find(BlockKind::Config, false)); break;
      case TK_ELSE:
      case TK_ELSEIF:
        k = blocks_.Find(BlockKind::If, true);
        if (k >= 0) {
          blocks_.CloseAbove(k);
          return blocks_.IndentBelow(static_cast<size_t>(k));
        }
        break;
      case TK_WHEN:
      case TK_OTHERWISE:
        k = blocks_.Find(BlockKind::Case, true);
        if (k >= 0) {
          blocks_.CloseAbove(k);
          return blocks_.Indent();
        }
        break;
      default: break;
    }
  }
  return blocks_.Indent();
}

void Formatter::Effects(size_t i, bool first) {
  const Item& t = scan_.items[i];
  const TokenInfo& info = info_[i];
  if (t.kind != ItemKind::Token || info.cls == Cls::DirName) return;
  if (!first) {
    // A closing word within a line closes as one at its start does.
    switch (t.token) {
      case TK_END: case TK_ENDIF: case TK_ENDWHILE: case TK_ENDLOOP: case TK_ENDFOR:
      case TK_ENDDO: case TK_UNTIL: case TK_ENDCASE: case TK_ENDCONFIG: case TK_ELSE:
      case TK_ELSEIF:
        Leading(i);
        return;
      case TK_WHEN: case TK_OTHERWISE:
        if (blocks_.Find(BlockKind::Case, true) < 0) return;
        Leading(i);
        break;
      default:
        if (IsTopLevelWord(t.token) && brackets_.empty() && blocks_.TopLevel())
          blocks_.CloseFrom(blocks_.Find(BlockKind::KeyBind, false));
        break;
    }
  }
  if (info.cls == Cls::Hash) {
    const std::string& d = info.directive;
    if (d == "if" || d == "ifdef" || d == "ifndef" || d == "ifexist" || d == "ifnexist") {
      bool guard = !guard_.empty() && static_cast<long>(i) == guard_[0];
      blocks_.Push(BlockKind::Section, !guard, brackets_.size());
    } else if (d == "else") {
      blocks_.Else();
    } else if (d == "endif") {
      blocks_.EndIf();
    }
    return;
  }
  const bool top = brackets_.empty() && blocks_.TopLevel();
  auto declaration = [&](BlockKind kind) {
    if (forward_) {
      forward_ = false;
    } else if (top) {
      blocks_.Push(kind);
    }
  };
  switch (t.token) {
    case TK_PROC: declaration(BlockKind::Proc); break;
    case TK_MENU: case TK_MENUBAR: declaration(BlockKind::Menu); break;
    case TK_KEYDEF: declaration(BlockKind::Keydef); break;
    case TK_HELPDEF: case TK_DATADEF: declaration(BlockKind::Help); break;
    case TK_CMDMAP: if (top) blocks_.Push(BlockKind::Cmdmap); break;
    case TK_DLL: case TK_BINARY: if (top) blocks_.Push(BlockKind::Extern); break;
    case TK_CONFIG: if (top) blocks_.Push(BlockKind::Config); break;
    case TK_FORWARD: forward_ = true; break;
    case TK_IF: blocks_.Push(BlockKind::If); break;
    case TK_WHILE: blocks_.Push(BlockKind::While); break;
    case TK_LOOP: blocks_.Push(BlockKind::Loop); break;
    case TK_REPEAT: blocks_.Push(BlockKind::Repeat); break;
    case TK_FOR: blocks_.Push(BlockKind::For); break;
    case TK_DO: blocks_.Push(BlockKind::Do); break;
    case TK_CASE: blocks_.Push(BlockKind::Case); break;
    case TK_WHEN: case TK_OTHERWISE:
      if (blocks_.Find(BlockKind::Case, true) >= 0) blocks_.Push(BlockKind::When);
      break;
    default: break;
  }
  if (first && t.keyLiteral) {
    const Block* b = blocks_.Top();
    if (!b || b->kind == BlockKind::Keydef) blocks_.Push(BlockKind::KeyBind, true, 0, headInner_);
  } else if (first && info.cls == Cls::OpenBracket) {
    const Block* b = blocks_.Top();
    if (b && b->kind == BlockKind::Cmdmap) blocks_.Push(BlockKind::Entry, true, 0, headInner_);
  }
  headInner_ = -1;
}

void Formatter::Brackets(size_t i, int column, int lineIndent, bool lastOnLine) {
  const Cls c = info_[i].cls;
  if (c == Cls::OpenParen || c == Cls::OpenBracket)
    brackets_.push_back({column, lineIndent, lastOnLine});
  else if (c == Cls::Close && !brackets_.empty())
    brackets_.pop_back();
}

// ---- the lines -------------------------------------------------------------

// The include guard: the source's first token is `#ifndef NAME`, its next
// directive `#define NAME`, and the `#endif` of that section its last token.
std::vector<long> FindGuard(const Scan& scan, std::string_view src,
                            const std::vector<TokenInfo>& info) {
  std::vector<size_t> tokens;
  for (size_t i = 0; i < scan.items.size(); ++i)
    if (scan.items[i].kind != ItemKind::Comment) tokens.push_back(i);
  auto text = [&](size_t k) {
    const Item& t = scan.items[tokens[k]];
    return src.substr(t.start, t.end - t.start);
  };
  if (tokens.size() < 8 || info[tokens[0]].directive != "ifndef" ||
      info[tokens[3]].directive != "define" || !base::EqualsNoCase(text(2), text(5)))
    return {};
  size_t last = tokens.size() - 2;
  if (info[tokens[last]].directive != "endif") return {};
  int depth = 0;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const std::string& d = info[tokens[k]].directive;
    if (d == "if" || d == "ifdef" || d == "ifndef" || d == "ifexist" || d == "ifnexist") ++depth;
    if (d == "endif" && --depth == 0) {
      if (k != last) return {};
      return {static_cast<long>(tokens[0]), static_cast<long>(tokens[k])};
    }
  }
  return {};
}

// `// zkfmt: off` and `// zkfmt: on`, and the block comment forms.
int Marker(std::string_view comment) {
  std::string_view s = comment.substr(2);
  if (comment.substr(0, 2) == "/*") s = s.substr(0, s.size() - 2);
  auto trim = [](std::string_view v) {
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    return v;
  };
  s = trim(s);
  if (s.substr(0, 6) != "zkfmt:") return 0;
  s = trim(s.substr(6));
  return s == "off" ? 1 : s == "on" ? 2 : 0;
}

void Formatter::MarkOff() {
  off_.assign(static_cast<size_t>(lineCount_), false);
  long offFrom = -1;
  for (const Item& item : scan_.items) {
    if (item.kind != ItemKind::Comment) continue;
    int m = Marker(ItemText(item));
    if (m == 1 && offFrom < 0) {
      offFrom = item.line;
    } else if (m == 2 && offFrom >= 0) {
      for (int l = static_cast<int>(offFrom); l <= item.endLine && l < lineCount_; ++l)
        off_[static_cast<size_t>(l)] = true;
      offFrom = -1;
    }
  }
  if (offFrom >= 0)
    for (int l = static_cast<int>(offFrom); l < lineCount_; ++l) off_[static_cast<size_t>(l)] = true;
}

void Formatter::MarkLines() {
  itemsOn_.assign(static_cast<size_t>(lineCount_), {});
  insideOf_.assign(static_cast<size_t>(lineCount_), -1);
  for (size_t i = 0; i < scan_.items.size(); ++i) {
    const Item& item = scan_.items[i];
    if (item.line < lineCount_) itemsOn_[static_cast<size_t>(item.line)].push_back(i);
    for (int l = item.line + 1; l <= item.endLine && l < lineCount_; ++l)
      insideOf_[static_cast<size_t>(l)] = static_cast<long>(i);
  }
  MarkOff();
  kind_.assign(static_cast<size_t>(lineCount_), LineKind::Code);
  for (int l = 0; l < lineCount_; ++l) {
    const auto& items = itemsOn_[static_cast<size_t>(l)];
    LineKind k = LineKind::Code;
    if (off_[static_cast<size_t>(l)]) {
      k = LineKind::Kept;
    } else if (insideOf_[static_cast<size_t>(l)] >= 0) {
      k = LineKind::Inside;
    } else if (items.empty()) {
      k = LineKind::Blank;
    } else {
      bool comments = true;
      for (size_t i : items) {
        const Item& item = scan_.items[i];
        if (item.kind != ItemKind::Comment) comments = false;
        if (item.kind == ItemKind::RestOfLine || item.suspicious) k = LineKind::Kept;
      }
      if (k != LineKind::Kept && comments) k = LineKind::Comment;
    }
    kind_[static_cast<size_t>(l)] = k;
  }
}

// Gives the waiting comment lines their indentation, now that the code
// line after them is known: its own, or the level inside the block it
// closes when the comment was written deeper than that line.
void Formatter::Resolve(int indent, int inner, bool dedents, int origIndent) {
  for (int line : pending_) {
    waiting_[static_cast<size_t>(line)] = false;
    if (kind_[static_cast<size_t>(line)] == LineKind::Inside) {
      InsideLine(line);
      continue;
    }
    int own = dedents && OrigIndent(line) > origIndent ? inner : indent;
    CommentLine(line, own);
  }
  pending_.clear();
}

void Formatter::CommentLine(int line, int indent) {
  const auto& items = itemsOn_[static_cast<size_t>(line)];
  const Item& first = scan_.items[items.front()];
  const Line& l = scan_.lines[static_cast<size_t>(line)];
  std::string text = Spaces(indent);
  // From the first comment on, the line stays as written.
  text += src_.substr(first.start, l.end - first.start);
  OutLine& o = out_[static_cast<size_t>(outOf_[static_cast<size_t>(line)])];
  o.text = std::string(TrimRight(text));
  int moved = indent - ColumnOf(first);
  for (size_t i : items) shift_[i] = moved;
}

void Formatter::InsideLine(int line) {
  long c = insideOf_[static_cast<size_t>(line)];
  int moved = shift_[static_cast<size_t>(c)];
  const Item& comment = scan_.items[static_cast<size_t>(c)];
  // All the comment's lines move, or none: a line with tabs in front, or
  // too few blanks, keeps the comment where it is.
  bool movable = moved != 0;
  for (int l = comment.line + 1; movable && l <= comment.endLine; ++l) {
    std::string_view t = LineText(l);
    size_t n = 0;
    while (n < t.size() && t[n] == ' ') ++n;
    if (n == t.size()) continue;
    if (IsBlank(t[n]) || (moved < 0 && static_cast<int>(n) < -moved)) movable = false;
  }
  std::string_view t = LineText(line);
  std::string text;
  int delta = 0;
  if (movable && !TrimRight(t).empty()) {
    delta = moved;
    if (moved > 0)
      text = Spaces(moved) + std::string(t);
    else
      text = std::string(t.substr(static_cast<size_t>(-moved)));
  } else {
    text = std::string(t);
  }
  OutLine& o = out_[static_cast<size_t>(outOf_[static_cast<size_t>(line)])];
  o.text = std::string(TrimRight(text));
  // Comments that begin on this line move with it.
  for (size_t i : itemsOn_[static_cast<size_t>(line)]) shift_[i] = delta;
}

void Formatter::KeptLine(int line, bool off) {
  OutLine& o = out_[static_cast<size_t>(outOf_[static_cast<size_t>(line)])];
  o.text = std::string(LineText(line));
  o.off = off;
  for (size_t i : itemsOn_[static_cast<size_t>(line)]) shift_[i] = 0;
}

// The last item of the head of a line (its keys, or a cmdmap entry's
// `[Command]`) when a statement follows it: the index among the line's
// items, or npos.
size_t Formatter::HeadEnd(int line, bool keys) const {
  const auto& items = itemsOn_[static_cast<size_t>(line)];
  auto token = [&](size_t k) {
    return k < items.size() && scan_.items[items[k]].kind == ItemKind::Token;
  };
  if (!token(0)) return std::string::npos;
  size_t k = 0;
  if (keys) {
    if (!scan_.items[items[0]].keyLiteral) return std::string::npos;
    while (token(k + 1) && scan_.items[items[k + 1]].keyLiteral) ++k;
  } else {
    if (scan_.items[items[0]].token != TK_LBRACKET) return std::string::npos;
    while (token(k) && scan_.items[items[k]].token != TK_RBRACKET) ++k;
    if (!token(k)) return std::string::npos;
  }
  return token(k + 1) ? k : std::string::npos;
}

int Formatter::HeadWidth(int line, size_t last) const {
  const auto& items = itemsOn_[static_cast<size_t>(line)];
  int width = 0;
  for (size_t k = 0; k <= last; ++k) {
    if (k > 0) width += Gap(items[k - 1], items[k]);
    width = Columns(width, ItemText(scan_.items[items[k]]));
  }
  return width;
}

// The column of the statements of the table a head line belongs to: one
// blank after the widest head of the lines next to it that have a
// statement after their head, up to a blank line or a line that is not a
// key's (a command's) own.
int Formatter::HeadColumn(int line, int indent, bool keys) {
  if (line <= runEnd_) return runColumn_;
  int widest = 0;
  for (int l = line; l < lineCount_; ++l) {
    LineKind k = kind_[static_cast<size_t>(l)];
    if (k == LineKind::Comment) continue;
    if (k != LineKind::Code) break;
    const auto& items = itemsOn_[static_cast<size_t>(l)];
    size_t f = 0;
    while (scan_.items[items[f]].kind == ItemKind::Comment) ++f;
    const Item& first = scan_.items[items[f]];
    bool head = keys ? first.keyLiteral : first.token == TK_LBRACKET;
    if (head) {
      size_t last = f == 0 ? HeadEnd(l, keys) : std::string::npos;
      if (last == std::string::npos) break;
      widest = std::max(widest, HeadWidth(l, last));
      runEnd_ = l;
      continue;
    }
    if (first.kind != ItemKind::Token || first.token == TK_HASH || first.token == TK_END ||
        first.token == TK_KEY || IsTopLevelWord(first.token))
      break;
  }
  runColumn_ = std::min(indent + widest + 1, kLevelMax * width_);
  return runColumn_;
}

void Formatter::CodeLine(int line) {
  const auto& items = itemsOn_[static_cast<size_t>(line)];
  size_t firstToken = items.size();
  size_t lastToken = items.size();
  for (size_t k = 0; k < items.size(); ++k) {
    if (scan_.items[items[k]].kind == ItemKind::Comment) continue;
    if (firstToken == items.size()) firstToken = k;
    lastToken = k;
  }
  const size_t t0 = items[firstToken];
  const int inner = blocks_.Indent();
  const bool continued = Continues(t0);
  int indent;
  bool dedents = false;
  if (continued) {
    if (!brackets_.empty()) {
      const Bracket& b = brackets_.back();
      if (info_[t0].cls == Cls::Close)
        indent = b.lineIndent;
      else if (b.lastOnLine)
        indent = b.lineIndent + width_;
      else
        indent = b.column;
    } else {
      indent = std::min(blocks_.Indent() + width_, kLevelMax * width_);
    }
  } else {
    indent = Leading(t0);
    dedents = indent < inner;
  }
  Resolve(indent, inner, dedents, OrigIndent(line));

  // A key's statements (a command's) stand in the column of its table.
  size_t headLast = std::string::npos;
  int headColumn = 0;
  if (!continued) {
    const Block* top = blocks_.Top();
    const bool keys = scan_.items[t0].keyLiteral && (!top || top->kind == BlockKind::Keydef);
    const bool entry = info_[t0].cls == Cls::OpenBracket && top && top->kind == BlockKind::Cmdmap;
    if (keys || entry) {
      headLast = HeadEnd(line, keys);
      if (headLast != std::string::npos) {
        headColumn = HeadColumn(line, indent, keys);
        headInner_ = headColumn;
      }
    }
  }

  std::string text = Spaces(indent);
  int column = indent;  // where the text reaches
  const Line& l = scan_.lines[static_cast<size_t>(line)];
  // Where the item stood in the source, and where the one before ended.
  int was = Columns(0, src_.substr(l.start, scan_.items[items[0]].start - l.start));
  int wasEnd = was;
  for (size_t k = 0; k < items.size(); ++k) {
    const size_t i = items[k];
    const Item& item = scan_.items[i];
    const size_t end = std::min(item.end, l.end);  // a block comment may run on
    const std::string_view own = src_.substr(item.start, end - item.start);
    if (k > 0) {
      const size_t p = items[k - 1];
      const Item& prev = scan_.items[p];
      const std::string_view between = src_.substr(prev.end, item.start - prev.end);
      was = Columns(wasEnd, between);
      int blanks = 0;
      if (item.kind == ItemKind::Comment && k + 1 == items.size() && prev.kind != ItemKind::Comment) {
        // A trailing comment keeps its column while there is room.
        blanks = std::max(was - column, 1);
      } else if (item.kind == ItemKind::Comment || prev.kind == ItemKind::Comment) {
        text += between;
        column = Columns(column, between);
      } else if (k == headLast + 1) {
        blanks = std::max(headColumn - column, 1);
      } else {
        blanks = Gap(p, i);
      }
      text.append(static_cast<size_t>(blanks), ' ');
      column += blanks;
    }
    wasEnd = Columns(was, own);
    text += own;
    if (item.kind == ItemKind::Comment) {
      shift_[i] = column - was;
      column = Columns(column, own);
      continue;
    }
    Effects(i, i == t0 && !continued);
    column = Columns(column, own);
    Brackets(i, column, indent, k == lastToken);
  }
  OutLine& o = out_[static_cast<size_t>(outOf_[static_cast<size_t>(line)])];
  o.text = std::string(TrimRight(text));
  lastToken_ = static_cast<long>(items[lastToken]);
}

std::string Formatter::Run(std::vector<int>& lineMap) {
  lineCount_ = static_cast<int>(scan_.lines.size());
  // A source that ends with a line end has no line after it.
  if (lineCount_ > 0 && scan_.lines.back().start == src_.size() &&
      (src_.empty() || scan_.lines.size() > 1))
    --lineCount_;
  Classify();
  guard_ = FindGuard(scan_, src_, info_);
  MarkLines();
  shift_.assign(scan_.items.size(), 0);
  out_.assign(static_cast<size_t>(lineCount_), {});
  waiting_.assign(static_cast<size_t>(lineCount_), false);
  outOf_.resize(static_cast<size_t>(lineCount_));
  for (int l = 0; l < lineCount_; ++l) {
    outOf_[static_cast<size_t>(l)] = l;
    const Line& ln = scan_.lines[static_cast<size_t>(l)];
    out_[static_cast<size_t>(l)].lineEnd = src_.substr(ln.end, ln.next - ln.end);
  }

  for (int l = 0; l < lineCount_; ++l) {
    const auto& items = itemsOn_[static_cast<size_t>(l)];
    const LineKind k = kind_[static_cast<size_t>(l)];
    switch (k) {
      case LineKind::Blank: out_[static_cast<size_t>(l)].blank = true; break;
      case LineKind::Comment:
        pending_.push_back(l);
        waiting_[static_cast<size_t>(l)] = true;
        break;
      case LineKind::Code: CodeLine(l); break;
      case LineKind::Inside:
      case LineKind::Kept: {
        bool tokens = false;
        for (size_t i : items) tokens = tokens || scan_.items[i].kind != ItemKind::Comment;
        if (k == LineKind::Inside) {
          long c = insideOf_[static_cast<size_t>(l)];
          if (waiting_[static_cast<size_t>(scan_.items[static_cast<size_t>(c)].line)]) {
            pending_.push_back(l);
            if (!tokens) break;
            Resolve(blocks_.Indent(), 0, false, 0);
          } else {
            if (tokens || off_[static_cast<size_t>(l)]) Resolve(blocks_.Indent(), 0, false, 0);
            InsideLine(l);
          }
        } else {
          const int kept = OrigIndent(l);
          Resolve(kept, blocks_.Indent(), kept < blocks_.Indent(), kept);
          KeptLine(l, off_[static_cast<size_t>(l)]);
        }
        // The structure follows the tokens of these lines too.
        bool first = true;
        size_t lastOfLine = scan_.items.size();
        for (size_t i : items)
          if (scan_.items[i].kind != ItemKind::Comment) lastOfLine = i;
        const Line& ln = scan_.lines[static_cast<size_t>(l)];
        size_t from = ln.start;
        int column = 0;
        const int own = OrigIndent(l);
        for (size_t i : items) {
          const Item& item = scan_.items[i];
          if (item.kind == ItemKind::Comment) continue;
          bool leads = first && !Continues(i);
          if (leads) Leading(i);
          Effects(i, leads);
          column = Columns(column, src_.substr(from, item.end - from));
          from = item.end;
          Brackets(i, column, own, i == lastOfLine);
          lastToken_ = static_cast<long>(i);
          first = false;
        }
        break;
      }
    }
    forward_ = false;
  }
  Resolve(blocks_.Indent(), 0, false, 0);

  // Blank lines: at most one in a row, none at the start or the end.
  std::string_view style = "\n";
  for (const Line& ln : scan_.lines)
    if (ln.next > ln.end) {
      style = src_.substr(ln.end, ln.next - ln.end);
      break;
    }
  lineMap.assign(static_cast<size_t>(lineCount_), -1);
  std::string text;
  int lines = 0;
  int blankWaiting = -1;  // the first of the blank lines before this one
  for (int l = 0; l < lineCount_; ++l) {
    const OutLine& o = out_[static_cast<size_t>(l)];
    if (o.blank) {
      if (lines > 0 && blankWaiting < 0) blankWaiting = l;
      continue;
    }
    if (blankWaiting >= 0) {
      text += style;
      lineMap[static_cast<size_t>(blankWaiting)] = lines++;
      blankWaiting = -1;
    }
    text += o.text;
    text += o.off && !o.lineEnd.empty() ? o.lineEnd : style;
    lineMap[static_cast<size_t>(l)] = lines++;
  }
  return text;
}

// ---- the check -------------------------------------------------------------

// A comment's words, without the blanks at its lines' ends and starts that
// the layout may move.
std::string CommentWords(std::string_view text) {
  std::string out;
  for (const Line& l : SplitLines(text)) {
    std::string_view s = text.substr(l.start, l.end - l.start);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    out += s;
    out += '\n';
  }
  return out;
}

// Whether the laid-out text holds the tokens and comments of the source,
// each on the line it came from; else the first line where it does not.
int FirstDifference(std::string_view src, const Scan& a, std::string_view out, const Scan& b,
                    const std::vector<int>& lineMap) {
  if (b.refused) return 0;
  size_t n = std::min(a.items.size(), b.items.size());
  for (size_t i = 0; i < n; ++i) {
    const Item& x = a.items[i];
    const Item& y = b.items[i];
    std::string_view xt = src.substr(x.start, x.end - x.start);
    std::string_view yt = out.substr(y.start, y.end - y.start);
    bool same = x.kind == y.kind && x.token == y.token && x.keyLiteral == y.keyLiteral &&
                x.suspicious == y.suspicious && x.line < static_cast<int>(lineMap.size()) &&
                lineMap[static_cast<size_t>(x.line)] == y.line;
    if (same) same = x.kind == ItemKind::Comment ? CommentWords(xt) == CommentWords(yt) : xt == yt;
    if (same && i > 0 && x.kind == ItemKind::Token && x.token == TK_HASH && i + 1 < n) {
      // `#if` and `# if` differ.
      bool apart = a.items[i + 1].start > x.end;
      same = apart == (b.items[i + 1].start > y.end);
    }
    if (!same) return x.line + 1;
  }
  if (a.items.size() != b.items.size())
    return n < a.items.size() ? a.items[n].line + 1 : static_cast<int>(lineMap.size());
  return -1;
}

}  // namespace

LayoutResult Layout(std::string_view source, const Style& style, const std::string& name,
                    bool hints) {
  LayoutResult result;
  Scan scan = ScanSource(source, name, hints);
  auto unchanged = [&]() {
    result.text = std::string(source);
    std::vector<Line> lines = SplitLines(source);
    size_t count = lines.size();
    if (count > 0 && lines.back().start == source.size()) --count;
    result.lineMap.resize(count);
    for (size_t l = 0; l < count; ++l) result.lineMap[l] = static_cast<int>(l);
  };
  if (scan.refused) {
    result.refused = true;
    result.messages = std::move(scan.messages);
    result.messageText = std::move(scan.messageText);
    unchanged();
    return result;
  }
  Style s = style;
  s.indent = std::clamp(s.indent, kIndentMin, kIndentMax);
  Formatter f(source, scan, s);
  result.text = f.Run(result.lineMap);
  if (result.text == source) return result;
  Scan again = ScanSource(result.text, name);
  int line = FirstDifference(source, scan, result.text, again, result.lineMap);
  if (line >= 0) {
    MessageRecord m;
    m.text = "the layout would change the tokens of line " + std::to_string(line) +
             "; the source is left as it is";
    m.fileName = name;
    m.line = line;
    result.refused = true;
    result.messages.push_back(m);
    result.messageText = "File: " + name + "\n" + m.text + "\n";
    unchanged();
  }
  return result;
}

// ---- edits -----------------------------------------------------------------

std::vector<LineEdit> LayoutEdits(std::string_view source, const LayoutResult& result,
                                  int firstLine, int lastLine) {
  std::vector<LineEdit> edits;
  if (result.refused) return edits;
  std::vector<Line> in = SplitLines(source);
  std::vector<Line> out = SplitLines(result.text);
  const int count = static_cast<int>(result.lineMap.size());
  firstLine = std::max(firstLine, 0);
  lastLine = std::min(lastLine, count - 1);
  auto whole = [](std::string_view text, const Line& l) {
    return text.substr(l.start, l.next - l.start);
  };
  auto changed = [&](int l) {
    int m = result.lineMap[static_cast<size_t>(l)];
    return m < 0 || whole(source, in[static_cast<size_t>(l)]) != whole(result.text, out[static_cast<size_t>(m)]);
  };
  for (int l = firstLine; l <= lastLine;) {
    if (!changed(l)) {
      ++l;
      continue;
    }
    int from = l;
    LineEdit e;
    e.startLine = from;
    while (l <= lastLine && changed(l)) {
      int m = result.lineMap[static_cast<size_t>(l)];
      if (m >= 0) e.newText += whole(result.text, out[static_cast<size_t>(m)]);
      ++l;
    }
    const Line& last = in[static_cast<size_t>(l - 1)];
    if (last.next > last.end) {
      e.endLine = l;
      e.endCharacter = 0;
    } else {
      e.endLine = l - 1;
      e.endCharacter = static_cast<int>(last.end - last.start);
    }
    edits.push_back(std::move(e));
  }
  return edits;
}

}  // namespace zk::layout
