#include "codegen/expr.h"

#include <optional>


#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/calls.h"
#include "codegen/charsets.h"
#include "codegen/emit.h"
#include "codegen/fixups.h"
#include "codegen/scoped.h"
#include "codegen/settings_access.h"
#include "codegen/state.h"
#include "codegen/statements.h"
#include "format/keys.h"
#include "frontend/constants.h"
#include "frontend/key_literal.h"

namespace zk::codegen {

using namespace format;
using namespace base;
using namespace frontend;
using base::ReportAt;
using frontend::ReportAtToken;

namespace {

// ---- the operator table ---------------------------------------------------------

enum OperatorFlag { F_UNARY = 1, F_BINARY = 2, F_LOGICAL = 4 };

struct OperatorInfo {
  int precedence;  // smaller binds tighter
  int flags;
  int opcode;      // for integer operands
};

// Indexed by token kind; only the kinds up to TK_COMMA are operators.
constexpr int kOperatorKinds = TK_COMMA + 1;
const OperatorInfo kOperators[kOperatorKinds] = {
    /* 0 bad character */ {0, 0, 0},
    /* 1 identifier    */ {0, 0, 0},
    /* 2 [             */ {1, 0, 0},
    /* 3 (             */ {1, 0, 0},
    /* 4 ~             */ {2, F_UNARY, OP_BITNOT},
    /* 5 not           */ {2, F_UNARY | F_LOGICAL, OP_NOT},
    /* 6 mod           */ {3, F_BINARY, OP_MOD},
    /* 7 /             */ {3, F_BINARY, OP_DIV},
    /* 8 *             */ {3, F_BINARY, OP_MUL},
    /* 9 -             */ {5, F_UNARY | F_BINARY, OP_SUB},
    /* 10 +            */ {5, F_UNARY | F_BINARY, OP_ADD},
    /* 11 shr          */ {6, F_BINARY, OP_SHR},
    /* 12 shl          */ {6, F_BINARY, OP_SHL},
    /* 13 >            */ {7, F_BINARY | F_LOGICAL, OP_GT},
    /* 14 >=           */ {7, F_BINARY | F_LOGICAL, OP_GE},
    /* 15 <=           */ {7, F_BINARY | F_LOGICAL, OP_LE},
    /* 16 <            */ {7, F_BINARY | F_LOGICAL, OP_LT},
    /* 17 <>           */ {8, F_BINARY | F_LOGICAL, OP_NE},
    /* 18 ==           */ {8, F_BINARY | F_LOGICAL, OP_EQ},
    /* 19 &            */ {9, F_BINARY, OP_BITAND},
    /* 20 ^            */ {10, F_BINARY, OP_BITXOR},
    /* 21 |            */ {11, F_BINARY, OP_BITOR},
    /* 22 in           */ {12, F_BINARY, 0},
    /* 23 and          */ {13, F_BINARY | F_LOGICAL, 0},
    /* 24 or           */ {14, F_BINARY | F_LOGICAL, 0},
    /* 25 =            */ {15, F_BINARY, 0},
    /* 26 ,            */ {16, 0, 0},
};

const OperatorInfo* OperatorOf(int kind) {
  return kind >= 0 && kind < kOperatorKinds ? &kOperators[kind] : nullptr;
}
bool HasFlag(int kind, int flag) {
  const OperatorInfo* o = OperatorOf(kind);
  return o && (o->flags & flag);
}

bool IsIntFamily(int32_t type) { return (type & TY_INT_FAMILY) != 0; }
bool IsStrFamily(int32_t type) { return (type & TY_STR_FAMILY) != 0; }
int32_t BaseType(int32_t type) { return type & TY_BASE_MASK; }

// The note says what was expected and what came, when the caller knows.
void TypeMismatch(ParseState& c, const Position& at, const char* expected = nullptr,
                  int32_t found = 0) {
  std::optional<base::NoteContext> note;
  if (expected)
    note.emplace(c, RelatedNote{std::string("expected ") + expected + ", found " + TypeText(found),
                                "", 0, 0});
  ReportAt(c, msg::kTypeMismatch, at);
}

void SetConstantInt(Operand& op, int32_t value, int32_t type) {
  op.constant = 1;
  op.value = value;
  op.type = type;
  op.length = kIntSize;
}

// A character in A made a string in A, whatever code stands behind it: a
// constant as a literal (A is simply loaded anew), any other through a
// one-character temporary, which is no place to append to.
void CharInAToString(ParseState& c, const Operand& ch) {
  if (ch.constant) {
    EmitStringLiteral(c, 1, std::string(1, static_cast<char>(ch.value)));
    return;
  }
  ScopedValue inA(c.body.frame.temps.tempInA);
  PushAccumulator(c);
  LoadTempAddress(c, 1);
  EmitOpcode(c, OP_SWAP);
  StoreString(c, 1, TY_CHAR);
}

// ---- operands ---------------------------------------------------------------------

void StringLiteralOperand(ParseState& c, Operand& op) {
  const Token& t = c.lex.token;
  if (c.unit.declContext >= CTX_PROC && t.length == 1) {
    op.value = t.First();
    LoadLiteral(c, op.value);
    op.type = TY_CHAR;
    op.length = 1;
  } else {
    op.text = t.text.substr(0, static_cast<size_t>(t.length));
    op.owned = 1;
    EmitStringLiteral(c, static_cast<int32_t>(op.text.size()), op.text);
    op.type = TY_STRING;
    op.length = static_cast<int32_t>(op.text.size());
  }
  NextToken(c);
}

void KeyOperand(ParseState& c, Operand& op) {
  ReadKeyText(c);
  uint16_t code = KEY_NONE;
  frontend::KeyFromLiteral(c, c.lex.token.text, code);
  LoadLiteral(c, code);
  SetConstantInt(op, static_cast<int16_t>(code), TY_INTEGER);
  NextToken(c);
}

void Substring(ParseState& c, Operand& op, const Symbol& s);

void VariableOperand(ParseState& c, Operand& op, Symbol& s) {
  op.constant = 0;
  op.owned = 0;
  op.value = 0;
  op.start = c.code.length;
  op.length = s.size;
  op.type = s.type;
  if (s.flags & SF_CONST) {
    NextToken(c);
    op.constant = 1;
    op.value = s.value;
    op.text = s.text;
    op.length = s.size;
    ReEmitConstant(c, op);
    return;
  }
  std::string name = s.name;
  Position at = TokenPosition(c);
  NextToken(c);
  if (IsStrFamily(s.type)) {
    if (s.type & TYM_INDIRECT)
      LoadSlot(c, s.address, s.isGlobal != 0);
    else
      LoadAddress(c, s);
    if (c.lex.token.kind == TK_LBRACKET) Substring(c, op, s);
  } else if (IsIntFamily(s.type) && c.internalMode) {
    bool array = (s.type & TYM_ARRAY) != 0;
    if (array) {
      LoadAddress(c, s);
      PushAccumulator(c);
      ExpectToken(c, TK_LBRACKET);
      CompileNumeric(c);
      ExpectToken(c, TK_RBRACKET);
      EmitOpcode(c, OP_INDEX);
      EmitWord(c, s.count);
      EmitOpcode(c, OP_LDIND);
      op.length = kIntSize;
    } else {
      LoadIntVar(c, s);
    }
    if (c.lex.token.kind == TK_EQUALS) {
      if (array) {
        // The element's address is wanted, not its value.
        if (PreviousInstruction(c, Landing::Ignore) == OP_LDIND) DropLastOpcode(c);
        PushAccumulator(c);
        ExpectToken(c, TK_EQUALS);
        Operand value;
        ParseExpression(c, value);
        NormalizeBool(c, value);
        EmitOpcode(c, OP_STIND);
        s.flags |= SF_SET;
        c.body.conditionFlag = 0;
      } else {
        SetCodeLength(c, op.start);
        CompileAssignment(c, false, s);
      }
      return;
    }
  } else {
    LoadIntVar(c, s);
  }
  if (!(s.flags & SF_DEFINED)) ReportAt(c, msg::kUsedBeforeInit, at, {name});
}

void IdentifierOperand(ParseState& c, Operand& op) {
  std::string name(c.lex.token.text);
  Symbol* s = FindTokenSymbol(c, true);
  if (s) {
    if (s->kind == SK_PROC || s->kind == SK_MENU) {
      op.constant = 0;
      CallUserProc(c, *s);
      op.type = s->type;
      op.length = op.type == TY_STRING ? kStringMax : kIntSize;
    } else if (s->kind == SK_DATA) {
      VariableOperand(c, op, *s);
    } else {
      ReportAtToken(c, msg::kInvalidUse, {name});
    }
    return;
  }
  if (c.lex.token.kind == TK_IDENT && c.lex.token.text == name) {
    std::string folded;
    if (const BuiltinEntry* b = FindBuiltinKey(c.internalMode, TokenKey(c.lex.token, folded))) {
      op.constant = 0;
      op.type = CallBuiltin(c, *b);
      op.length = op.type == TY_STRING ? kStringMax : kIntSize;
      return;
    }
  }
  ReportAtToken(c, msg::kUndefinedSymbol, {std::string(c.lex.token.text)});
}

// The condition's jump on the current token (after `iif(`): only a test,
// whose code jumps may rewrite, whatever the iif stands in.
int32_t IifCondition(ParseState& c) {
  ScopedValue rewritten(c.body.lookBack.jumpsAsWritten, false);
  CompileCondition(c);
  return EmitJump(c, true, kNewPlaceholder, OP_JF);
}

void Iif(ParseState& c, Operand& op) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  int32_t j1 = IifCondition(c);
  // Either arm's value is the result.
  ScopedValue asWritten(c.body.lookBack.jumpsAsWritten, true);
  ExpectToken(c, TK_COMMA);
  Operand a;
  ParseExpression(c, a);
  NormalizeBool(c, a);
  if (BaseType(a.type) == TY_CHAR) CharToString(c, true, a);
  int32_t j2 = EmitJump(c, false, kNewPlaceholder, OP_JMP);
  PatchToHere(c, j1);
  ExpectToken(c, TK_COMMA);
  Position bAt = TokenPosition(c);
  Operand b;
  ParseExpression(c, b);
  NormalizeBool(c, b);
  if (BaseType(b.type) == TY_CHAR) CharToString(c, true, b);
  PatchToHere(c, j2);
  ExpectToken(c, TK_RPAREN);
  CheckSameFamily(c, bAt, b.type, a.type);
  ForgetLastOpcode(c);
  // Either arm may be in A: neither is a fresh temporary to append to.
  c.body.frame.temps.tempInA = false;
  // A flag only when both values are: iif(c, 0, 5) may be 5.
  if (IsIntFamily(a.type) && IsIntFamily(b.type))
    op.type = BaseType(a.type) == TY_FLAG && BaseType(b.type) == TY_FLAG ? TY_FLAG : TY_INTEGER;
  else
    op.type = a.type;
  op.length = a.length > b.length ? a.length : b.length;
  op.constant = 0;
}

// `word(argument)`: the argument, refused when it is of the family given.
Position ParseArgument(ParseState& c, Operand& op, int32_t refusedFamily) {
  NextToken(c);
  Position at;
  ParseParenthesized(c, op, at);
  if (op.type & refusedFamily)
    TypeMismatch(c, at, refusedFamily & TY_STR_FAMILY ? "an integer" : "a string", op.type);
  return at;
}

// abs() of a truth value takes its 0 or 1; the result is a plain number.
void Abs(ParseState& c, Operand& op) {
  ParseArgument(c, op, TY_STR_FAMILY);
  if (op.constant && op.value < 0) {
    op.value = static_cast<int32_t>(0u - static_cast<uint32_t>(op.value));
    LoadLiteral(c, op.value);
  } else {
    NormalizeBool(c, op);
    EmitExtOpcode(c, OP_ABS);
  }
  op.boolPending = 0;
}

void Defined(ParseState& c, Operand& op) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  int32_t value = FindVisible(c, c.lex.token.text) ? 1 : 0;
  NextToken(c);
  ExpectToken(c, TK_RPAREN);
  LoadLiteral(c, value);
  SetConstantInt(op, value, TY_INTEGER);
}

void Chr(ParseState& c, Operand& op) {
  Position at = ParseArgument(c, op, TY_STR_FAMILY);
  NormalizeBool(c, op);
  if (op.constant && (op.value < 0 || op.value > kCharMax)) ReportAt(c, msg::kConstantOutOfRange, at);
  op.type = TY_CHAR;
  op.length = 1;
}

void Asc(ParseState& c, Operand& op) {
  ParseArgument(c, op, TY_INT_FAMILY);
  if (op.constant && op.type == TY_STRING && op.text.empty()) frontend::ReportUnexpected(c);
  StringToChar(c, true, op);
  op.type = TY_INTEGER;
  op.length = kIntSize;
}

void Length(ParseState& c, Operand& op) {
  ParseArgument(c, op, TY_INT_FAMILY);
  if (op.type == TY_STRING) {
    if (op.constant) {
      int32_t n = op.length;
      ReleaseOperand(op);
      SetCodeLength(c, op.start);
      LoadLiteral(c, n);
      SetConstantInt(op, n, TY_INTEGER);
      return;
    }
    EmitOpcode(c, OP_STRLEN);
  } else if (BaseType(op.type) == TY_CHAR) {
    if (op.constant) SetCodeLength(c, op.start);
    LoadLiteral(c, 1);
    op.value = 1;
    op.type = TY_INTEGER;
    op.length = kIntSize;
    return;
  } else if (IsStrFamily(op.type)) {
    EmitOpcode(c, OP_STRLEN);
  }
  op.constant = 0;
  op.type = TY_INTEGER;
  op.length = kIntSize;
}

// The name sizeof asks about, looked up without counting a use: its size
// goes into `op` when it is known now; a var string, whose capacity is read
// when the code runs, is returned. `otherKind`: the name is of something
// that has no size.
const Symbol* SizeofName(ParseState& c, Operand& op, bool& otherKind) {
  ScopedValue counting(c.sym.useCounting, false);
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  if (c.lex.token.kind != TK_IDENT) return nullptr;
  std::string name(c.lex.token.text);
  Symbol* s = FindTokenSymbol(c, true);
  if (s && s->kind == SK_MENU && (s->flags & SF_DEFINED)) {
    op.value = c.code.At(s->address + 3);
  } else if (!s || s->kind == SK_MENU) {
    ReportAtToken(c, msg::kNotYetDeclared, {name});
  } else if (s->kind != SK_DATA) {
    otherKind = true;
  } else if (s->type == TY_STRING) {
    op.value = s->size;
  } else if (s->type == TY_VAR_STRING) {
    op.constant = 0;
    return s;
  } else if (IsStrFamily(s->type)) {
    ReportAtToken(c, msg::kSizeNotKnown, {name});
  } else if (s->type & TYM_ARRAY) {
    op.value = s->count;
  } else {
    ReportAtToken(c, msg::kSizeNotKnown, {name});
  }
  return nullptr;
}

void Sizeof(ParseState& c, Operand& op) {
  SetConstantInt(op, 0, TY_INTEGER);
  bool otherKind = false;
  const Symbol* cap = SizeofName(c, op, otherKind);
  if (otherKind)
    ReportExpected(c, "Variable or Menu identifier");
  else
    ExpectIdentifier(c, "Variable or Menu");
  ExpectToken(c, TK_RPAREN);
  if (op.constant)
    LoadLiteral(c, op.value);
  else if (cap)
    LoadCapacitySlot(c, *cap);
}

// str(x [, radix]): a radix left out is passed as 0, which the command
// reads as decimal; folded in internal mode when both are constants.
void Str(ParseState& c, Operand& op) {
  constexpr int32_t kDecimal = 10;
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  LoadTempAddress(c, kStringMax);
  PushAccumulator(c);
  Operand x;
  ParseNumeric(c, x);
  EmitOpcode(c, OP_PUSHLONG);
  Operand radix;
  radix.constant = 1;
  radix.value = kDecimal;
  if (c.lex.token.kind == TK_COMMA) {
    NextToken(c);
    ParseNumeric(c, radix);
  } else {
    EmitOpcode(c, OP_LDLIT0);
  }
  ExpectToken(c, TK_RPAREN);
  op.type = TY_STRING;
  if (c.internalMode && x.constant && radix.constant) {
    UndoTemp(c);
    op.text = IntToStr(x.value, radix.value);
    op.owned = 1;
    op.constant = 1;
    op.length = static_cast<int32_t>(op.text.size());
    SetCodeLength(c, op.start);
    EmitStringLiteral(c, op.length, op.text);
    return;
  }
  EmitOpcode(c, OP_PUSHINT);
  EmitExtOpcode(c, BI_STR);
  op.constant = 0;
  op.length = kStringMax;
}

void MinMax(ParseState& c, Operand& op, int opcode) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  CompileNumeric(c);
  ExpectToken(c, TK_COMMA);
  PushAccumulator(c);
  CompileNumeric(c);
  EmitOpcode(c, opcode);
  ExpectToken(c, TK_RPAREN);
  op.type = TY_INTEGER;
  op.constant = 0;
  op.length = kIntSize;
}

void KeyName(ParseState& c, Operand& op) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  int32_t mark = c.code.length;
  Operand code;
  ParseNumeric(c, code);
  if (code.constant) {
    SetCodeLength(c, mark);
    std::string name;
    uint16_t key = static_cast<uint16_t>(code.value);
    if (key != 0) KeyNameOf(key, name);
    if (c.lex.token.kind != TK_RPAREN) {
      ExpectToken(c, TK_RPAREN);
      return;
    }
    // The name stands in for the `)` and is read as a string literal.
    c.lex.token.SetText(name);
    c.lex.token.length = static_cast<int32_t>(name.size());
    op.start = c.code.length;
    StringLiteralOperand(c, op);
    return;
  }
  EmitOpcode(c, OP_PUSHINT);
  LoadTempAddress(c, kStringMax);
  PushAccumulator(c);
  EmitExtOpcode(c, BI_KEYNAME);
  ExpectToken(c, TK_RPAREN);
  op.type = TY_STRING;
  op.length = kStringMax;
  op.constant = 0;
}

// A doubled ~ or unary minus cancels: the instruction just emitted goes.
void EmitOrCancel(ParseState& c, int opcode) {
  if (PreviousInstruction(c, Landing::Respect) == opcode)
    DropLastOpcode(c);
  else
    EmitOpcode(c, opcode);
}

void Unary(ParseState& c, Operand& op) {
  int opKind = c.lex.token.kind;
  Position at = TokenPosition(c);
  NextToken(c);
  ParseOperand(c, op);
  if (!IsIntFamily(op.type)) TypeMismatch(c, at, "an integer", op.type);
  if (op.constant) {
    int32_t v = op.value;
    switch (opKind) {
      case TK_TILDE: v = ~v; op.type = TY_INTEGER; break;
      case TK_NOT: v = v == 0 ? 1 : 0; op.type = TY_FLAG; break;
      case TK_MINUS: v = static_cast<int32_t>(0u - static_cast<uint32_t>(v)); op.type = TY_INTEGER; break;
      case TK_PLUS: op.type = TY_INTEGER; break;
      default: ReportAtToken(c, msg::kInvalidUnary); break;
    }
    op.value = v;
    SetCodeLength(c, op.start);
    LoadLiteral(c, v);
    return;
  }
  NormalizeBool(c, op);
  // The operand's 0 or 1 is taken as a number: what comes out is no truth
  // value still to be normalised (and after `not` it is 0 or 1 anyway).
  op.boolPending = 0;
  switch (opKind) {
    case TK_PLUS: break;
    case TK_TILDE:
      EmitOrCancel(c, OP_BITNOT);
      op.type = TY_INTEGER;
      break;
    case TK_NOT: EmitOpcode(c, OP_NOT); break;
    case TK_MINUS:
      EmitOrCancel(c, OP_NEG);
      op.type = TY_INTEGER;
      break;
    default: ReportAtToken(c, msg::kInvalidUnary); break;
  }
}

// s[i], s[i:n], s[i..j] with A holding the string's address.
void Substring(ParseState& c, Operand& op, const Symbol& s) {
  PushAccumulator(c);
  NextToken(c);
  Operand i;
  ParseNumeric(c, i);
  if (c.lex.token.kind == TK_RBRACKET) ArmReplay(c, TK_COLON);
  auto variableCapacity = [&] { return (s.type & TYM_INDIRECT) ? kStringMax : s.size; };
  int32_t capacity = 0;
  if (c.lex.token.kind == TK_COLON) {
    ScopedValue inA(c.body.frame.temps.tempInA);
    NextToken(c);
    PushAccumulator(c);
    Operand n;
    ParseNumeric(c, n);
    PushAccumulator(c);
    if (i.constant && n.constant)
      capacity = (i.value > 0 && n.value > 0) ? std::min(n.value, kStringMax) : 0;
    else
      capacity = variableCapacity();
    LoadTempAddress(c, capacity);
    codegen::Substring(c, capacity);
    ExpectToken(c, TK_RBRACKET);
  } else if (c.lex.token.kind == TK_DOTDOT) {
    ScopedValue inA(c.body.frame.temps.tempInA);
    NextToken(c);
    PushAccumulator(c);
    int32_t mark = c.code.length;
    PushAgain(c);
    Operand j;
    ParseNumeric(c, j);
    if (i.constant && j.constant) {
      SetCodeLength(c, mark);
      LoadLiteral(c, j.value);
      PushAccumulator(c);
      int32_t count = j.value - i.value + 1;
      capacity = (i.value > 0 && j.value > 0) ? std::min(count, kStringMax) : 0;
    } else {
      EmitOpcode(c, OP_SUB);
      EmitOpcode(c, OP_NEG);
      EmitOpcode(c, OP_INC);
      PushAccumulator(c);
      capacity = variableCapacity();
    }
    LoadTempAddress(c, capacity);
    codegen::Substring(c, capacity);
    ExpectToken(c, TK_RBRACKET);
  } else {
    ExpectToken(c, TK_RBRACKET);
  }
  op.type = TY_STRING;
  op.length = capacity;
}

// ---- binary operators -------------------------------------------------------------

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

void Fold(ParseState& c, int opKind, Operand& left, const Operand& right) {
  int32_t a = left.value;
  int32_t b = right.value;
  uint32_t ua = static_cast<uint32_t>(a);
  uint32_t ub = static_cast<uint32_t>(b);
  int32_t r = 0;
  switch (opKind) {
    case TK_MOD:
    case TK_SLASH:
      if (b == 0) {
        ReportAtToken(c, msg::kDivisionByZero);
        r = 0;
      } else if (b == -1) {
        r = opKind == TK_MOD ? 0 : Wrap(0u - ua);
      } else {
        r = opKind == TK_MOD ? a % b : a / b;
      }
      break;
    case TK_STAR: r = Wrap(ua * ub); break;
    case TK_MINUS: r = Wrap(ua - ub); break;
    case TK_PLUS: r = Wrap(ua + ub); break;
    case TK_AMP: r = a & b; break;
    case TK_CARET: r = a ^ b; break;
    case TK_BAR: r = a | b; break;
    case TK_SHL:
    case TK_SHR: {
      uint32_t count = ub > kIntBits ? kIntBits : ub;
      count %= kIntBits;
      r = opKind == TK_SHL ? Wrap(ua << count) : (a >> count);
      break;
    }
    case TK_GT: r = a > b; break;
    case TK_GE: r = a >= b; break;
    case TK_LE: r = a <= b; break;
    case TK_LT: r = a < b; break;
    case TK_NE: r = a != b; break;
    case TK_EQEQ: r = a == b; break;
    case TK_AND:
      RemoveLastFixup(c);
      r = (a != 0 && b != 0) ? 1 : 0;
      break;
    case TK_OR:
      RemoveLastFixup(c);
      r = (a != 0 || b != 0) ? 1 : 0;
      break;
    default: ReportAtToken(c, msg::kInvalidConstantOperator); break;
  }
  SetCodeLength(c, left.start);
  LoadLiteral(c, r);
  left.value = r;
  left.type = HasFlag(opKind, F_LOGICAL) ? TY_FLAG : TY_INTEGER;
  left.boolPending = 0;
  left.constant = 1;
  left.length = kIntSize;
}

// Turns a character operand into a one-byte text for constant comparisons.
std::string ConstText(const Operand& op) {
  if (BaseType(op.type) == TY_CHAR) return std::string(1, static_cast<char>(op.value));
  return op.text;
}

int CompareConstStrings(ParseState& c, Operand& right, Operand& left, int opKind) {
  if (right.type == 0 || left.type == 0) return 0;
  int rc = CompareCounted(ConstText(left), ConstText(right));
  ReleaseOperand(left);
  ReleaseOperand(right);
  switch (opKind) {
    case TK_GT: return rc > 0;
    case TK_GE: return rc >= 0;
    case TK_LE: return rc <= 0;
    case TK_LT: return rc < 0;
    case TK_NE: return rc != 0;
    case TK_EQEQ: return rc == 0;
    default: TypeMismatch(c, TokenPosition(c)); return 0;
  }
}

void ConcatConstants(ParseState& c, Operand& right, Operand& left) {
  std::string text = ConstText(left) + ConstText(right);
  ReleaseOperand(left);
  ReleaseOperand(right);
  left.type = TY_STRING;
  left.text = text;
  left.owned = 1;
  left.constant = 1;
  left.length = static_cast<int32_t>(text.size());
  SetCodeLength(c, left.start);
  EmitStringLiteral(c, left.length, text);
}

int StringOpcode(int opKind, bool characters) {
  switch (opKind) {
    case TK_GT: return characters ? OP_GT : OP_SGT;
    case TK_GE: return characters ? OP_GE : OP_SGE;
    case TK_LE: return characters ? OP_LE : OP_SLE;
    case TK_LT: return characters ? OP_LT : OP_SLT;
    case TK_NE: return characters ? OP_NE : OP_SNE;
    case TK_EQEQ: return characters ? OP_EQ : OP_SEQ;
    default: return 0;
  }
}

void StringBinary(ParseState& c, int opKind, Operand& left) {
  if (opKind == TK_PLUS) {
    while (c.lex.token.kind == TK_PLUS) {
      PushAccumulator(c);
      bool tookTemp = false;
      if (!c.body.frame.temps.tempInA) {
        LoadTempAddress(c, kStringMax);
        EmitOpcode(c, OP_SWAP);
        StoreString(c, kStringMax, left.type);
        PushAccumulator(c);
        tookTemp = true;
      }
      NextToken(c);
      Position at = TokenPosition(c);
      Operand right;
      ParseOperand(c, right);
      if (!IsStrFamily(right.type)) TypeMismatch(c, at, "a string", right.type);
      if (left.constant && right.constant) {
        if (tookTemp) UndoTemp(c);
        ConcatConstants(c, right, left);
      } else {
        ReleaseOperand(left);
        ReleaseOperand(right);
        AppendString(c, right.type);
        left.constant = 0;
        left.length = kStringMax;
      }
      left.type = TY_STRING;
    }
    return;
  }
  PushAccumulator(c);
  NextToken(c);
  Position at = TokenPosition(c);
  Operand right;
  ParseOperand(c, right);
  if (!IsStrFamily(right.type)) TypeMismatch(c, at, "a string", right.type);
  if (left.constant && right.constant) {
    SetCodeLength(c, left.start);
    int value = CompareConstStrings(c, right, left, opKind);
    LoadLiteral(c, value);
  } else {
    bool characters = BaseType(left.type) == TY_CHAR && BaseType(right.type) == TY_CHAR;
    if (!characters) {
      if (BaseType(right.type) == TY_CHAR) CharToString(c, true, right);
      if (BaseType(left.type) == TY_CHAR) {
        // The left character lies under the right string: it is made a
        // string in A between two SWAPs.
        EmitOpcode(c, OP_SWAP);
        CharInAToString(c, left);
        EmitOpcode(c, OP_SWAP);
      }
    }
    int opcode = StringOpcode(opKind, characters);
    if (opcode == 0)
      TypeMismatch(c, at);
    else
      EmitOpcode(c, opcode);
    ReleaseOperand(left);
    ReleaseOperand(right);
  }
  left.type = TY_FLAG;
  left.constant = 0;
  left.length = kIntSize;
  left.boolPending = 0;
}

// How a value of a `case` or `in` list compares with the selector.
struct ListComparison {
  bool known = true;              // the selector's type can be compared
  bool strings = false;           // with the string opcodes
  bool selectorToString = false;  // a character selector compared as a string
};

// Converts the value in A, whose code is the last emitted, for its
// comparison with the selector. Only a constant one-character string is
// taken as a character: any other string value, even of capacity 1, may be
// shorter than one character, so the selector is made a string then.
ListComparison ConvertListValue(ParseState& c, Operand& value, const Operand& selector) {
  ListComparison how;
  switch (BaseType(selector.type)) {
    case TY_FLAG:
    case TY_INTEGER: break;
    case TY_CHAR:
      if (BaseType(value.type) == TY_STRING && value.constant && value.length == 1)
        StringToChar(c, true, value);
      else if (BaseType(value.type) == TY_STRING)
        how.strings = how.selectorToString = true;
      break;
    case TY_STRING:
      if (BaseType(value.type) == TY_CHAR) CharToString(c, true, value);
      how.strings = true;
      break;
    default: how.known = false; break;
  }
  return how;
}

int ListCompareOpcode(const ListComparison& how, bool equality) {
  if (equality) return how.strings ? OP_SEQ : OP_EQ;
  return how.strings ? OP_SLT : OP_LT;
}

// `x in list`: the value is kept in a hidden slot and compared with each
// entry of the list; a match jumps to the end with 1 in A.
void InOperator(ParseState& c, Operand& x) {
  NormalizeBool(c, x);
  ScopedValue slots(c.body.frame.temps.tempMark);
  int32_t slot = AllocLoopSlot(c);
  StoreSlot(c, slot, false);
  PushAccumulator(c);
  int32_t matchChain = kNewPlaceholder;
  bool matched = false;
  for (;;) {
    Operand value;
    ParseListValue(c, value, x.type);
    if (c.lex.token.kind == TK_DOTDOT) {
      EmitCaseCompare(c, false, false, value, x);
      EmitOpcode(c, OP_NOT);
      int32_t failChain = EmitJump(c, false, kNewPlaceholder, OP_JF);
      Operand high;
      ParseListValue(c, high, x.type);
      // The upper bound is compared behind a reload of the value (high <
      // x), which is made a string there when it must be; no rewrite
      // reaches back into the bound.
      ListComparison how = ConvertListValue(c, high, x);
      ForgetLastOpcode(c);
      PushAccumulator(c);
      LoadSlot(c, slot, false);
      if (how.selectorToString) CharInAToString(c, x);
      if (how.known) EmitOpcode(c, ListCompareOpcode(how, false));
      EmitOpcode(c, OP_NOT);
      ForgetLastOpcode(c);
      PatchToHere(c, failChain);
    } else {
      EmitCaseCompare(c, false, true, value, x);
    }
    if (c.lex.token.kind != TK_COMMA) break;
    matchChain = EmitJump(c, true, matchChain, OP_JT);
    matched = true;
    LoadSlot(c, slot, false);
    PushAccumulator(c);
  }
  if (matched) PatchToHere(c, matchChain);
}

// ---- integer binary operators, in two halves ---------------------------------

// What the infix half leaves for the postfix half.
struct InfixCode {
  int32_t shortJump = kNewPlaceholder;  // the jump of an `and` or `or`
  int32_t cut = 0;  // where the infix half began, before the left's normalisation
  int32_t leftType = 0;  // the left operand's type before its normalisation
  int32_t pushAt = -1;   // where the push of the left value begins
  // The literal that ended the left operand and went into its push (a
  // PUSH0 or PUSH1 took in an LDLIT0 or LDLIT1), or -1.
  int pushedLiteral = -1;
};

// The infix half, emitted between the operands: `and` and `or` jump over
// the right operand when the left one decides the result (JF, JT); every
// other operator pushes the left value, made 0 or 1 first when it is a
// truth value still to be normalised.
InfixCode Infix(ParseState& c, int opKind, Operand& left) {
  InfixCode in;
  in.cut = c.code.length;
  in.leftType = left.type;
  if (opKind == TK_AND) {
    in.shortJump = EmitJump(c, false, kNewPlaceholder, OP_JF);
  } else if (opKind == TK_OR) {
    in.shortJump = EmitJump(c, false, kNewPlaceholder, OP_JT);
  } else {
    NormalizeBool(c, left);
    int32_t end = c.code.length;
    PushAccumulator(c);
    in.pushAt = PreviousInstructionAt(c);
    if (in.pushAt < end) in.pushedLiteral = c.code.At(in.pushAt) == OP_PUSH0 ? OP_LDLIT0 : OP_LDLIT1;
  }
  return in;
}

void ParseBinary(ParseState& c, Operand& left);

// The right operand of an operator of `precedence`: one operand, then the
// operators that bind tighter.
void ParseRightOperand(ParseState& c, int precedence, Operand& right) {
  NextToken(c);
  Position at = TokenPosition(c);
  ParseOperand(c, right);
  while (HasFlag(c.lex.token.kind, F_BINARY) &&
         OperatorOf(c.lex.token.kind)->precedence < precedence)
    ParseBinary(c, right);
  if (!IsIntFamily(right.type)) TypeMismatch(c, at, "an integer", right.type);
}

// x + 0 is x and x + 1 is INC (x - 1 DEC): the literal and the PUSH of x
// before it go. Only a right operand that is that literal alone, behind a
// plain PUSH, goes: a longer one that ends in a literal (length(chr(g)))
// keeps its code, whose last operand byte may look like a PUSH.
void EmitAddOrSubtract(ParseState& c, int opKind, int opcode, const InfixCode& in,
                       const Operand& right) {
  int last = PreviousInstruction(c, Landing::Respect);
  bool literalAlone = PreviousInstructionAt(c) == right.start && in.pushedLiteral < 0 &&
                      in.pushAt + 1 == right.start;
  if ((last == OP_LDLIT0 || last == OP_LDLIT1) && literalAlone) {
    SetCodeLength(c, in.pushAt);
    if (last == OP_LDLIT1) EmitOpcode(c, opKind == TK_PLUS ? OP_INC : OP_DEC);
  } else {
    EmitOpcode(c, opcode);
  }
}

// x == 0 is NOT x, and x <> 0 is x itself: the push of x and the 0 go.
// Returns false when the right operand is no 0. The cut goes back to before
// x was normalised; a literal that ended x and went into the push comes
// back. x <> 0 then is x as it was, with its own type: a truth value whose
// TOBOOL went with the cut stays one to normalise.
bool CompareWithZero(ParseState& c, int opKind, const Operand& right, const InfixCode& in,
                     Operand& left, int32_t normalisedType) {
  if (!right.constant || right.value != 0) return false;
  if (in.pushedLiteral >= 0) {
    SetCodeLength(c, in.pushAt);
    EmitOpcode(c, in.pushedLiteral);
  } else {
    SetCodeLength(c, in.cut);
  }
  if (opKind == TK_EQEQ) {
    EmitOpcode(c, OP_NOT);
    left.type = normalisedType;
  } else {
    left.type = in.leftType;
  }
  return true;
}

// The postfix half, once both operands are in place: the operator's code,
// and what is known of the result.
void Postfix(ParseState& c, int opKind, Operand& left, Operand& right, const InfixCode& in) {
  const OperatorInfo& info = *OperatorOf(opKind);
  int32_t leftType = left.type;
  bool logical = (info.flags & F_LOGICAL) != 0;
  left.boolPending = logical ? kBoolPending : 0;
  left.type = logical ? TY_FLAG : TY_INTEGER;
  left.constant = 0;
  left.length = kIntSize;
  if (opKind != TK_AND && opKind != TK_OR) NormalizeBool(c, right);
  switch (opKind) {
    case TK_PLUS:
    case TK_MINUS: EmitAddOrSubtract(c, opKind, info.opcode, in, right); break;
    case TK_EQEQ:
    case TK_NE:
      if (!CompareWithZero(c, opKind, right, in, left, leftType)) EmitOpcode(c, info.opcode);
      break;
    case TK_AND:
    case TK_OR:
      // Types with the bits of a var parameter are integers too.
      left.type = (BaseType(leftType) == TY_INTEGER || BaseType(right.type) == TY_INTEGER) ? TY_INTEGER
                                                                                          : TY_FLAG;
      PatchToHere(c, in.shortJump);
      break;
    case TK_EQUALS: ReportAtToken(c, msg::kInvalidOperation); break;
    default:
      if (info.opcode)
        EmitOpcode(c, info.opcode);
      else
        ReportAtToken(c, msg::kInvalidOperation);
      break;
  }
}

// A binary operator with the current token at it and its left operand
// compiled: `in`, the string operators, or the integer ones in their two
// halves, with both operands folded when they are constants.
void ParseBinary(ParseState& c, Operand& left) {
  int opKind = c.lex.token.kind;
  Position opAt = TokenPosition(c);
  // An '=' inside an expression is no operator: the author meant '=='.
  std::optional<base::NoteContext> meant;
  if (opKind == TK_EQUALS) meant.emplace(c, frontend::NoteAt(c, opAt, "to compare, write '=='"));
  c.body.conditionFlag = 1;
  // Only a join appends to the temporary that A may hold. Any other
  // operator takes the left value out of A (pushes or stores it) and leaves
  // a number there: the mark goes, or a join in the right operand would
  // append to whatever string it starts from.
  if (opKind != TK_PLUS || IsIntFamily(left.type)) c.body.frame.temps.tempInA = false;
  if (opKind == TK_IN) {
    InOperator(c, left);
    left.type = TY_FLAG;
    left.boolPending = 0;  // 0 or 1 already, whatever the tested value was
    left.constant = 0;
    left.length = kIntSize;
    return;
  }
  if (!IsIntFamily(left.type)) {
    if (!IsStrFamily(left.type)) TypeMismatch(c, opAt, "an integer or a string", left.type);
    StringBinary(c, opKind, left);
    return;
  }
  InfixCode in = Infix(c, opKind, left);
  Operand right;
  ParseRightOperand(c, OperatorOf(opKind)->precedence, right);
  if (left.constant && right.constant)
    Fold(c, opKind, left, right);
  else
    Postfix(c, opKind, left, right, in);
}

}  // namespace

// ---- entry points ---------------------------------------------------------------

NestingLevel::NestingLevel(ParseState& c) : c_(c) {
  if (++c_.nesting <= kMaxNesting) return;
  --c_.nesting;
  ReportAtToken(c_, msg::kNestingTooDeep, {kMaxNesting});
}

// Every nested expression comes back here: parentheses, unary operators,
// the arguments of calls and of abs, iif, min ... So this is the one place
// that counts their depth.
int32_t ParseOperand(ParseState& c, Operand& op) {
  NestingLevel level(c);
  op.start = c.code.length;
  op.constant = 1;
  op.type = 0;
  op.boolPending = 0;
  op.value = 0;
  op.text.clear();
  op.owned = 0;
  op.length = 0;
  int k = c.lex.token.kind;
  if (HasFlag(k, F_UNARY)) {
    Unary(c, op);
    return op.type;
  }
  switch (k) {
    case TK_NUMBER: {
      int32_t v = c.lex.token.value;
      LoadLiteral(c, v);
      SetConstantInt(op, v, (v == 0 || v == 1) ? TY_FLAG : TY_INTEGER);
      NextToken(c);
      break;
    }
    case TK_STRING: StringLiteralOperand(c, op); break;
    case TK_KEY:
    case TK_LT:
    case TK_LE: KeyOperand(c, op); break;
    case TK_LPAREN:
      ExpectToken(c, TK_LPAREN);
      ParseExpression(c, op);
      ExpectToken(c, TK_RPAREN);
      break;
    case TK_IDENT: IdentifierOperand(c, op); break;
    case TK_IIF: Iif(c, op); break;
    case TK_COLOR: {
      int32_t v = static_cast<int16_t>(ReadColorAttribute(c));
      LoadLiteral(c, v);
      SetConstantInt(op, v, TY_INTEGER);
      break;
    }
    case TK_CHRSET: CompileCharSet(c, false, op); break;
    case TK_TABSET: CompileCharSet(c, true, op); break;
    case TK_ABS: Abs(c, op); break;
    case TK_DEFINED: Defined(c, op); break;
    case TK_CHR: Chr(c, op); break;
    case TK_ASC: Asc(c, op); break;
    case TK_LENGTH: Length(c, op); break;
    case TK_SIZEOF: Sizeof(c, op); break;
    case TK_STR: Str(c, op); break;
    case TK_MIN: MinMax(c, op, OP_MIN); break;
    case TK_MAX: MinMax(c, op, OP_MAX); break;
    case TK_KEYNAME: KeyName(c, op); break;
    case TK_CFGINT:
    case TK_CFGSTR:
      if (c.internalMode) {
        int32_t v = CompileCfgIndex(c, k);
        LoadLiteral(c, v);
        SetConstantInt(op, v, TY_INTEGER);
        break;
      }
      [[fallthrough]];
    default:
      ReportAtToken(c, msg::kUnknownOperand, {std::string(c.lex.token.text)});
      op.value = 0;
      break;
  }
  return op.type;
}

int32_t ParseExpression(ParseState& c, Operand& op) {
  // A temporary that A holds outside is no place for this expression to
  // append to.
  ScopedValue inA(c.body.frame.temps.tempInA, false);
  op.boolPending = 0;
  c.body.conditionFlag = 1;
  ParseOperand(c, op);
  while (HasFlag(c.lex.token.kind, F_BINARY)) ParseBinary(c, op);
  return op.type;
}

namespace {

// A numeric expression whose value is only tested, as a condition is.
int32_t ParseTested(ParseState& c, Operand& op) {
  Position first = TokenPosition(c);
  ParseExpression(c, op);
  if (!IsIntFamily(op.type)) ReportAt(c, msg::kNumericExpected, first);
  return op.type;
}

}  // namespace

// A number used as a value (an argument, a result, a count, an index): a
// truth value is made 0 or 1, as and/or and comparisons give.
int32_t ParseNumeric(ParseState& c, Operand& op) {
  ParseTested(c, op);
  NormalizeBool(c, op);
  return op.type;
}

void CompileNumeric(ParseState& c) {
  Operand op;
  ParseNumeric(c, op);
}

int32_t ParseConstant(ParseState& c) {
  int32_t mark = c.code.length;
  Position first = TokenPosition(c);
  Operand op;
  ParseNumeric(c, op);
  if (!op.constant) ReportAt(c, msg::kConstantExpected, first);
  SetCodeLength(c, mark);
  return op.value;
}

int32_t ParseStringOrNumeric(ParseState& c, Operand& op) {
  Position first = TokenPosition(c);
  ParseExpression(c, op);
  NormalizeBool(c, op);
  if (BaseType(op.type) == TY_CHAR) CharToString(c, true, op);
  if (!IsIntFamily(op.type) && !IsStrFamily(op.type))
    ReportAt(c, msg::kStringOrNumericExpected, first);
  return op.type;
}

int32_t ParseStringExpr(ParseState& c, Operand& op) {
  Position first = TokenPosition(c);
  ParseExpression(c, op);
  if (!IsStrFamily(op.type)) TypeMismatch(c, first, "a string", op.type);
  if (BaseType(op.type) == TY_CHAR) CharToString(c, true, op);
  return op.length;
}

void CompileString(ParseState& c) {
  Operand op;
  ParseStringExpr(c, op);
  ReleaseOperand(op);
}

int32_t ParseConstString(ParseState& c, Operand& op) {
  Position first = TokenPosition(c);
  int32_t length = ParseStringExpr(c, op);
  if (!op.constant) ReportAt(c, msg::kConstantStringRequired, first);
  return length;
}

void ParseCharExpr(ParseState& c, Operand& op) {
  Position first = TokenPosition(c);
  ParseExpression(c, op);
  if (!IsStrFamily(op.type)) TypeMismatch(c, first, "a character", op.type);
  if (BaseType(op.type) == TY_STRING) StringToChar(c, true, op);
}

void CompileChar(ParseState& c) {
  Operand op;
  ParseCharExpr(c, op);
}

void ParseParenthesized(ParseState& c, Operand& op, Position& first) {
  ExpectToken(c, TK_LPAREN);
  first = TokenPosition(c);
  ParseExpression(c, op);
  ExpectToken(c, TK_RPAREN);
}

void CompileCondition(ParseState& c) {
  Position first = TokenPosition(c);
  Operand op;
  ParseTested(c, op);
  if (c.body.conditionFlag == 0) ReportAt(c, msg::kComparisonRequired, first);
}

void ParseListValue(ParseState& c, Operand& value, int32_t selectorType) {
  NextToken(c);
  Position at = TokenPosition(c);
  ParseExpression(c, value);
  NormalizeBool(c, value);
  CheckSameFamily(c, at, value.type, selectorType);
}

void CheckSameFamily(ParseState& c, const Position& at, int32_t typeA, int32_t typeB) {
  if ((typeA & TY_FAMILY_MASK) != (typeB & TY_FAMILY_MASK))
    TypeMismatch(c, at, IsStrFamily(typeA) ? "a string" : "an integer", typeB);
}

void CharToString(ParseState& c, bool emit, Operand& op) {
  if (BaseType(op.type) != TY_CHAR) return;
  op.type = TY_STRING;
  op.length = 1;
  if (op.constant) {
    op.text = std::string(1, static_cast<char>(op.value));
    op.owned = 1;
    if (emit) {
      SetCodeLength(c, op.start);
      EmitStringLiteral(c, 1, op.text);
    }
  } else if (emit) {
    CharInAToString(c, op);
  }
}

void StringToChar(ParseState& c, bool emit, Operand& op) {
  if (BaseType(op.type) != TY_STRING) return;
  if (op.constant) {
    // Releasing the text clears the value too: the character is taken first
    // and set after.
    int32_t first = op.text.empty() ? 0 : static_cast<unsigned char>(op.text[0]);
    ReleaseOperand(op);
    op.value = first;
    op.length = 1;
    if (emit) {
      SetCodeLength(c, op.start);
      LoadLiteral(c, op.value);
    }
  } else if (emit) {
    EmitOpcode(c, OP_INC);
    EmitOpcode(c, OP_INC);
    EmitOpcode(c, OP_LDBYTEIND);
  }
  op.type = TY_CHAR;
}

void ReleaseOperand(Operand& op) {
  if (op.type == TY_STRING && op.owned && op.constant) {
    op.text.clear();
    op.value = 0;
    op.length = 0;
    op.owned = 0;
  }
}

void NormalizeBool(ParseState& c, Operand& op) {
  if (op.boolPending && BaseType(op.type) == TY_INTEGER) {
    EmitOpcode(c, OP_TOBOOL);
    op.type = TY_FLAG;
    op.boolPending = 0;
  }
}

void ReEmitConstant(ParseState& c, Operand& op) {
  SetCodeLength(c, op.start);
  if (op.type == TY_STRING)
    EmitStringLiteral(c, static_cast<int32_t>(op.text.size()), op.text);
  else
    LoadLiteral(c, op.value);
}

void EmitCaseCompare(ParseState& c, bool swap, bool equality, Operand& value,
                     const Operand& selector) {
  ListComparison how = ConvertListValue(c, value, selector);
  if (!how.known) return;
  // A character selector compared with a string is made a string on top
  // (SWAP): the selector's own code lies far back and stays as it is. The
  // operands are then exchanged, which only an ordering must undo.
  bool exchanged = false;
  if (how.selectorToString) {
    EmitOpcode(c, OP_SWAP);
    CharInAToString(c, selector);
    exchanged = true;
  }
  if (equality ? swap : swap != exchanged) EmitOpcode(c, OP_SWAP);
  EmitOpcode(c, ListCompareOpcode(how, equality));
}

}  // namespace zk::codegen
