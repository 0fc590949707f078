// Expressions: parsed by operator precedence, compiled into code that
// leaves the value in the accumulator A, with the operand types decided,
// constants folded and a few peephole rewrites applied.
#pragma once

#include <cstdint>
#include <string>

#include "driver/messages.h"

namespace zk {
struct Context;
struct Symbol;
}

namespace zk::codegen {

// What is known of an expression's result while its code can still be cut.
//   start        code offset where the operand's code began (folding cuts back here)
//   type         TY_* code; 0 after an error
//   boolPending  0x80 when the value came from a comparison, `and` or `or`
//                and may still need TOBOOL to become 0 or 1
//   constant     1 when the value is known now (value, text)
//   length       strings: text length or capacity; characters 1; integers 4
//   value        integer or character value
//   text         a constant string's text
//   owned        1 when the text was made for this operand (ReleaseOperand drops it)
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

int32_t ParseExpression(Context& c, Operand& op);
int32_t ParseOperand(Context& c, Operand& op);
int32_t ParseNumeric(Context& c, Operand& op);
void CompileNumeric(Context& c);
int32_t ParseConstant(Context& c);
int32_t ParseStringOrNumeric(Context& c, Operand& op);
int32_t ParseStringExpr(Context& c, Operand& op);
void CompileString(Context& c);
int32_t ParseConstString(Context& c, Operand& op);
void ParseCharExpr(Context& c, Operand& op);
void CompileChar(Context& c);
void ParseParenthesized(Context& c, Operand& op, Position& first);
void CompileCondition(Context& c);
void CheckSameFamily(Context& c, const Position& at, int32_t typeA, int32_t typeB);
// One value of a `case` or `in` list: steps past the `when`, `in`, `,` or
// `..` before it and checks its family against the selector's.
void ParseListValue(Context& c, Operand& value, int32_t selectorType);

void CharToString(Context& c, bool emit, Operand& op);
void StringToChar(Context& c, bool emit, Operand& op);
void ReleaseOperand(Operand& op);
void NormalizeBool(Context& c, Operand& op);
// Emits a constant operand again after cutting the code back to its start.
void ReEmitConstant(Context& c, Operand& op);
// The comparison shared by `case` and `in`: the selector is on the stack,
// the value in A. `equality`: EQ/SEQ, else LT/SLT; `swap` exchanges them first.
void EmitCaseCompare(Context& c, bool swap, bool equality, Operand& value,
                     Operand& selector);

}  // namespace zk::codegen
