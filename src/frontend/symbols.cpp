#include "frontend/symbols.h"

#include "base/text.h"
#include "frontend/constants.h"
#include "frontend/lexer.h"
#include "frontend/state.h"

namespace zk::frontend {

using base::ReportAt;

namespace {

// Tree order: names compared after mapping to upper case; a prefix is smaller.
int CompareNames(const std::string& a, const std::string& b) {
  return base::CompareCountedNoCase(a, b);
}

void ReleaseSymbol(FrontState& c, Symbol& s, bool report) {
  if (s.flags & SF_CONST) return;
  if (report) {
    Position at{s.file, s.line, s.column};
    std::string name = QualifiedName(s);
    if (!(s.flags & SF_USED)) {
      if (s.kind == SK_DATA && (s.flags & SF_ASSIGNED))
        ReportAt(c, msg::kAssignedNeverUsed, at, {name});
      else
        ReportAt(c, msg::kDeclaredNeverUsed, at, {name});
    } else if (!(s.flags & SF_ASSIGNED)) {
      ReportAt(c, msg::kDeclaredNotDefined, at, {name});
    }
  }
  if (s.type == TY_REGISTER && s.members) {
    for (Symbol* m = s.members->first; m; m = m->next) ReleaseSymbol(c, *m, report);
  }
}

}  // namespace

Symbol* InsertSymbol(FrontState& c, bool& found, int column, int line, int file, int flags,
                     SymbolTable& table, const std::string& name) {
  found = false;
  if (FindInIndex(c, c.sym.builtinIndex, name) >= 0) ReportAt(c, msg::kReservedKeyword, {file, line, column}, {name});
  Symbol** link = &table.root;
  while (*link) {
    int cmp = CompareNames(name, (*link)->name);
    if (cmp == 0) {
      found = true;
      if (!(flags & kExpectExisting))
        ReportAt(c, msg::kDuplicateIdentifier, {file, line, column}, {name});
      return *link;
    }
    link = cmp < 0 ? &(*link)->left : &(*link)->right;
  }
  auto owned = std::make_unique<Symbol>();
  Symbol* s = owned.get();
  s->address = -1;
  s->file = file;
  s->line = line;
  s->column = column;
  s->isGlobal = flags & kInsertGlobal;
  s->sourceIndex = c.lex.token.sourceIndex;
  s->name = name;
  table.storage.push_back(std::move(owned));
  if (!table.first)
    table.first = s;
  else
    table.last->next = s;
  table.last = s;
  *link = s;
  return s;
}

Symbol* DeclareFromToken(FrontState& c, int flags) {
  const Token& t = c.lex.token;
  if (t.kind != TK_IDENT) ReportAtToken(c, msg::kReservedKeyword, {t.text});
  bool found = false;
  SymbolTable& table = (flags & kInsertGlobal) ? c.sym.global : c.sym.local;
  return InsertSymbol(c, found, t.column, t.line, t.file, flags & kInsertGlobal, table, t.text);
}

Symbol* FindSymbol(FrontState& c, SymbolTable& table, const std::string& name) {
  Symbol* s = table.root;
  while (s) {
    int cmp = CompareNames(name, s->name);
    if (cmp == 0) {
      if (c.sym.useCounting) s->flags |= SF_USED;
      return s;
    }
    s = cmp < 0 ? s->left : s->right;
  }
  return nullptr;
}

Symbol* FindVisible(FrontState& c, const std::string& name) {
  if (Symbol* s = FindSymbol(c, c.sym.local, name)) return s;
  return FindSymbol(c, c.sym.global, name);
}

Symbol* FindTokenSymbol(FrontState& c, bool memberAccess) {
  Symbol* s = FindVisible(c, c.lex.token.text);
  if (s && s->type == TY_REGISTER && memberAccess) {
    s->flags |= SF_USED | SF_ASSIGNED;
    NextToken(c);
    ExpectToken(c, TK_DOT);
    if (!s->members) return nullptr;
    return FindSymbol(c, *s->members, c.lex.token.text);
  }
  return s;
}

std::string QualifiedName(const Symbol& s) {
  if (s.owner) return QualifiedName(*s.owner) + "." + s.name;
  return s.name;
}

void ReleaseScope(FrontState& c, bool global, bool report) {
  SymbolTable& table = global ? c.sym.global : c.sym.local;
  for (Symbol* s = table.first; s; s = s->next) ReleaseSymbol(c, *s, report);
  if (!global) table.Clear();
}

// ---- reserved words ----------------------------------------------------------

void InitReservedWords(FrontState& c) {
  c.sym.reserved = hash::HashCreate(hash::kNoCase);
  for (const ReservedWord& w : kReservedWords)
    hash::HashPut(w.kind, nullptr, hash::kInteger, 0, w.word, hash::kOwnedText, *c.sym.reserved);
}

void AddDefinedWord(FrontState& c) {
  hash::HashPut(TK_DEFINED, nullptr, hash::kInteger, 0, "defined", hash::kOwnedText,
                *c.sym.reserved);
}

void RemoveDefinedWord(FrontState& c) {
  hash::HashRemove(0, "defined", hash::kOwnedText, *c.sym.reserved);
}

int LookupReservedWord(FrontState& c, const std::string& text) {
  if (!c.sym.reserved) return 0;
  return hash::HashFindNumber(text.c_str(), *c.sym.reserved);
}

// ---- built-in names ------------------------------------------------------------

// Binary search inside the run of names that begin with the name's letter.
int FindInIndex(const FrontState& c, const NameIndex& index, const std::string& name) {
  if (index.lowered.empty()) return -1;
  if (name.empty() || !base::IsLetter(static_cast<unsigned char>(name[0]))) return -1;
  int letter = base::ToLower(static_cast<unsigned char>(name[0])) - 'a';
  int lo = index.letterStart[letter];
  int hi = index.letterStart[letter + 1] - 1;
  std::string lowered = base::LowerCase(name);
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = base::CompareCounted(index.lowered[mid], lowered);
    if (cmp == 0) return index.internalOnly[mid] && !c.internalMode ? -1 : mid;
    if (cmp > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

}  // namespace zk::frontend
