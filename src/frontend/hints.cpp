// The hints the frontend adds to a message: what is still open when the
// file ends, where the fault lies when a message is only found at the
// token after it, and what a reserved name is.
#include <algorithm>

#include "base/text.h"
#include "frontend/reserved.h"
#include "frontend/state.h"

namespace zk::frontend {

namespace {

// Only the innermost few blocks matter; the rest follow from them.
constexpr size_t kOpenNotesMax = 3;

// The text between the first and the last quote of a message: the name it
// speaks of.
std::string QuotedName(const std::string& text) {
  size_t open = text.find('\'');
  size_t close = text.rfind('\'');
  if (open == std::string::npos || close <= open) return {};
  return text.substr(open + 1, close - open - 1);
}

bool AtToken(const MessageRecord& m, const Token& t) {
  return m.file == t.file && m.line == t.line && m.column == t.column;
}

bool StartsBlock(int kind) {
  switch (kind) {
    case TK_PROC: case TK_MENU: case TK_MENUBAR: case TK_KEYDEF: case TK_CMDMAP:
    case TK_HELPDEF: case TK_DATADEF: case TK_CONFIG: case TK_PUBLIC: case TK_PROTECTED:
    case TK_FORWARD:
      return true;
    default:
      return false;
  }
}

// Blocks left open where the file ends, or where the next declaration
// begins inside an unclosed one.
void OpenBlockNotes(FrontState& c, MessageRecord& m) {
  const Token& t = c.lex.token;
  // Only an error found at the end itself: a block's own messages come
  // when its closing word has been read and the end of the file is
  // already the next token.
  bool atEnd = t.kind == TK_EOF && m.kind == MessageClass::Error && AtToken(m, t);
  if (!atEnd && !(AtToken(m, t) && StartsBlock(t.kind) && !c.open.empty())) return;
  size_t shown = 0;
  for (auto it = c.open.rbegin(); it != c.open.rend() && shown < kOpenNotesMax; ++it, ++shown) {
    std::string text = "'" + it->what + "' begins here and is not closed";
    if (!atEnd) text += " before this declaration";
    m.notes.push_back(NoteAt(c, it->at, text));
  }
  if (!atEnd) return;
  for (auto it = c.lex.sections.rbegin(); it != c.lex.sections.rend() && shown < kOpenNotesMax;
       ++it, ++shown)
    m.notes.push_back(NoteAt(c, *it, "this conditional section has no '#endif'"));
}

// Messages that are found at the token after their fault: where the token
// stands on a later line, the place to look is the end of the line before.
bool FoundLate(const MessageRecord& m) {
  switch (m.number) {
    case 103:  // division by zero, found when the expression ends
    case 333:  // syntax error, invalid operation
    case 336:  // ... expected
      return true;
    default:
      return false;
  }
}

void LateNote(FrontState& c, MessageRecord& m) {
  const Token& t = c.lex.token;
  const PreviousToken& p = c.lex.previous;
  if (!FoundLate(m) || !AtToken(m, t) || p.line <= 0 || p.file != t.file || p.line >= t.line)
    return;
  // A declaration that begins where a block was to be closed: the open
  // block is the fault, not the line before.
  if (StartsBlock(t.kind) && !c.open.empty()) return;
  // A note of the layers above may point there already, saying more.
  for (const RelatedNote& n : m.notes)
    if (n.line == p.line && n.column == p.column) return;
  std::string text = "the fault is at the end of line " + std::to_string(p.line);
  std::string line = c.SourceLine(p.file, p.line);
  if (p.kind != TK_STRING && p.column > 0 && static_cast<size_t>(p.column - 1) < line.size())
    text += ", after '" + line.substr(static_cast<size_t>(p.column - 1), static_cast<size_t>(p.length)) + "'";
  m.notes.push_back(NoteAt(c, {p.file, p.line, p.column}, text));
}

void ReservedNote(FrontState& c, MessageRecord& m) {
  if (m.number != 342) return;
  std::string name = QuotedName(m.text);
  if (name.empty()) return;
  std::string text = c.DescribeName(name);
  if (text.empty() && LookupReservedWord(c, name) != 0)
    text = "'" + name + "' is a word of the language";
  if (text.empty()) return;
  m.notes.push_back({text + ": choose another name", "", 0, 0});
}

}  // namespace

OpenBlock::OpenBlock(FrontState& c, std::string what) : OpenBlock(c, std::move(what), TokenPosition(c)) {}

OpenBlock::OpenBlock(FrontState& c, std::string what, const Position& at) : c_(c) {
  c.open.push_back({std::move(what), at});
}

RelatedNote NoteAt(const FrontState& c, const Position& at, std::string text) {
  return {std::move(text), c.log.SourceListName(at.file), at.line, at.column};
}

void FrontState::AddNotes(MessageRecord& m) {
  OpenBlockNotes(*this, m);
  LateNote(*this, m);
  ReservedNote(*this, m);
}

std::string FrontState::SourceLine(int file, int line) const {
  const std::string& name = log.SourceListName(file);
  if (name.empty() || line <= 0) return {};
  std::unique_ptr<SourceFile> f = sources->Open(name, nullptr);
  if (!f) return {};
  // CR LF, a lone CR and a lone LF each end a line, as the reader counts them.
  std::string text;
  int at = 1;
  char block[4096];
  bool afterCr = false;
  for (;;) {
    int64_t n = f->Read(block, sizeof block);
    if (n <= 0) break;
    for (int64_t i = 0; i < n; ++i) {
      char ch = block[i];
      if (afterCr && ch == '\n') {
        afterCr = false;
        continue;
      }
      afterCr = ch == '\r';
      if (ch == '\r' || ch == '\n') {
        if (at == line) return text;
        ++at;
        continue;
      }
      if (at == line) text += ch;
    }
  }
  return at == line ? text : std::string();
}

}  // namespace zk::frontend
