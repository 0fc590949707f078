#include "frontend/symbols.h"

#include "codegen/builtins.h"
#include "decls/editor_vars.h"
#include "driver/context.h"
#include "frontend/constants.h"
#include "frontend/lexer.h"
#include "frontend/text.h"

namespace zk::frontend {

using driver::ReportAt;
using driver::ReportAtToken;

namespace {

// Tree order: names compared after mapping to upper case; a prefix is smaller.
int CompareNames(const std::string& a, const std::string& b) {
  return CompareCountedNoCase(a, b);
}

template <typename Row>
void BuildIndex(NameIndex& index, const Row* rows, int count) {
  index.lowered.clear();
  for (int i = 0; i < count; ++i) {
    std::string name = LowerCase(rows[i].name);
    if (name.size() > 31) name.resize(31);
    index.lowered.push_back(name);
  }
  int entry = 0;
  for (int letter = 0; letter < 26; ++letter) {
    while (entry < count && !index.lowered[entry].empty() &&
           static_cast<unsigned char>(index.lowered[entry][0]) < 'a' + letter)
      ++entry;
    index.letterStart[letter] = entry;
  }
  index.letterStart[26] = count;
}

// Binary search inside the run of names that begin with the name's letter.
template <typename Row>
const Row* FindInIndex(Context& c, const NameIndex& index, const Row* rows,
                       const std::string& name) {
  if (name.empty() || !IsLetter(static_cast<unsigned char>(name[0]))) return nullptr;
  int letter = ToLower(static_cast<unsigned char>(name[0])) - 'a';
  int lo = index.letterStart[letter];
  int hi = index.letterStart[letter + 1] - 1;
  std::string lowered = LowerCase(name);
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = CompareCounted(index.lowered[mid], lowered);
    if (cmp == 0) {
      if (rows[mid].internalOnly && !c.internalMode) return nullptr;
      return &rows[mid];
    }
    if (cmp > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

void ReleaseSymbol(Context& c, Symbol& s) {
  if (s.flags & SF_CONST) return;
  if (!c.unit.forwardMode) {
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
    for (Symbol* m = s.members->first; m; m = m->next) ReleaseSymbol(c, *m);
  }
}

}  // namespace

Symbol* InsertSymbol(Context& c, bool& found, int column, int line, int file, int flags,
                     SymbolTable& table, const std::string& name) {
  found = false;
  if (FindBuiltin(c, name)) ReportAt(c, msg::kReservedKeyword, {file, line, column}, {name});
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

Symbol* DeclareFromToken(Context& c, int flags) {
  const Token& t = c.lex.token;
  if (t.kind != TK_IDENT) ReportAtToken(c, msg::kReservedKeyword, {t.text});
  bool found = false;
  SymbolTable& table = (flags & kInsertGlobal) ? c.sym.global : c.sym.local;
  return InsertSymbol(c, found, t.column, t.line, t.file, flags & kInsertGlobal, table, t.text);
}

Symbol* DeclareRoutine(Context& c, int32_t type, int32_t kind, bool* found) {
  const Token& t = c.lex.token;
  if (t.kind != TK_IDENT) ReportAtToken(c, msg::kReservedKeyword, {t.text});
  bool existed = false;
  Symbol* s = InsertSymbol(c, existed, t.column, t.line, t.file, kInsertGlobal | kExpectExisting,
                           c.sym.global, t.text);
  if (existed) {
    if (s->kind != kind || s->type != type) ReportAtToken(c, msg::kRedeclaration, {t.text});
    if (!c.unit.forwardMode) {
      if (s->flags & (SF_DEFINED | SF_ASSIGNED))
        ReportAtToken(c, msg::kDuplicateIdentifier, {t.text});
      if (c.unit.declContext != CTX_KEYS && c.unit.declContext != CTX_MENU)
        codegen::ResolvePlaceholder(c.globalFixups, s->address, c.code.length);
      s->file = t.file;
      s->line = t.line;
      s->column = t.column;
    }
  } else {
    s->kind = kind;
    s->type = type;
    s->flags = c.unit.publicMode ? SF_PUBLIC : 0;
  }
  if (found) *found = existed;
  NextToken(c);
  return s;
}

Symbol* FindSymbol(Context& c, SymbolTable& table, const std::string& name) {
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

Symbol* FindVisible(Context& c, const std::string& name) {
  if (Symbol* s = FindSymbol(c, c.sym.local, name)) return s;
  return FindSymbol(c, c.sym.global, name);
}

Symbol* FindTokenSymbol(Context& c, bool memberAccess) {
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

void ReleaseScope(Context& c, bool global) {
  SymbolTable& table = global ? c.sym.global : c.sym.local;
  for (Symbol* s = table.first; s; s = s->next) ReleaseSymbol(c, *s);
  if (!global)
    table.Clear();
  else
    output::FinishPublicsBlock(c);
}

// ---- reserved words ----------------------------------------------------------

void InitReservedWords(Context& c) {
  c.sym.reserved = hash::HashCreate(hash::kNoCase);
  for (const ReservedWord& w : kReservedWords)
    hash::HashPut(w.kind, nullptr, hash::kInteger, 0, w.word, hash::kOwnedText, *c.sym.reserved);
}

void AddDefinedWord(Context& c) {
  hash::HashPut(TK_DEFINED, nullptr, hash::kInteger, 0, "defined", hash::kOwnedText,
                *c.sym.reserved);
}

void RemoveDefinedWord(Context& c) {
  hash::HashRemove(0, "defined", hash::kOwnedText, *c.sym.reserved);
}

int LookupReservedWord(Context& c, const std::string& text) {
  if (!c.sym.reserved) return 0;
  return hash::HashFindNumber(text.c_str(), *c.sym.reserved);
}

// ---- built-in names ------------------------------------------------------------

void InitBuiltinNames(Context& c) {
  BuildIndex(c.sym.builtinIndex, codegen::kBuiltins, codegen::kBuiltinCount);
  BuildIndex(c.sym.variableIndex, decls::kEditorVariables, decls::kEditorVariableCount);
  InitReservedWords(c);
}

const codegen::BuiltinEntry* FindBuiltin(Context& c, const std::string& name) {
  if (c.sym.builtinIndex.lowered.empty()) return nullptr;
  return FindInIndex(c, c.sym.builtinIndex, codegen::kBuiltins, name);
}

const decls::EditorVariable* FindEditorVariable(Context& c, const std::string& name) {
  if (c.sym.variableIndex.lowered.empty()) return nullptr;
  return FindInIndex(c, c.sym.variableIndex, decls::kEditorVariables, name);
}

}  // namespace zk::frontend
