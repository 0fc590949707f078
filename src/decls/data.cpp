/*
 * Lays out declared data: integers, strings, constants and registers become either global data,
 * emitted as bytes into c.code at its current length, or slots in the current procedure's frame
 * with negative addresses, chosen by c.unit.declContext. Global initial values are evaluated at
 * compile time and written into those bytes. Local initialisers compile to run-time code through
 * CompileAssignment or OP_INITLSTR. DeclareIntegers and DeclareStrings report the global bytes
 * they added to AddVariableSize as the growth of c.code.length. CompileDefine reuses
 * DeclareConstants for one name, and while it runs, AddNotes explains a missing value on later
 * lines.
 */
#include "decls/data.h"

#include <algorithm>
#include <memory>

#include "codegen/charsets.h"
#include "codegen/debug_records.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/map_records.h"
#include "codegen/scoped.h"
#include "codegen/statements.h"
#include "decls/state.h"
#include "decls/unit.h"

namespace zk::decls {

using namespace codegen;
using namespace format;
using namespace frontend;
using base::ReportAt;
using frontend::ReportAtToken;

namespace {

// A register: ten integer members (flags, then the machine registers).
constexpr int kRegisterMembers = 10;
// Ten members of kIntSize bytes each; DeclareRegister's member loop allocates exactly this many
// bytes.
constexpr int32_t kRegisterSize = kRegisterMembers * kIntSize;

// Enters a declared data name in the table its context calls for.
Symbol* EnterDataName(DeclState& c, bool globalScope) {
  Symbol* s = DeclareFromToken(c, globalScope ? kInsertGlobal : 0);
  s->kind = SK_DATA;
  return s;
}

// Only the top level makes data global; DeclareConstants also treats CTX_KEYS as global.
bool GlobalContext(const DeclState& c) { return c.unit.declContext == CTX_TOP; }

void EmitZeros(DeclState& c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) EmitByte(c, 0);
}

// Reserves local frame space; returns the new local size.
int32_t AllocLocal(DeclState& c, int32_t n) {
  FrameState& f = c.body.frame;
  // The error is reported but the bytes are still counted. The caller negates the result, so with
  // localBytes 0 and n 4 the new slot sits at -4.
  f.localBytes += n;
  if (f.localBytes > kMaxFrameData) ReportAtToken(c, msg::kLocalDataTooLarge);
  return f.localBytes;
}

// Stores a 32-bit value into global data, growing the data up to it.
void StoreGlobalInt(DeclState& c, int32_t at, int32_t value) {
  while (c.code.length < at + kIntSize && c.code.length < c.code.capacity) EmitByte(c, 0);
  // Growth stops at capacity; if the element still does not fit, the overflow is reported and the
  // value is not patched.
  if (at + kIntSize > c.code.length) {
    ReportAtToken(c, msg::kMacroTooLong);
    return;
  }
  c.code.PatchDword(at, value);
}

void GlobalArrayInitialiser(DeclState& c, Symbol& s) {
  ExpectToken(c, TK_LBRACKET);
  // A count of -1 marks `name[]`, whose length comes from how many elements the list holds.
  bool open = s.count == -1;
  int32_t k = 0;
  bool warned = false;
  // Writes element k, or reports once when a sized array has more elements than its count; later
  // extras are dropped silently.
  auto store = [&](int32_t value) {
    if (open || k < s.count) {
      StoreGlobalInt(c, s.address + kIntSize * k, value);
    } else if (!warned) {
      ReportAtToken(c, msg::kTooManyElements);
      warned = true;
    }
  };
  while (c.lex.token.kind != TK_RBRACKET && c.lex.token.kind != TK_EOF) {
    // A comma moves to the next element and zeroes it first, so an empty position stays 0. For
    // `[1,,3]`, k goes 0 then 1 then 2, giving 1, 0, 3 and a count of 3.
    if (c.lex.token.kind == TK_COMMA) {
      NextToken(c);
      ++k;
      store(0);
      continue;
    }
    store(ParseConstant(c));
    // Any other token ends the list, and ExpectToken below reports it.
    if (c.lex.token.kind != TK_COMMA && c.lex.token.kind != TK_RBRACKET) break;
  }
  if (open) {
    // An empty `[]` still gets a count of 1; the padding makes sure every counted element has
    // bytes behind it.
    s.count = k + 1;
    while (c.code.length < s.address + kIntSize * s.count && c.code.length < c.code.capacity)
      EmitByte(c, 0);
  }
  ExpectToken(c, TK_RBRACKET);
}

// In internal mode, `name[n]` (or `name[]` at the top level, sized by its
// initialiser) declares an integer array; returns the bytes it takes.
int32_t IntegerArrayBound(DeclState& c, Symbol& s, bool global) {
  s.count = 0;
  ExpectIdentifier(c, "variable or constant");
  // Without a bracket the name is a plain integer of one element, with count 0.
  if (c.lex.token.kind != TK_LBRACKET) return kIntSize;
  int32_t storage = kIntSize;
  s.type = TYM_VAR | TYM_INDIRECT | TYM_ARRAY | TY_INTEGER;
  ExpectToken(c, TK_LBRACKET);
  // Only a global may leave the bound empty; a local `[]` falls through to ParseConstant.
  if (global && c.lex.token.kind == TK_RBRACKET) {
    s.count = -1;
  } else {
    s.count = ParseConstant(c);
    if (s.count < 1) frontend::ReportUnexpected(c);
    // A bad bound is reported, but one element is still reserved so the symbol's address stays
    // valid.
    storage = kIntSize * (s.count > 0 ? s.count : 1);
  }
  ExpectToken(c, TK_RBRACKET);
  return storage;
}

// `= value` after an integer (always for an open array): code for a local,
// the constant stored into the data for a global.
void IntegerInitialiser(DeclState& c, Symbol& s, bool global) {
  if (!global) {
    // The current token is `=`, which CompileAssignment consumes. SF_USED is cleared afterwards so
    // that the initialisation alone does not count as a use.
    CompileAssignment(c, false, s);
    s.flags &= ~SF_USED;
    return;
  }
  // A global's bytes were already emitted as zeros; the constants are patched into them.
  ExpectToken(c, TK_EQUALS);
  if (s.type & TYM_ARRAY)
    GlobalArrayInitialiser(c, s);
  else
    StoreGlobalInt(c, s.address, ParseConstant(c));
  s.flags |= SF_SET;
}

void DeclareInteger(DeclState& c, bool global) {
  // In a procedure, a declaration with an initialiser is a statement that emits code.
  if (c.unit.declContext == CTX_PROC) StatementStart(c);
  Symbol* s = EnterDataName(c, global);
  s->type = TY_INTEGER;
  // Outside internal mode no bound is parsed, and the identifier is consumed below instead.
  int32_t storage = c.internalMode ? IntegerArrayBound(c, *s, global) : kIntSize;
  if (global) {
    s->address = c.code.length;
    if (c.code.length + storage > c.code.capacity)
      ReportAtToken(c, msg::kMacroTooLong);
    else
      EmitZeros(c, storage);
  } else {
    s->address = -AllocLocal(c, storage);
  }
  s->size = kIntSize;
  if (!c.internalMode) ExpectIdentifier(c, "variable or constant");
  CountVariableDeclaration(c, *s);
  // An open array always goes to the initialiser, whose ExpectToken reports a missing `=`.
  if (c.lex.token.kind == TK_EQUALS || s->count == -1)
    IntegerInitialiser(c, *s, global);
  else if (global)
    s->flags |= SF_SET;
  if (c.unit.externalMode) s->flags |= SF_USED;
}

// `string name[n] [= value]` in a procedure: its frame slot, and code that
// assigns or clears it.
void DeclareLocalString(DeclState& c, Symbol& s) {
  // A local string needs an explicit length; the error is reported and parsing goes on.
  if (c.lex.token.kind == TK_RBRACKET) ReportAtToken(c, msg::kLocalStringLength);
  s.size = ReadStringLength(c);
  // The extra 2 bytes hold the length word ahead of the text, as in the global layout.
  s.address = -AllocLocal(c, s.size + 2);
  ExpectToken(c, TK_RBRACKET);
  if (c.lex.token.kind == TK_EQUALS) {
    CompileAssignment(c, false, s);
    s.flags &= ~SF_USED;
  } else {
    // Without an initialiser the slot is set up at run time by OP_INITLSTR on its frame address.
    EmitOpcode(c, OP_INITLSTR);
    EmitWordChecked(c, s.address);
  }
}

// The constant text after `=` of a global string, cut to what it holds; a
// string without a length takes the text's.
std::string GlobalStringValue(DeclState& c, Symbol& s, bool sized) {
  NextToken(c);
  Position at = TokenPosition(c);
  Operand value;
  ParseConstString(c, value);
  std::string text = value.text;
  if (!sized) s.size = static_cast<int32_t>(text.size());
  // With a size of 5 and the text "abcdefg", the result is "abcde" plus a truncation message. The
  // cut also applies at kTokenMax.
  if (static_cast<int32_t>(text.size()) > s.size || text.size() > kTokenMax) {
    ReportAt(c, msg::kStringTruncated, at);
    text.resize(static_cast<size_t>(std::min<int32_t>(s.size, kTokenMax)));
  }
  ReleaseOperand(value);
  return text;
}

// `string name[[n]] [= value]` at the top level: the length word and the
// text in the data, padded to the capacity.
void DeclareGlobalString(DeclState& c, Symbol& s) {
  // The address is taken before the length and the value are parsed, so SetCodeLength below can
  // drop any code they emitted.
  s.address = c.code.length;
  bool sized = c.lex.token.kind != TK_RBRACKET;
  if (sized) s.size = ReadStringLength(c);
  ExpectToken(c, TK_RBRACKET);
  // This replaces any earlier flags rather than adding to them.
  s.flags = SF_SET | (c.unit.externalMode ? SF_USED : 0);
  std::string text;
  if (c.lex.token.kind == TK_EQUALS)
    text = GlobalStringValue(c, s, sized);
  else if (!sized)
    ReportAtToken(c, msg::kConstantExpected);
  // Whatever code the length and the value left while they were computed
  // goes: the data takes its place.
  SetCodeLength(c, s.address);
  // The block needs the 2-byte length word plus the full capacity.
  if (s.address + 2 + s.size > c.code.capacity) {
    ReportAtToken(c, msg::kMacroTooLong);
    return;
  }
  // With capacity 8 and the text "abc", this writes the word 3, the three bytes and five zeros: 10
  // bytes in all.
  EmitWord(c, static_cast<int32_t>(text.size()));
  EmitBytes(c, static_cast<int32_t>(text.size()), text.data());
  EmitZeros(c, s.size - static_cast<int32_t>(text.size()));
}

// `#define NAME` alone on its line takes the next line's first word for
// its value.
void DefineNote(DeclState& c, MessageRecord& m) {
  // The note goes only on messages from the define's own file on a later line, and only while
  // c.defining is set.
  if (c.defining.line <= 0 || m.file != c.defining.file || m.line <= c.defining.line) return;
  m.notes.push_back(frontend::NoteAt(
      c, c.defining,
      "'#define " + c.definingName + "' has no value on its line: a define needs one, as in '#define " +
          c.definingName + " 1'"));
}

}  // namespace

void CompileLocalDeclarations(DeclState& c) {
  for (;;) {
    // The loop ends at the first token that begins no declaration, and that token is left current
    // for the caller.
    switch (c.lex.token.kind) {
      case TK_INTEGER: DeclareIntegers(c, false); break;
      case TK_KW_STRING: DeclareStrings(c, false); break;
      case TK_CONSTANT: DeclareConstants(c, false); break;
      case TK_REGISTER: DeclareRegister(c); break;
      case TK_HASH: CompileDirective(c); break;
      default: return;
    }
  }
}

Symbol* DeclareIntegers(DeclState& c, bool procAllowed) {
  NextToken(c);
  // `integer proc` and `string proc` declare a procedure with that return type instead of data.
  if (procAllowed && c.lex.token.kind == TK_PROC) return CompileProcedure(c, TY_INTEGER);
  bool global = GlobalContext(c);
  int32_t mapStart = c.code.length;
  for (;;) {
    DeclareInteger(c, global);
    if (c.lex.token.kind != TK_COMMA) break;
    NextToken(c);
  }
  // Only global declarations add bytes to c.code, and the difference in length is their data size.
  if (global) AddVariableSize(c, c.code.length - mapStart);
  return nullptr;
}

Symbol* DeclareStrings(DeclState& c, bool procAllowed) {
  NextToken(c);
  if (procAllowed && c.lex.token.kind == TK_PROC) return CompileProcedure(c, TY_STRING);
  int ctx = c.unit.declContext;
  int32_t mapStart = c.code.length;
  for (;;) {
    StatementStart(c);
    Symbol* s = EnterDataName(c, ctx == CTX_TOP);
    s->type = TY_STRING;
    CountVariableDeclaration(c, *s);
    ExpectIdentifier(c, "variable");
    ExpectToken(c, TK_LBRACKET);
    // In any context other than a procedure or the top level, the name is entered but no storage
    // is laid out.
    if (ctx == CTX_PROC)
      DeclareLocalString(c, *s);
    else if (ctx == CTX_TOP)
      DeclareGlobalString(c, *s);
    if (c.lex.token.kind != TK_COMMA) break;
    NextToken(c);
  }
  if (ctx == CTX_TOP) AddVariableSize(c, c.code.length - mapStart);
  return nullptr;
}

void DeclareConstants(DeclState& c, bool noEquals) {
  if (!noEquals) NextToken(c);
  bool global = c.unit.declContext == CTX_TOP || c.unit.declContext == CTX_KEYS;
  int32_t previous = 0;
  for (;;) {
    Symbol* s = DeclareFromToken(c, global ? kInsertGlobal : 0);
    NextToken(c);
    // An omitted value continues from the previous one: `constant a, b = 5, c` gives a = 1, b = 5
    // and c = 6.
    int32_t value = previous + 1;
    bool given = noEquals;
    if (!noEquals && c.lex.token.kind == TK_EQUALS) {
      NextToken(c);
      given = true;
    }
    if (given) {
      // A one-character string literal gives the code of that character.
      if (c.lex.token.kind == TK_STRING && c.lex.token.length == 1) {
        value = c.lex.token.First();
        NextToken(c);
      } else {
        value = ParseConstant(c);
      }
    }
    s->kind = SK_DATA;
    s->type = TY_INTEGER;
    s->value = value;
    s->flags = SF_CONSTANT;
    previous = value;
    // A define declares exactly one name.
    if (noEquals || c.lex.token.kind != TK_COMMA) break;
    NextToken(c);
  }
}

void DeclareRegister(DeclState& c) {
  static const char* const kMembers[kRegisterMembers] = {"flags", "ax", "bx", "cx", "dx",
                                                         "si",    "di", "bp", "es", "ds"};
  NextToken(c);
  bool global = GlobalContext(c);
  Symbol* reg = EnterDataName(c, global);
  reg->type = TY_REGISTER;
  reg->flags = 0;
  reg->size = kRegisterSize;
  reg->members = std::make_unique<SymbolTable>();
  // A local register takes the ten slots below the current frame data. The loop's AllocLocal calls
  // grow localBytes by kRegisterSize, so member i lands at reg->address + i * kIntSize inside that
  // range.
  reg->address = global ? c.code.length : -(c.body.frame.localBytes + kRegisterSize);
  CountVariableDeclaration(c, *reg);
  // The register name's position is used when its members are inserted.
  Position at = TokenPosition(c);
  NextToken(c);
  for (int i = 0; i < kRegisterMembers; ++i) {
    bool found = false;
    // Members go into the register's own table, so the same member names can exist under every
    // register.
    Symbol* m = InsertSymbol(c, found, at, global ? kInsertGlobal : 0,
                             *reg->members, kMembers[i]);
    m->owner = reg;
    m->kind = SK_DATA;
    m->type = TY_INTEGER;
    m->flags = SF_MEMBER;
    m->size = kIntSize;
    m->debugSource = reg->debugSource;
    m->debugScope = reg->debugScope;
    if (global) {
      m->address = c.code.length;
      EmitZeros(c, kIntSize);
    } else {
      AllocLocal(c, kIntSize);
      m->address = reg->address + kIntSize * i;
    }
  }
}

void CompileDefine(DeclState& c) {
  NextToken(c);
  // c.defining is restored when this function returns, so DefineNote acts only while this define's
  // value is parsed.
  ScopedValue defining(c.defining, TokenPosition(c));
  c.definingName = c.lex.token.text;
  // With noEquals set, the value follows the name directly with no `=`.
  DeclareConstants(c, true);
}

void DeclState::CompileDefine() { decls::CompileDefine(*this); }

void DeclState::AddNotes(MessageRecord& m) {
  // The define note is added before the notes the base state adds.
  DefineNote(*this, m);
  ParseState::AddNotes(m);
}

}  // namespace zk::decls
