/*
 * Compiles calls to built-in commands, user procedures and menus into code. CompileCallByName
 * tries a visible user symbol before the built-in table, so a user name hides a command of the
 * same name. CallBuiltin picks the row and compiles by its kind; signature-driven rows go through
 * PassArguments, which compiles each argument into A with CompileArgument and then pushes it with
 * Pass according to its passing code. Parsed signatures are cached in the state, and a string
 * result gets a temporary whose address is pushed before the arguments.
 */
#include "codegen/calls.h"

#include <map>

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/fixups.h"
#include "codegen/scoped.h"
#include "codegen/settings_access.h"
#include "codegen/state.h"

namespace zk::codegen {

using namespace format;
using namespace base;
using namespace frontend;
using frontend::ReportAtToken;

namespace {

// Repeat counts up to this one may be unrolled into copies of the command.
constexpr int32_t kMaxUnrolledRepeat = 255;

struct KindWord {
  const char* word;
  int32_t kind;
};
const KindWord kKinds[] = {
    {"int", ARG_INT},         {"chr", ARG_CHR},         {"str", ARG_STR},
    {"cstr", ARG_CSTR},       {"proc", ARG_PROC},       {"reg", ARG_REG},
    {"var", ARG_VAR},         {"varint", ARG_VARINT},   {"varstr", ARG_VARSTR},
    {"keydef", ARG_KEYDEF},   {"cmdmap", ARG_CMDMAP},   {"menu", ARG_MENU},
    {"menuint", ARG_MENUINT}, {"datadef", ARG_DATADEF}, {"helpdef", ARG_HELPDEF},
};
const KindWord kPassings[] = {
    {"A", PASS_A},           {"byte", PASS_BYTE},           {"word", PASS_WORD},
    {"long", PASS_LONG},     {"strval", PASS_STRVAL},       {"cstrval", PASS_CSTRVAL},
    {"push", PASS_INT},      {"anyvar", PASS_ANYVAR},       {"strptr", PASS_STRPTR},
    {"strref", PASS_STRREF}, {"strptrref", PASS_STRPTRREF}, {"strpair", PASS_STR_REF},
};

// Linear search; 0 for a word in neither table, as for the empty passing of an item without ':'.
int32_t Lookup(const KindWord* table, size_t n, const std::string& word) {
  for (size_t i = 0; i < n; ++i)
    if (word == table[i].word) return table[i].kind;
  return 0;
}

// Splits on single spaces into "kind:passing" items: "str:tmp255" gives {ARG_STR, PASS_TEMP |
// 255}, the capacity in the low bits, and "int:word?" gives {ARG_INT, PASS_WORD | PASS_EMPTY_OK},
// the '?' stripped before lookup.
ParamDescriptor ParseSignature(const char* text) {
  ParamDescriptor d;
  std::string all = text;
  size_t i = 0;
  while (i < all.size()) {
    size_t j = all.find(' ', i);
    if (j == std::string::npos) j = all.size();
    std::string item = all.substr(i, j - i);
    size_t colon = item.find(':');
    std::string kind = item.substr(0, colon);
    std::string pass = colon == std::string::npos ? "" : item.substr(colon + 1);
    int32_t code = 0;
    if (!pass.empty() && pass.back() == '?') {
      code |= PASS_EMPTY_OK;
      pass.pop_back();
    }
    if (pass.rfind("tmp", 0) == 0)
      code |= PASS_TEMP | std::atoi(pass.c_str() + 3);
    else
      code |= Lookup(kPassings, sizeof kPassings / sizeof kPassings[0], pass);
    d.params.push_back({Lookup(kKinds, sizeof kKinds / sizeof kKinds[0], kind), code});
    i = j + 1;
  }
  return d;
}

// What an argument named: the variable or object, for the passing step.
struct Argument {
  Symbol* symbol = nullptr;
  // Omitted, with LoadDefault's value in A; StringReference then pushes no capacity.
  bool leftOut = false;
  // Set only for the kinds whose code offset CheckOffset tests, and used as the text of its
  // report.
  std::string kindText;
};

// An indirect object is loaded from its slot; otherwise LDLITINT takes an absolute fixup at this
// code offset, and AddFixup's result is both the operand written and the symbol's new address. The
// token is consumed even when the name was wrong.
void NamedObject(ParseState& c, Argument& arg, int symbolKind, const char* what) {
  Symbol* s = ExpectSymbolOfKind(c, what, symbolKind);
  arg.symbol = s;
  if (s && s->kind == symbolKind) {
    if (s->type & TYM_INDIRECT) {
      LoadSlot(c, s->address, s->isGlobal != 0);
    } else {
      EmitOpcode(c, OP_LDLITINT);
      int32_t dest = AddFixup(c, c.globalFixups, s->address, c.code.length, FIX_ABSOLUTE);
      EmitWord(c, dest);
      s->address = dest;
    }
  }
  NextToken(c);
}

// A variable argument; `family` 0 accepts integers and strings.
void VariableArgument(ParseState& c, Argument& arg, int32_t family, const char* what) {
  Symbol* s = FindTokenSymbol(c, true);
  bool ok = s && s->kind == SK_DATA && !(s->flags & SF_CONST) &&
            (family ? (s->type & family) != 0 : (s->type & (TY_INT_FAMILY | TY_STR_FAMILY)) != 0);
  // On failure the token is not consumed and `arg.symbol` stays null.
  if (!ok) {
    ReportAtToken(c, msg::kExpected, {what});
    return;
  }
  arg.symbol = s;
  // The callee is given the variable to write into, a string as much as
  // an integer: after the call it holds a value.
  s->flags |= SF_SET;
  if (s->type & TYM_INDIRECT)
    LoadSlot(c, s->address, s->isGlobal != 0);
  else
    LoadAddress(c, *s);
  NextToken(c);
}

// A symbol of type TY_STRING has its declared size loaded as a literal; one whose type equals
// ARG_VARSTR takes it from its capacity slot. Anything else, a null symbol included, is reported.
void PushCapacity(ParseState& c, const Argument& arg) {
  const Symbol* s = arg.symbol;
  if (s && s->type == TY_STRING)
    LoadLiteral(c, s->size);
  else if (s && s->type == ARG_VARSTR)
    LoadCapacitySlot(c, *s);
  else
    frontend::ReportUnexpected(c);
}

// Pushes the address in A as a long, then, unless the argument was left out, the capacity with
// PUSHINT.
void StringReference(ParseState& c, const Argument& arg) {
  EmitOpcode(c, OP_PUSHLONG);
  if (!arg.leftOut) {
    PushCapacity(c, arg);
    EmitOpcode(c, OP_PUSHINT);
  }
}

// PUSHTMPSTR or PUSHCSTR: the string in A passed through a fresh temporary.
void TempPush(ParseState& c, int32_t capacity, int opcode) {
  LoadTempAddress(c, capacity, opcode);
  EmitByte(c, capacity);
}

void Pass(ParseState& c, int32_t code, const Argument& arg) {
  // The empty flag only mattered while parsing; with it cleared the switch sees plain codes, and a
  // PASS_TEMP code carries the capacity under PASS_TEMP_CAPACITY.
  code &= ~PASS_EMPTY_OK;
  if (code & PASS_TEMP) {
    TempPush(c, code & PASS_TEMP_CAPACITY, OP_PUSHTMPSTR);
    return;
  }
  switch (code) {
    case PASS_A: break;
    case PASS_BYTE: EmitOpcode(c, OP_PUSHBYTE); break;
    case PASS_WORD: EmitOpcode(c, OP_PUSHINT); break;
    case PASS_LONG: EmitOpcode(c, OP_PUSHLONG); break;
    case PASS_STRVAL: EmitOpcode(c, OP_PUSHSTR); break;
    case PASS_CSTRVAL: TempPush(c, kStringMax, OP_PUSHCSTR); break;
    case PASS_INT:
    case PASS_PUSH:
    case PASS_INT_REF:
    case PASS_STR: PushAccumulator(c); break;
    case PASS_ANYVAR:
      // The variable's address, its capacity (0 for an integer) and its type.
      if (arg.symbol && (arg.symbol->type & TY_STR_FAMILY)) {
        StringReference(c, arg);
        LoadLiteral(c, TY_STRING);
      } else {
        EmitOpcode(c, OP_PUSHLONG);
        EmitOpcode(c, OP_LDLIT0);
        EmitOpcode(c, OP_PUSHINT);
        LoadLiteral(c, TY_INTEGER);
      }
      EmitOpcode(c, OP_PUSHLONG);
      break;
    case PASS_STRPTR:
      EmitOpcode(c, OP_INC);
      EmitOpcode(c, OP_INC);
      EmitOpcode(c, OP_PUSHLONG);
      break;
    case PASS_STRREF: StringReference(c, arg); break;
    case PASS_STRPTRREF:
      EmitOpcode(c, OP_INC);
      EmitOpcode(c, OP_INC);
      StringReference(c, arg);
      break;
    case PASS_STR_REF:
      // Pushes the value in A, then loads and pushes its capacity.
      PushAccumulator(c);
      PushCapacity(c, arg);
      PushAccumulator(c);
      break;
    default: frontend::ReportUnexpected(c); break;
  }
}

// The value of a left-out argument: -1 for a procedure, 0 for an integer but kStringMax for a
// command named substr in any case, a zero for a variable, else "". The tests run in this order,
// so a kind in several families takes the first.
void LoadDefault(ParseState& c, const std::string& name, int32_t kind) {
  if (kind & TY_PROC_FAMILY)
    LoadLiteral(c, -1);
  else if (kind & TY_INT_FAMILY)
    LoadLiteral(c, EqualsNoCase(name, "substr") ? kStringMax : 0);
  else if (kind & ARG_VAR)
    EmitOpcode(c, OP_LDLIT0);
  else
    EmitStringLiteral(c, 0, "");
}

// `param` is the cached signature's own entry, so the ARG_MENUINT rewrite below holds for every
// later call sharing that signature.
void CompileArgument(ParseState& c, std::pair<int32_t, int32_t>& param, Argument& arg) {
  switch (param.first) {
    case ARG_INT: CompileNumeric(c); break;
    case ARG_CHR: CompileChar(c); break;
    case ARG_STR:
    case ARG_CSTR: CompileString(c); break;
    case ARG_PROC: NamedObject(c, arg, SK_PROC, "Proc"); break;
    case ARG_REG: {
      Symbol* s = FindTokenSymbol(c, false);
      // Not a register: reported, and the token is not consumed.
      if (!s || s->type != TY_REGISTER) {
        ReportAtToken(c, msg::kTypeExpected, {"Register"});
        break;
      }
      arg.symbol = s;
      LoadAddress(c, *s);
      NextToken(c);
      break;
    }
    case ARG_VAR: VariableArgument(c, arg, 0, "variable"); break;
    case ARG_VARINT: VariableArgument(c, arg, TY_INT_FAMILY, "Integer variable"); break;
    case ARG_VARSTR: VariableArgument(c, arg, TY_STR_FAMILY, "String variable"); break;
    case ARG_KEYDEF:
    case ARG_KEYDEF_PARAM:
      arg.kindText = "keydef ptr";
      NamedObject(c, arg, SK_KEYDEF, "KeyDef");
      break;
    case ARG_CMDMAP:
    case ARG_CMDMAP_PARAM:
      arg.kindText = "cmdmap ptr";
      NamedObject(c, arg, SK_CMDMAP, "CmdMap");
      break;
    case ARG_MENU: NamedObject(c, arg, SK_MENU, "Menu"); break;
    case ARG_MENUINT: {
      Symbol* s = FindVisible(c, c.lex.token.text);
      if (s && s->kind == SK_DATA && (s->type & TY_INT_FAMILY) && !(s->flags & SF_CONST)) {
        arg.symbol = s;
        LoadSlot(c, s->address, s->isGlobal != 0);
        // Once an integer has gone through this signature, it passes longs.
        param.second = (param.second & PASS_EMPTY_OK) | PASS_LONG;
        NextToken(c);
      } else {
        arg.kindText = "menu integer ptr";
        NamedObject(c, arg, SK_MENU, "Menu");
      }
      break;
    }
    case ARG_DATADEF:
    case ARG_DATADEF_PARAM: NamedObject(c, arg, SK_DATADEF, "Data"); break;
    case ARG_HELPDEF:
    case ARG_HELPDEF_PARAM:
      arg.kindText = "helpdef ptr";
      NamedObject(c, arg, SK_HELPDEF, "Help");
      break;
    default: frontend::ReportUnexpected(c); break;
  }
}

// Code offsets beyond a signed word cannot travel in LDLITINT.
void CheckOffset(ParseState& c, const Argument& arg, int32_t passing) {
  // Only objects with kindText are checked. An address of 40000, outside -32768..32767, is
  // reported with the token's position; a PASS_WORD passing adds a second report.
  if (arg.kindText.empty() || !arg.symbol) return;
  int32_t value = arg.symbol->address;
  if (FitsS16(value)) return;
  const frontend::Token& t = c.lex.token;
  ReportAtToken(c, msg::kLdlitintOffset,
                {c.log.SourceListName(t.file), t.line, t.column, arg.kindText, value});
  if ((passing & ~PASS_EMPTY_OK) == PASS_WORD) ReportAtToken(c, msg::kFollowedByPushint);
}

// `Command(count)`: the command run `count` times by a loop that counts
// the pushed count down (LOOPBACK), skipped when the count is 0 (JFS over
// it); a small constant count is unrolled into copies of the command when
// they are shorter than the loop.
void RepeatCountForm(ParseState& c, const BuiltinEntry& e) {
  // `Command()` runs the command once with no count.
  if (c.lex.token.kind == TK_RPAREN) {
    EmitExtOpcode(c, e.id);
    return;
  }
  // A command without BK_REPEAT takes no count: nothing is compiled, and the token is left for the
  // caller's check for ')'.
  if (!(e.kind & BK_REPEAT)) return;
  int32_t start = c.code.length;
  Operand count;
  ParseNumeric(c, count);
  if (!c.calls.empty()) c.calls.back().given = 1;
  // A count below 0 repeats nothing, as 0 does: the loop would count down
  // through every other 32-bit value first.
  if (count.constant && count.value < 0) {
    SetCodeLength(c, start);
    return;
  }
  // The skip jumps over a few bytes only: it is short from the start.
  int32_t skip = count.constant ? 0 : EmitJumpAsWritten(c, kNewPlaceholder, OP_JFS);
  PushAccumulator(c);
  int32_t command = c.code.length;
  EmitExtOpcode(c, e.id);
  int32_t size = c.code.length - command;
  EmitOpcode(c, OP_LOOPBACK);
  // The offset spans the command and one byte more: a 2-byte command gives -3.
  EmitByte(c, -(size + 1));
  // Copies win when shorter than everything emitted since `start`, the count's load included: with
  // a 2-byte command and 9 bytes of loop, 4 copies (8 bytes) replace it and 5 (10) do not.
  if (count.constant && count.value <= kMaxUnrolledRepeat &&
      count.value * size < c.code.length - start) {
    SetCodeLength(c, start);
    for (int32_t i = 0; i < count.value; ++i) EmitExtOpcode(c, e.id);
  } else if (!count.constant) {
    PatchToHere(c, skip);
  }
}

}  // namespace

const BuiltinEntry* FindBuiltin(const frontend::FrontState& c, std::string_view name) {
  return FindBuiltin(c.internalMode, name);
}

bool ParseState::IsBuiltinCommand(const frontend::NameKey& key) const {
  return FindBuiltinKey(internalMode, key) != nullptr;
}

// Parses each signature text once into c.signatures and returns the cached descriptor; nullptr for
// a row without one, which PassArguments treats as no arguments.
ParamDescriptor* BuiltinSignature(ParseState& c, const BuiltinEntry& entry) {
  if (!entry.signature) return nullptr;
  auto it = c.signatures.find(entry.signature);
  if (it == c.signatures.end())
    it = c.signatures.emplace(entry.signature, ParseSignature(entry.signature)).first;
  return &it->second;
}

void PassArguments(ParseState& c, const std::string& name, int optionalCount,
                   ParamDescriptor* signature, bool bare) {
  if (!signature) return;
  ScopedValue arguments(c.inArgumentList, true);
  int32_t count = signature->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::pair<int32_t, int32_t>& param = signature->params[static_cast<size_t>(i)];
    int32_t remaining = count - i;
    Argument arg;
    // Only the last `optionalCount` parameters may be left out, and only at ')' or without a list:
    // with three parameters and one optional, only i = 2 has remaining 1. Once one is left out the
    // rest follow, the token still being ')'.
    if (remaining <= optionalCount && (bare || c.lex.token.kind == TK_RPAREN)) {
      arg.leftOut = true;
      LoadDefault(c, name, param.first);
    } else if (bare) {
      // A name without an argument list: the arguments it needs must be
      // written in one.
      ReportExpected(c, "'('");
    } else {
      if (i > 0) ExpectToken(c, TK_COMMA);
      int k = c.lex.token.kind;
      // With PASS_EMPTY_OK an empty place, as in `f(, 3)` or a blank last argument, loads -1
      // instead of being compiled.
      if ((param.second & PASS_EMPTY_OK) && (k == TK_COMMA || (k == TK_RPAREN && remaining == 1)))
        LoadLiteral(c, -1);
      else
        CompileArgument(c, param, arg);
    }
    // Every parameter, even one reported as missing, still goes through the check and its pushes.
    CheckOffset(c, arg, param.second);
    Pass(c, param.second, arg);
    if (!arg.leftOut && !c.calls.empty()) c.calls.back().given = i + 1;
  }
}

// Builds one string from items separated by ',' or ';'. After the first round the first item's
// text is stored into a kStringMax temporary; each later item is compiled with the text so far
// pushed, then appended. ';' is also an item, a single blank, so `a;b` yields "a b"; a one-item
// list returns after that item with no temporary.
void CompileFormatList(ParseState& c) {
  bool first = true;
  for (;;) {
    if (!first) PushAccumulator(c);
    if (c.lex.token.kind == TK_SEMICOLON) {
      EmitStringLiteral(c, 1, " ");
      NextToken(c);
    } else {
      Operand item;
      ParseStringOrNumeric(c, item);
      // A string takes an optional width and fill after colons, applied by FMTSTR; without a colon
      // it is used as it is.
      if (item.type & TY_STR_FAMILY) {
        if (c.lex.token.kind == TK_COLON) {
          NextToken(c);
          EmitOpcode(c, OP_PUSHSTR);
          CompileNumeric(c);
          if (c.lex.token.kind == TK_COLON) {
            NextToken(c);
            PushAccumulator(c);
            CompileChar(c);
            EmitExtOpcode(c, OP_FMTFIELD3);
            EmitOpcode(c, OP_POP);
          }
          EmitExtOpcode(c, OP_FMTSTR);
        }
      } else {
        // A number is pushed, then up to three colon fields follow: width, fill and one more
        // numeric; with none, a width of 0 goes to FMTINT.
        EmitOpcode(c, OP_PUSHLONG);
        if (c.lex.token.kind == TK_COLON) {
          NextToken(c);
          CompileNumeric(c);
          if (c.lex.token.kind == TK_COLON) {
            NextToken(c);
            PushAccumulator(c);
            CompileChar(c);
            if (c.lex.token.kind == TK_COLON) {
              NextToken(c);
              PushAccumulator(c);
              CompileNumeric(c);
              EmitExtOpcode(c, OP_FMTFIELD4);
              EmitOpcode(c, OP_POP);
            }
            EmitExtOpcode(c, OP_FMTFIELD3);
            EmitOpcode(c, OP_POP);
          }
        } else {
          EmitOpcode(c, OP_LDLIT0);
        }
        EmitExtOpcode(c, OP_FMTINT);
      }
      if (c.lex.token.kind == TK_COMMA) {
        NextToken(c);
      } else if (c.lex.token.kind != TK_SEMICOLON) {
        if (!first) AppendString(c, TY_STRING);
        return;
      }
    }
    if (first) {
      PushAccumulator(c);
      LoadTempAddress(c, kStringMax);
      EmitOpcode(c, OP_SWAP);
      StoreString(c, kStringMax, TY_STRING);
      first = false;
    } else {
      AppendString(c, TY_STRING);
    }
  }
}

// Compiles a built-in call from its name and returns the result type. Under `bareAllowed` the name
// may stand without a list, but only BK_PLAIN and BK_HAS_PLUS rows allow it; the others report a
// missing '(' and compile on.
int32_t CallBuiltin(ParseState& c, const BuiltinEntry& entry, bool bareAllowed) {
  // The call's arguments and result are no temporary of A's to append to.
  ScopedValue inA(c.body.frame.temps.tempInA, false);
  if (entry.advice) ReportAtToken(c, msg::kNotSupportedWin32, {entry.name, entry.advice});
  CallContext call(c, {&entry, nullptr, 0, TokenPosition(c)});
  NextToken(c);
  bool bare = bareAllowed && c.lex.token.kind != TK_LPAREN;
  if (!bare) ExpectToken(c, TK_LPAREN);
  const BuiltinEntry* e = &entry;
  // A HAS_PLUS row compiles from the row after it once an argument is written; `f()` and a bare
  // `f` keep the row itself.
  if ((entry.kind & BK_KIND_MASK) == BK_HAS_PLUS && !bare && c.lex.token.kind != TK_RPAREN)
    e = &entry + 1;
  int32_t type = e->resultType;
  int kind = e->kind & BK_KIND_MASK;
  // Without an argument list only the commands that need no argument.
  if (bare && kind != BK_PLAIN && kind != BK_HAS_PLUS) ReportExpected(c, "'('");
  switch (kind) {
    case BK_PLAIN:
    case BK_HAS_PLUS:
      if (type == TY_STRING) {
        LoadTempAddress(c, e->resultCapacity);
        PushAccumulator(c);
      }
      if (e->signature) {
        PassArguments(c, e->name, e->optionalCount, BuiltinSignature(c, *e), bare);
        EmitExtOpcode(c, e->id);
      } else if (bare) {
        EmitExtOpcode(c, e->id);
      } else {
        RepeatCountForm(c, *e);
      }
      // Only rows from BI_STRING_BY_POINTER up store their result into the temporary afterwards.
      if (type == TY_STRING && e->id >= BI_STRING_BY_POINTER) StoreString(c, e->resultCapacity, TY_STRING);
      break;
    case BK_QUERY:
    case BK_TOGGLE:
    case BK_SET:
      type = CompileSettingAccess(c, kind);
      break;
    case BK_QUERYINT:
    case BK_QUERYSTR:
    case BK_SETINT:
    case BK_SETSTR:
    case BK_TOGGLEINT: {
      CompileNumeric(c);
      EmitOpcode(c, OP_PUSHLONG);
      if (kind == BK_SETINT) {
        ExpectToken(c, TK_COMMA);
        CompileNumeric(c);
      } else if (kind == BK_SETSTR) {
        ExpectToken(c, TK_COMMA);
        CompileString(c);
      }
      // Indexed by kind - BK_QUERYINT, so these five kinds must stay consecutive in this order.
      static const int kIds[] = {OP_CFGQINT, OP_CFGQSTR, OP_CFGSETINT, OP_CFGSETSTR, OP_CFGTOGINT};
      EmitExtOpcode(c, kIds[kind - BK_QUERYINT]);
      type = (kind == BK_QUERYSTR || kind == BK_SETSTR) ? TY_STRING : TY_INTEGER;
      break;
    }
    case BK_FORMAT: {
      bool writeLine = e->id == BI_WRITELINE;
      if (writeLine && c.lex.token.kind == TK_RPAREN) {
        EmitExtOpcode(c, e->id);
        break;
      }
      CompileFormatList(c);
      // WriteLine with a list writes it (Write), then ends the line.
      if (writeLine) EmitExtOpcode(c, BI_WRITE);
      // A row with id 0 emits nothing after the list.
      if (e->id != 0) EmitExtOpcode(c, e->id);
      break;
    }
    default: frontend::ReportUnexpected(c); break;
  }
  if (!bare) ExpectToken(c, TK_RPAREN);
  return type;
}

// Builds the shown form, such as "integer Sum(integer, var string)"; only integer and string
// results get a prefix.
std::string ProcedureSignature(const Symbol& s) {
  std::string text = s.name + "(";
  int32_t count = s.params ? s.params->Count() : 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t type = s.params->params[static_cast<size_t>(i)].first;
    if (i > 0) text += ", ";
    if (type & TYM_VAR) text += "var ";
    text += (type & TY_STR_FAMILY) ? "string" : "integer";
  }
  text += ")";
  if (s.type == TY_INTEGER) text = "integer " + text;
  if (s.type == TY_STRING) text = "string " + text;
  return text;
}

void EmitMenuCall(ParseState& c, Symbol& s, int opcode) {
  EmitOpcode(c, opcode);
  EmitCodeAddress(c, s);
}

// An undefined procedure or menu gets an absolute fixup here, AddFixup's result becoming its
// address as in NamedObject; a defined one has its address written directly.
void EmitCodeAddress(ParseState& c, Symbol& s) {
  if (!(s.flags & SF_DEFINED))
    s.address = AddFixup(c, c.globalFixups, s.address, c.code.length, FIX_ABSOLUTE);
  EmitWordChecked(c, s.address);
}

// A string result gets a kStringMax temporary, pushed before the arguments and stored into
// afterwards. Procedures pass no optional count, so every parameter must be written.
int32_t CallUserProc(ParseState& c, Symbol& s, bool bareAllowed) {
  CallContext call(c, {nullptr, &s, 0, TokenPosition(c)});
  NextToken(c);
  bool bare = bareAllowed && c.lex.token.kind != TK_LPAREN;
  if (!bare) ExpectToken(c, TK_LPAREN);
  if (s.type == TY_STRING) {
    LoadTempAddress(c, kStringMax);
    PushAccumulator(c);
  }
  if (s.kind == SK_PROC && (s.flags & SF_EXTERNAL)) {
    EmitOpcode(c, OP_EXTARGS);
    PassArguments(c, "", 0, s.params.get(), bare);
    EmitOpcode(c, OP_CALLEXT);
    // An external procedure's address is written as it stands, with no fixup.
    EmitWordChecked(c, s.address);
  } else if (s.kind == SK_PROC) {
    PassArguments(c, "", 0, s.params.get(), bare);
    EmitOpcode(c, OP_CALL);
    EmitCodeAddress(c, s);
  } else if (s.kind == SK_MENU) {
    if (bare || c.lex.token.kind == TK_RPAREN) {
      EmitMenuCall(c, s, OP_MENU);
    } else {
      CompileString(c);
      EmitMenuCall(c, s, OP_MENUARG);
    }
  } else {
    // Any other visible symbol is reported here, while the parentheses are still checked.
    ReportAtToken(c, msg::kProcOrMenuNotFound, {s.name});
  }
  if (!bare) ExpectToken(c, TK_RPAREN);
  if (s.type == TY_STRING) StoreString(c, kStringMax, TY_STRING);
  return s.type;
}

int32_t CompileCallByName(ParseState& c) {
  std::string name(c.lex.token.text);
  // A visible user symbol wins over a built-in; called procedures and menus are marked used.
  if (Symbol* s = FindVisible(c, name)) {
    if (s->kind == SK_PROC || s->kind == SK_MENU) s->flags |= SF_USED;
    return CallUserProc(c, *s, true);
  }
  // Built-ins are looked up only for identifier tokens.
  const BuiltinEntry* e = c.lex.token.kind == TK_IDENT ? FindBuiltin(c, name) : nullptr;
  if (!e) {
    ReportAtToken(c, msg::kUndefinedSymbol, {name});
    return TY_NONE;
  }
  return CallBuiltin(c, *e, true);
}

}  // namespace zk::codegen
