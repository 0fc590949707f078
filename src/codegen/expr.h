// Expressions: parsed by operator precedence, compiled into code that
// leaves the value in the accumulator A, with the operand types decided,
// constants folded and a few peephole rewrites applied.
#pragma once

#include <cstdint>
#include <string>

#include "base/messages.h"

namespace zk {
struct Symbol;
}

namespace zk::codegen {

struct ParseState;

// What is known of an expression's result while its code can still be cut.
//   start        code offset where the operand's code began (folding cuts back here)
//   type         TY_* code; 0 after an error
//   boolPending  kBoolPending when the value came from a comparison, `and`
//                or `or` and may still need TOBOOL to become 0 or 1
//   constant     1 when the value is known now (value, text)
//   length       strings: text length or capacity; characters 1; integers 4
//   value        integer or character value
//   text         a constant string's text
//   owned        1 when the text was made for this operand (ReleaseOperand drops it)
constexpr int32_t kBoolPending = 0x80;

struct Operand {
  int32_t start = 0;
  int32_t type = 0;
  int32_t boolPending = 0;
  int32_t constant = 0;
  int32_t length = 0;
  int32_t value = 0;
  std::string text;
  int32_t owned = 0;
};

int32_t ParseExpression(ParseState& c, Operand& op);
int32_t ParseOperand(ParseState& c, Operand& op);
int32_t ParseNumeric(ParseState& c, Operand& op);
void CompileNumeric(ParseState& c);
int32_t ParseConstant(ParseState& c);
int32_t ParseStringOrNumeric(ParseState& c, Operand& op);
int32_t ParseStringExpr(ParseState& c, Operand& op);
void CompileString(ParseState& c);
int32_t ParseConstString(ParseState& c, Operand& op);
void ParseCharExpr(ParseState& c, Operand& op);
void CompileChar(ParseState& c);
void ParseParenthesized(ParseState& c, Operand& op, Position& first);
void CompileCondition(ParseState& c);
void CheckSameFamily(ParseState& c, const Position& at, int32_t typeA, int32_t typeB);
// One value of a `case` or `in` list: steps past the `when`, `in`, `,` or
// `..` before it and checks its family against the selector's.
void ParseListValue(ParseState& c, Operand& value, int32_t selectorType);

void CharToString(ParseState& c, bool emit, Operand& op);
void StringToChar(ParseState& c, bool emit, Operand& op);
void ReleaseOperand(Operand& op);
void NormalizeBool(ParseState& c, Operand& op);
// Emits a constant operand again after cutting the code back to its start.
void ReEmitConstant(ParseState& c, Operand& op);
// The comparison shared by `case` and `in`: the selector is on the stack,
// the value in A. `equality`: EQ/SEQ, else LT/SLT; `swap` exchanges them first.
void EmitCaseCompare(ParseState& c, bool swap, bool equality, Operand& value,
                     const Operand& selector);

}  // namespace zk::codegen
