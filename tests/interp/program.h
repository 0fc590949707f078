// The model of a generated test program: globals, procedures with their
// parameters and locals, statements and expressions. The generator builds
// it, the printer turns it into source text, the evaluator runs it directly,
// and the reducer shrinks it while a difference persists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::interp::gen {

// Static types. A one-character literal and chr() are characters, which
// the language keeps apart from strings in a few places.
enum class Ty : uint8_t { Int, Str, Char };

enum class VarKind : uint8_t {
  Int,          // integer variable (global or local)
  Str,          // string variable with a declared size
  Const,        // integer constant
  ParamInt,     // integer parameter (by value)
  ParamVarInt,  // var integer parameter
  ParamStr,     // string parameter (passed by address, read-only)
  ParamVarStr,  // var string parameter
};

struct Var {
  std::string name;
  VarKind kind = VarKind::Int;
  int size = 0;       // strings: the declared size
  int32_t value = 0;  // constants; global integers: the initial value
  std::string text;   // global strings: the initial value
  bool hidden = false;  // a loop counter or guard: random statements never assign it
};

inline bool IsStrVar(VarKind k) {
  return k == VarKind::Str || k == VarKind::ParamStr || k == VarKind::ParamVarStr;
}

struct VarRef {
  bool global = false;
  int index = -1;
  bool operator==(const VarRef&) const = default;
};

// Operators, with the spelling and binding of the language.
enum Op : int {
  OpNeg, OpBitNot, OpNot, OpPos,                  // unary: - ~ not +
  OpMul, OpDiv, OpMod,                            // * / mod
  OpAdd, OpSub,                                   // + - (+ also joins strings)
  OpShl, OpShr,                                   // shl shr
  OpLt, OpGt, OpLe, OpGe,                         // < > <= >=
  OpEq, OpNe,                                     // == <>
  OpBitAnd, OpBitXor, OpBitOr,                    // & ^ |
  OpAnd, OpOr,                                    // and or (short-circuit)
};
const char* OpText(int op);
// Binding of a binary operator: a smaller number binds tighter.
int OpPrecedence(int op);
inline bool IsComparison(int op) { return op >= OpLt && op <= OpNe; }

enum class EK : uint8_t {
  None,         // an absent part (the high end of a single case item)
  Num,          // integer literal
  Text,         // string literal (one character: a character literal)
  Var,          // variable or constant
  Unary,        // op: OpNeg, OpBitNot, OpNot or OpPos; kids: operand
  Binary,       // op; kids: left, right
  In,           // kids: x, then low/high pairs (high None for a single value)
  Iif,          // kids: condition, a, b
  CallProc,     // proc; kids: arguments (a variable for var parameters)
  CallBuiltin,  // text: the name as written in the source; kids: arguments
  Length,       // kids: string
  Asc,          // kids: string
  Chr,          // kids: integer
  Abs,          // kids: integer
  MinMax,       // op 0 min, 1 max; kids: two integers
  Sizeof,       // var: a string variable
  StrOf,        // str(); kids: integer
  Substr,       // var; op 0 s[i], 1 s[i:n], 2 s[i..j]; kids: i [, n or j]
  Format,       // Format(); kids: items; fmt: four numbers per item
  Paren,        // kids: inner expression
};

constexpr int kNoField = -99999;

struct Expr {
  EK k = EK::None;
  Ty type = Ty::Int;
  int op = 0;
  int32_t num = 0;
  std::string text;
  VarRef var;
  int proc = -1;
  std::vector<Expr> kids;
  // Format lists, per item: width, fill character, base (kNoField when
  // absent) and the separator that follows it (0 ',' and 1 ';').
  std::vector<int> fmt;
};

enum class SK : uint8_t {
  Assign,       // var = e[0]
  SubAssign,    // var[...] = value; form 0 [i], 1 [i:n], 2 [i..j]; e: i [, n or j], value
  If,           // e: conditions; bodies: one per condition, then the else body if hasElse
  While,        // e[0]; bodies[0]
  Repeat,       // bodies[0]; until e[0]
  Loop,         // bodies[0]
  For,          // var = e[0] to/downto (form 0/1) e[1] [by e[2]]; bodies[0]
  Do,           // do e[0] times; bodies[0]
  Case,         // e[0] selector, then low/high pairs; counts: items per when; bodies: whens, then otherwise
  Break,
  Continue,
  Goto,         // label
  Label,        // label
  Return,       // e: value, if the procedure has a result
  Halt,
  CallProc,     // proc; e: arguments
  CallBuiltin,  // name; e: arguments; fmt as for Format expressions
};

struct Stmt {
  SK k = SK::Halt;
  VarRef var;
  int form = 0;
  std::vector<Expr> e;
  std::vector<std::vector<Stmt>> bodies;
  std::vector<int> counts;
  bool hasElse = false;
  std::string label;
  int proc = -1;
  std::string name;
  std::vector<int> fmt;
};

struct Proc {
  std::string name;
  Ty result = Ty::Int;
  bool typed = false;  // has a result of type `result`
  int params = 0;      // vars[0..params) are the parameters, in order
  std::vector<Var> vars;
  std::vector<Expr> inits;  // per local (vars[params + k]); None: no initial value
  std::vector<Stmt> body;
  bool pure = true;  // leaves every string the caller can see alone
  bool isPublic = false;
};

struct Program {
  std::vector<Var> globals;
  std::vector<Proc> procs;   // procs[0] is the entry, called without arguments
  std::vector<int> order;    // the order of the definitions in the source
  bool forwards = false;     // declare every procedure with `forward` first
};

// Size in bytes of a global's data, which lie in declaration order from
// code offset 0.
int GlobalBytes(const Var& v);

}  // namespace zk::interp::gen
