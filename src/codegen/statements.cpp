#include "codegen/statements.h"

#include <vector>

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/calls.h"
#include "codegen/charsets.h"
#include "codegen/debug_records.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/fixups.h"
#include "codegen/map_records.h"
#include "codegen/scoped.h"
#include "codegen/state.h"
#include "frontend/directives.h"

namespace zk::codegen {

using namespace format;
using namespace base;
using namespace frontend;
using base::ReportAt;
using frontend::ReportAtToken;

namespace {

bool IsStrFamily(int32_t type) { return (type & TY_STR_FAMILY) != 0; }

// Loop targets are saved on entry to every loop and restored on exit, so an
// inner loop never disturbs the outer one's jumps.
struct LoopTargets {
  explicit LoopTargets(ParseState& c)
      : c_(c), breakTarget_(c.body.breakTarget), continueTarget_(c.body.continueTarget) {}
  ~LoopTargets() {
    c_.body.breakTarget = breakTarget_;
    c_.body.continueTarget = continueTarget_;
  }
  void NewBreak() { c_.body.breakTarget = NewPlaceholder(c_, c_.body.fixups); }
  int32_t Break() const { return c_.body.breakTarget; }

 private:
  ParseState& c_;
  int32_t breakTarget_;
  int32_t continueTarget_;
};

// The symbol of the current token, looked up without counting a use: a
// statement that assigns to a variable does not use it.
Symbol* FindUncounted(ParseState& c, bool dataOnly) {
  ScopedValue counting(c.sym.useCounting, false);
  return FindTokenSymbol(c, dataOnly);
}

// The variable a statement assigns to.
Symbol* AssignableVariable(ParseState& c) {
  std::string name(c.lex.token.text);
  Symbol* s = FindUncounted(c, true);
  if (!s || s->kind != SK_DATA) {
    ReportAtToken(c, msg::kVariableNotFound, {name});
    return s;
  }
  if (s->flags & SF_CONST) ReportAtToken(c, msg::kConstantNotAllowed);
  return s;
}

void IdentifierStatement(ParseState& c) {
  std::string name(c.lex.token.text);
  Position at = TokenPosition(c);
  Symbol* s = FindUncounted(c, false);
  if (s) {
    switch (s->kind) {
      case SK_LABEL:
        DefineLabel(c, name, at);
        NextToken(c);
        ExpectToken(c, TK_COLON);
        return;
      case SK_PROC:
      case SK_MENU:
        s->flags |= SF_USED;
        CallUserProc(c, *s);
        return;
      case SK_DATA: {
        if (s->type & TYM_VAR) s->flags |= SF_USED;
        Symbol* target = AssignableVariable(c);
        NextToken(c);
        if (target) CompileAssignment(c, true, *target);
        return;
      }
      default:
        ReportAtToken(c, msg::kInvalidUse, {name});
        NextToken(c);
        return;
    }
  }
  // The name is still the current token: found by its key.
  std::string folded;
  if (const BuiltinEntry* b = FindBuiltinKey(c.internalMode, TokenKey(c.lex.token, folded))) {
    CallBuiltin(c, *b);
    return;
  }
  NextToken(c);
  if (c.lex.token.kind != TK_COLON) {
    ReportAt(c, msg::kUndefinedSymbol, at, {name});
    return;
  }
  DefineLabel(c, name, at);
  ExpectToken(c, TK_COLON);
}

// A chain of `elseif` branches is one statement, compiled branch after
// branch in a loop: a long chain nests no deeper than a single `if`. The
// jumps to the end are resolved last branch first.
void IfStatement(ParseState& c) {
  frontend::OpenBlock open(c, "if");
  std::vector<int32_t> toEnd;
  for (;;) {
    NextToken(c);
    CompileCondition(c);
    int32_t f = EmitJump(c, true, kNewPlaceholder, OP_JF);
    CompileStatements(c);
    if (c.lex.token.kind == TK_ELSE) {
      NextToken(c);
      int32_t j = EmitJump(c, false, kNewPlaceholder, OP_JMP);
      PatchToHere(c, f);
      CompileStatements(c);
      PatchToHere(c, j);
      break;
    }
    if (c.lex.token.kind != TK_ELSEIF) {
      PatchToHere(c, f);
      break;
    }
    toEnd.push_back(EmitJump(c, false, kNewPlaceholder, OP_JMP));
    PatchToHere(c, f);
  }
  for (auto j = toEnd.rbegin(); j != toEnd.rend(); ++j) PatchToHere(c, *j);
  ExpectKeyword(c, TK_ENDIF);
}

void WhileStatement(ParseState& c) {
  frontend::OpenBlock open(c, "while");
  LoopTargets saved(c);
  int32_t head = MarkTarget(c, FIX_MARK);
  c.body.continueTarget = head;
  saved.NewBreak();
  NextToken(c);
  CompileCondition(c);
  int32_t exit = EmitJump(c, true, kNewPlaceholder, OP_JF);
  CompileStatements(c);
  ExpectKeyword(c, TK_ENDWHILE);
  EmitJump(c, false, head, OP_JMP);
  PatchToHere(c, exit);
  PatchToHere(c, saved.Break());
}

// `continue` in repeat, for and do loops goes to the step that ends the
// pass (the condition, the update, the count), so that the loop goes on
// counting and testing.
void RepeatStatement(ParseState& c) {
  frontend::OpenBlock open(c, "repeat");
  LoopTargets saved(c);
  // The head's marker has the kind of the back jump that `until` will aim
  // at it (a JF): until then it stands in for that jump, so a jump
  // compiled right at the head threads it as it would thread that JF.
  int32_t head = MarkTarget(c, FIX_JF);
  saved.NewBreak();
  int32_t next = NewPlaceholder(c, c.body.fixups);
  c.body.continueTarget = next;
  NextToken(c);
  CompileStatements(c);
  AddLineRecord(c);
  ExpectKeyword(c, TK_UNTIL);
  PatchToHere(c, next);
  CompileCondition(c);
  EmitJump(c, true, head, OP_JF);
  PatchToHere(c, saved.Break());
}

void LoopStatement(ParseState& c) {
  frontend::OpenBlock open(c, "loop");
  LoopTargets saved(c);
  int32_t head = MarkTarget(c, FIX_MARK);
  c.body.continueTarget = head;
  saved.NewBreak();
  Position at = TokenPosition(c);
  NextToken(c);
  // Only an exit from this loop ends it; an enclosing one sees its own.
  ScopedValue exits(c.body.exitMarked, false);
  CompileStatements(c);
  if (!c.body.exitMarked) ReportAt(c, msg::kInfiniteLoop, at);
  ExpectKeyword(c, TK_ENDLOOP);
  EmitJump(c, false, head, OP_JMP);
  PatchToHere(c, saved.Break());
}

void ForStatement(ParseState& c) {
  frontend::OpenBlock open(c, "for");
  LoopTargets saved(c);
  NextToken(c);
  Symbol* v = AssignableVariable(c);
  NextToken(c);
  if (v) {
    CompileAssignment(c, true, *v);
    v->flags |= SF_USED;
  }
  bool up = EqualsNoCase(c.lex.token.text, "to");
  if (!up && !EqualsNoCase(c.lex.token.text, "downto"))
    ReportAtToken(c, msg::kExpected, {"'to' or 'downto'"});
  NextToken(c);
  // The loop's hidden slots are given back when it ends.
  ScopedValue slots(c.body.frame.temps.tempMark);
  int32_t endSlot = AllocLoopSlot(c);
  CompileNumeric(c);
  StoreSlot(c, endSlot, false);
  bool hasStep = false;
  int32_t stepSlot = 0;
  if (c.lex.token.kind == TK_BY) {
    NextToken(c);
    CompileNumeric(c);
    stepSlot = AllocLoopSlot(c);
    StoreSlot(c, stepSlot, false);
    hasStep = true;
  }
  if (!v) return;
  LoadIntVar(c, *v);
  int32_t test = MarkTarget(c, FIX_MARK);
  int32_t next = NewPlaceholder(c, c.body.fixups);
  c.body.continueTarget = next;
  PushAccumulator(c);
  LoadSlot(c, endSlot, false);
  if (up) EmitOpcode(c, OP_SWAP);
  EmitOpcode(c, OP_LT);
  int32_t exit = EmitJump(c, false, kNewPlaceholder, OP_JT);
  saved.NewBreak();
  CompileStatements(c);
  ExpectKeyword(c, TK_ENDFOR);
  PatchToHere(c, next);
  bool throughAddress = (v->type & TYM_VAR) != 0;
  if (throughAddress) {
    LoadSlot(c, v->address, v->isGlobal != 0);
    PushAccumulator(c);
  }
  LoadIntVar(c, *v);
  if (hasStep) {
    PushAccumulator(c);
    LoadSlot(c, stepSlot, false);
    EmitOpcode(c, up ? OP_ADD : OP_SUB);
  } else {
    EmitOpcode(c, up ? OP_INC : OP_DEC);
  }
  StoreIntVar(c, *v);
  EmitJump(c, false, test, OP_JMP);
  PatchToHere(c, exit);
  PatchToHere(c, saved.Break());
}

void DoStatement(ParseState& c) {
  frontend::OpenBlock open(c, "do");
  LoopTargets saved(c);
  NextToken(c);
  // The count's hidden slot is given back when the loop ends.
  ScopedValue slots(c.body.frame.temps.tempMark);
  int32_t slot = AllocLoopSlot(c);
  Operand count;
  ParseNumeric(c, count);
  StoreSlot(c, slot, false);
  if (EqualsNoCase(c.lex.token.text, "times"))
    NextToken(c);
  else
    ReportAtToken(c, msg::kExpected, {"'times'"});
  int32_t skip = 0;
  bool tested = !(count.constant && count.value > 0);
  if (tested) {
    PushAccumulator(c);
    EmitOpcode(c, OP_LDLIT0);
    EmitOpcode(c, OP_SWAP);
    EmitOpcode(c, OP_LT);
    skip = EmitJump(c, false, kNewPlaceholder, OP_JF);
  }
  int32_t head = MarkTarget(c, FIX_MARK);
  int32_t next = NewPlaceholder(c, c.body.fixups);
  c.body.continueTarget = next;
  saved.NewBreak();
  CompileStatements(c);
  ExpectKeyword(c, TK_ENDDO);
  PatchToHere(c, next);
  LoadSlot(c, slot, false);
  EmitOpcode(c, OP_DEC);
  StoreSlot(c, slot, false);
  EmitJump(c, false, head, OP_JT);
  if (tested) PatchToHere(c, skip);
  PatchToHere(c, saved.Break());
}

void CaseStatement(ParseState& c) {
  frontend::OpenBlock open(c, "case");
  // The selector's temporary is kept across the branches.
  ScopedValue marks(c.body.frame.temps.tempMark);
  int32_t end = kNewPlaceholder;
  bool endJump = false;
  NextToken(c);
  Operand selector;
  ParseExpression(c, selector);
  NormalizeBool(c, selector);
  c.body.frame.temps.tempMark = c.body.frame.temps.tempTop;
  PushAccumulator(c);
  int32_t noMatch = kNewPlaceholder, match = kNewPlaceholder, rangeFail = kNewPlaceholder;
  while (c.lex.token.kind == TK_WHEN) {
    AddLineRecord(c);
    do {
      if (rangeFail != kNewPlaceholder) {
        PatchToHere(c, rangeFail);
        rangeFail = kNewPlaceholder;
      }
      EmitOpcode(c, OP_DUP);
      Operand value;
      ParseListValue(c, value, selector.type);
      if (c.lex.token.kind == TK_DOTDOT) {
        EmitCaseCompare(c, false, false, value, selector);
        EmitOpcode(c, OP_NOT);
        rangeFail = EmitJump(c, true, rangeFail, OP_JF);
        EmitOpcode(c, OP_DUP);
        Operand high;
        ParseListValue(c, high, selector.type);
        EmitCaseCompare(c, true, false, high, selector);
        if (c.lex.token.kind == TK_COMMA) {
          match = EmitJump(c, true, match, OP_JF);
        } else {
          EmitOpcode(c, OP_NOT);
          rangeFail = EmitJump(c, true, rangeFail, OP_JF);
        }
      } else {
        EmitCaseCompare(c, false, true, value, selector);
        if (c.lex.token.kind == TK_COMMA) {
          EmitOpcode(c, OP_NOT);
          match = EmitJump(c, true, match, OP_JF);
        } else {
          noMatch = EmitJump(c, true, noMatch, OP_JF);
        }
      }
    } while (c.lex.token.kind == TK_COMMA);
    if (match != kNewPlaceholder) {
      PatchToHere(c, match);
      match = kNewPlaceholder;
    }
    EmitOpcode(c, OP_POP);
    CompileStatements(c);
    if (noMatch != kNewPlaceholder || rangeFail != kNewPlaceholder) {
      end = EmitJump(c, false, end, OP_JMP);
      endJump = true;
      if (noMatch != kNewPlaceholder) PatchToHere(c, noMatch);
      if (rangeFail != kNewPlaceholder) PatchToHere(c, rangeFail);
      noMatch = kNewPlaceholder;
      rangeFail = kNewPlaceholder;
    }
  }
  EmitOpcode(c, OP_POP);
  if (c.lex.token.kind == TK_OTHERWISE) {
    AddLineRecord(c);
    NextToken(c);
    CompileStatements(c);
  }
  ExpectKeyword(c, TK_ENDCASE);
  if (endJump) PatchToHere(c, end);
}

void ReturnStatement(ParseState& c) {
  // The value computed is the result.
  ScopedValue asWritten(c.body.lookBack.jumpsAsWritten, true);
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  if (Symbol* p = c.unit.currentProc) {
    if (p->type == TY_INTEGER)
      CompileNumeric(c);
    else if (p->type == TY_STRING)
      CompileString(c);
  }
  if (c.internalMode && c.lex.token.kind == TK_COMMA) {
    NextToken(c);
    PushAccumulator(c);
    CompileStatements(c);
    EmitOpcode(c, OP_POP);
  }
  ExpectToken(c, TK_RPAREN);
  EmitOpcode(c, OP_RET);
  c.body.exitMarked = true;
}

void GotoStatement(ParseState& c) {
  NextToken(c);
  if (c.lex.token.kind == TK_IDENT)
    GotoLabel(c, OP_JMP);
  else
    ReportAtToken(c, msg::kExpected, {"label identifier"});
  c.body.exitMarked = true;
}

void BreakOrContinue(ParseState& c, bool isBreak) {
  int32_t target = isBreak ? c.body.breakTarget : c.body.continueTarget;
  if (target == 0) {
    ReportAtToken(c, msg::kBreakOutsideLoop);
  } else {
    EmitJump(c, false, target, OP_JMP);
    if (isBreak) c.body.exitMarked = true;
  }
  NextToken(c);
}

}  // namespace

bool IsTerminator(ParseState& c) {
  int k = c.lex.token.kind;
  switch (k) {
    case TK_ELSE: case TK_ELSEIF: case TK_WHEN: case TK_OTHERWISE: case TK_UNTIL:
    case TK_ENDIF: case TK_ENDDO: case TK_ENDFOR: case TK_ENDCASE: case TK_ENDLOOP:
    case TK_ENDWHILE: case TK_DLL: case TK_BINARY: case TK_RPAREN: case TK_EOF:
      return true;
    default:
      break;
  }
  int ctx = c.unit.declContext;
  if (k == TK_END) return ctx == CTX_PROC || ctx == CTX_KEYS || ctx == CTX_CMDMAP;
  if (k == TK_LBRACKET) return ctx == CTX_CMDMAP;
  if (ctx == CTX_KEYS) {
    switch (k) {
      case TK_MENU: case TK_PROC: case TK_CONFIG: case TK_KEYDEF: case TK_PUBLIC:
      case TK_KW_STRING: case TK_DATADEF: case TK_FORWARD: case TK_HELPDEF: case TK_INTEGER:
      case TK_MENUBAR: case TK_CONSTANT: case TK_PROTECTED: case TK_KEY:
        return true;
      default:
        break;
    }
  }
  return false;
}

int CompileStatements(ParseState& c) {
  NestingLevel level(c);
  while (!IsTerminator(c)) {
    StatementStart(c);
    int k = c.lex.token.kind;
    if (k != TK_LOOP && k != TK_REPEAT) AddLineRecord(c);
    switch (k) {
      case TK_IDENT: IdentifierStatement(c); break;
      case TK_DO: DoStatement(c); break;
      case TK_IF: IfStatement(c); break;
      case TK_FOR: ForStatement(c); break;
      case TK_IIF: {
        Operand discarded;
        ParseOperand(c, discarded);
        break;
      }
      case TK_CASE: CaseStatement(c); break;
      case TK_GOTO: GotoStatement(c); break;
      case TK_HALT:
        NextToken(c);
        EmitOpcode(c, OP_HALT);
        c.body.exitMarked = true;
        break;
      case TK_LOOP: LoopStatement(c); break;
      case TK_BREAK: BreakOrContinue(c, true); break;
      case TK_WHILE: WhileStatement(c); break;
      case TK_REPEAT: RepeatStatement(c); break;
      case TK_RETURN: ReturnStatement(c); break;
      case TK_CONTINUE: BreakOrContinue(c, false); break;
      case TK_HASH: CompileDirective(c); break;
      default: frontend::ReportUnexpected(c); break;
    }
  }
  return c.lex.token.kind;
}

namespace {

// What an assignment stores into: the target's family, and whether it is a
// var parameter (or an integer array), whose slot holds an address.
enum AssignTarget : int32_t {
  kIntVariable = TY_INT_FAMILY,
  kStringVariable = TY_STR_FAMILY,
  kIntThroughAddress = TYM_VAR | TY_INT_FAMILY,
  kStringVarParam = TYM_VAR | TY_STR_FAMILY,
};
constexpr int32_t kAssignTargetMask = TYM_VAR | TY_FAMILY_MASK;

// `s[i]`, `s[i:n]` or `s[i..j]` before the `=`: the first position and the
// length are pushed (a length of 1 for a single character).
void CompileSubstringTarget(ParseState& c) {
  ExpectToken(c, TK_LBRACKET);
  CompileNumeric(c);
  PushAccumulator(c);
  switch (c.lex.token.kind) {
    case TK_COLON:
      NextToken(c);
      CompileNumeric(c);
      break;
    case TK_RBRACKET: EmitOpcode(c, OP_LDLIT1); break;
    case TK_DOTDOT:
      NextToken(c);
      PushAgain(c);
      CompileNumeric(c);
      EmitOpcode(c, OP_SUB);
      EmitOpcode(c, OP_DEC);
      break;
    default: ReportUnexpected(c); break;
  }
  PushAccumulator(c);
  ExpectToken(c, TK_RBRACKET);
}

// `a[i]` of an integer array before the `=`: the element's address is pushed.
void CompileElementTarget(ParseState& c, const Symbol& s) {
  LoadAddress(c, s);
  PushAccumulator(c);
  ExpectToken(c, TK_LBRACKET);
  CompileNumeric(c);
  ExpectToken(c, TK_RBRACKET);
  EmitOpcode(c, OP_INDEX);
  EmitWord(c, s.size * s.count);
  PushAccumulator(c);
}

// After the `=`: the address a string or a var parameter is stored through.
void PushTargetAddress(ParseState& c, const Symbol& s, bool array, const Position& at) {
  if ((s.type & TYM_VAR) && !array) {
    LoadSlot(c, s.address, s.isGlobal != 0);
    PushAccumulator(c);
  } else if (IsStrFamily(s.type)) {
    if (s.type & TYM_INDIRECT) ReportAt(c, msg::kReassignConstString, at);
    LoadAddress(c, s);
    PushAccumulator(c);
  }
}

// The store of the value in A into the target.
void StoreValue(ParseState& c, const Symbol& s, bool substring, Operand& value) {
  switch (s.type & kAssignTargetMask) {
    case kIntVariable:
    case kIntThroughAddress: StoreIntVar(c, s); break;
    case kStringVariable:
      if (substring) {
        CharToString(c, true, value);
        StoreSubstring(c, s.size);
      } else {
        StoreString(c, s.size, value.type);
      }
      break;
    case kStringVarParam:
      if (substring) CharToString(c, true, value);
      PushAccumulator(c);
      LoadCapacitySlot(c, s);
      if (substring)
        StoreSubstringDyn(c);
      else
        StoreStringDyn(c, value.type);
      break;
    default: ReportAtToken(c, msg::kInvalidAssignment); break;
  }
}

}  // namespace

void CompileAssignment(ParseState& c, bool subscriptAllowed, Symbol& s) {
  // The value of a condition is stored: no jump may rewrite its code.
  ScopedValue asWritten(c.body.lookBack.jumpsAsWritten, true);
  Position at = TokenPosition(c);
  bool substring = false;
  bool array = (s.type & TYM_ARRAY) != 0;
  if (subscriptAllowed && c.lex.token.kind == TK_LBRACKET) {
    if (IsStrFamily(s.type)) {
      substring = true;
      CompileSubstringTarget(c);
    } else if (array) {
      CompileElementTarget(c, s);
    }
  }
  ExpectToken(c, TK_EQUALS);
  PushTargetAddress(c, s, array, at);
  Operand value;
  ParseExpression(c, value);
  NormalizeBool(c, value);
  StoreValue(c, s, substring, value);
  CheckSameFamily(c, at, s.type, value.type);
  s.flags |= SF_SET;
  c.body.conditionFlag = 0;
}

}  // namespace zk::codegen
