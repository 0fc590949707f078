/*
 * Builds a random Program from a seed so that the evaluator and the compiled code can be compared
 * on it. Run declares globals and procedure signatures first, with procedure 0 the public,
 * parameterless t, and then fills bodies from the last procedure to the first. Calls only go to
 * procedures with a higher index, so calls never recurse. Expression builders take only variables
 * that Vars reports as in reach, and statement builders track open loops, labels, read-only loop
 * variables and hidden counters. Hidden counter locals guard every while, repeat and loop and
 * every backward goto, so each runs only a bounded number of times.
 */
#include "generate.h"

#include <algorithm>
#include <random>

namespace zk::interp::gen {

namespace {

// Declared sizes of string variables, picked uniformly.
const int kStrSizes[] = {2, 3, 5, 8, 10, 20, 40, 100, 255};
// Characters of random texts; the terminating zero is excluded where it is indexed.
const char kAlphabet[] = "abcqxyzAQ019 .";

Var MakeVar(const std::string& name, VarKind kind) {
  Var v;
  v.name = name;
  v.kind = kind;
  return v;
}

Expr Leaf(EK k, Ty t) {
  Expr e;
  e.k = k;
  e.type = t;
  return e;
}

Expr Num(int32_t v) {
  Expr e = Leaf(EK::Num, Ty::Int);
  e.num = v;
  return e;
}

Expr Text(const std::string& s) {
  Expr e = Leaf(EK::Text, s.size() == 1 ? Ty::Char : Ty::Str);
  e.text = s;
  return e;
}

Expr VarExpr(const VarRef& r, Ty t) {
  Expr e = Leaf(EK::Var, t);
  e.var = r;
  return e;
}

Expr Un(int op, Expr a) {
  Expr e = Leaf(EK::Unary, Ty::Int);
  e.op = op;
  e.kids.push_back(std::move(a));
  return e;
}

// The node is a string only for + with a non-integer left side, that is a join; every other
// operator gives an integer.
Expr Bin(int op, Expr a, Expr b) {
  Expr e = Leaf(EK::Binary, Ty::Int);
  if (op == OpAdd && a.type != Ty::Int) e.type = Ty::Str;
  e.op = op;
  e.kids.push_back(std::move(a));
  e.kids.push_back(std::move(b));
  return e;
}

Stmt Assign(const VarRef& r, Expr value) {
  Stmt s;
  s.k = SK::Assign;
  s.var = r;
  s.e.push_back(std::move(value));
  return s;
}

const Expr& Strip(const Expr& e) { return e.k == EK::Paren ? Strip(e.kids[0]) : e; }

// A string that the compiler knows to be empty: asc() of it does not
// compile. A join is empty when both its sides are; a character never is.
bool EmptyConstString(const Expr& e) {
  const Expr& s = Strip(e);
  if (s.k == EK::Text) return s.text.empty();
  if (s.k == EK::Binary && s.type == Ty::Str) return EmptyConstString(s.kids[0]) && EmptyConstString(s.kids[1]);
  return false;
}

class Generator {
 public:
  // Every choice draws from rng_, so one seed always gives the same program.
  explicit Generator(uint64_t seed) : rng_(seed) {}

  Program Run() {
    // 1..4 integer globals, 1..3 string globals and 0..2 constants.
    int ints = 1 + R(4), strs = 1 + R(3), consts = R(3);
    for (int k = 0; k < ints; ++k) {
      Var v = MakeVar("gi" + std::to_string(k + 1), VarKind::Int);
      if (P(0.3)) v.value = SmallNum();
      p_.globals.push_back(v);
    }
    for (int k = 0; k < strs; ++k) {
      Var v = MakeVar("gs" + std::to_string(k + 1), VarKind::Str);
      v.size = StrSize();
      // Initial text is never longer than the declared size.
      if (P(0.85)) v.text = RandomText(std::min(v.size, 2 + R(5)));
      p_.globals.push_back(v);
    }
    for (int k = 0; k < consts; ++k) {
      Var v = MakeVar("gc" + std::to_string(k + 1), VarKind::Const);
      v.value = SmallNum();
      p_.globals.push_back(v);
    }
    int procs = 1 + R(4);
    p_.procs.resize(static_cast<size_t>(procs));
    for (int k = 0; k < procs; ++k) {
      Proc& pr = p_.procs[static_cast<size_t>(k)];
      // Procedure 0 stays untyped and impure and has no parameters.
      if (k == 0) {
        pr.name = "t";
        pr.isPublic = true;
        pr.pure = false;
        continue;
      }
      pr.name = "f" + std::to_string(k);
      // 0..7 gives a typed integer procedure, 8..12 a typed string one and 13..19 an untyped one.
      int t = R(20);
      pr.typed = t < 13;
      pr.result = t < 8 ? Ty::Int : Ty::Str;
      pr.pure = pr.typed ? !P(0.15) : P(0.3);
      int params = R(5);
      const char* names[] = {"pa", "pb", "pc", "pd", "pe"};
      for (int j = 0; j < params; ++j) {
        Var v = MakeVar(names[j], VarKind::ParamInt);
        // Pure procedures draw from the first three kinds only, so they never take a var string
        // parameter.
        int kind = R(pr.pure ? 3 : 4);
        v.kind = kind == 0 ? VarKind::ParamInt
                 : kind == 1 ? VarKind::ParamVarInt
                 : kind == 2 ? VarKind::ParamStr
                             : VarKind::ParamVarStr;
        pr.vars.push_back(v);
      }
      pr.params = params;
    }
    // Bodies are built last to first; Callees and CallStmt only take higher indices.
    for (int k = procs - 1; k >= 0; --k) Body(k);
    // `order` lists procedures last first, so each is declared before its callers unless it is
    // shuffled with `forwards` set.
    for (int k = procs - 1; k >= 0; --k) p_.order.push_back(k);
    if (P(0.3)) {
      p_.forwards = true;
      std::shuffle(p_.order.begin(), p_.order.end(), rng_);
    }
    return p_;
  }

 private:
  // Returns 0..n-1, or 0 without drawing when n is at most 1.
  int R(int n) { return n <= 1 ? 0 : static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool P(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(R(static_cast<int>(v.size())))]; }

  int StrSize() { return kStrSizes[R(sizeof kStrSizes / sizeof kStrSizes[0])]; }

  std::string RandomText(int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += kAlphabet[R(sizeof kAlphabet - 1)];
    return s;
  }

  // -5..24.
  int32_t SmallNum() { return R(30) - 5; }

  // A printable character that a string literal can hold as it is.
  int32_t SafeChar() {
    // 33..126, with '"' and '\' replaced by 'q'.
    int32_t c = 33 + R(94);
    return c == '"' || c == '\\' ? 'q' : c;
  }

  // 65% of draws give -4..20, 20% give 0..299, and the rest come from the list of boundary values.
  int32_t AnyNum() {
    static const int32_t kSpecial[] = {127,    128,    -128,    -129,       255,        256,
                                       32767,  32768,  -32768,  -32769,     65535,      65536,
                                       100000, -70000, 1 << 20, 2147483647, -2147483647};
    int r = R(100);
    if (r < 65) return R(25) - 4;
    if (r < 85) return R(300);
    return kSpecial[R(sizeof kSpecial / sizeof kSpecial[0])];
  }

  // ---- variables in reach ----

  Proc& P0() { return p_.procs[static_cast<size_t>(cur_)]; }

  const Var& VarOf(const VarRef& r) {
    return r.global ? p_.globals[static_cast<size_t>(r.index)] : P0().vars[static_cast<size_t>(r.index)];
  }

  // True for loop variables whose body is being built, so the body cannot assign them.
  bool ReadOnly(const VarRef& r) const {
    return std::find(readonly_.begin(), readonly_.end(), r) != readonly_.end();
  }

  // While locals are being declared, declared_ counts the locals done so far, so an initialiser
  // sees only earlier ones. A hidden local is in reach only while it is on visibleHidden_.
  bool Visible(const VarRef& r) {
    if (r.global) return true;
    const Var& v = VarOf(r);
    if (r.index >= declared_) return false;
    return !v.hidden || std::find(visibleHidden_.begin(), visibleHidden_.end(), r) != visibleHidden_.end();
  }

  // A local string declared without a value: the compiler takes a use of it
  // that no assignment in the procedure backs for an error, so such strings
  // are only ever assigned (`assignOnly`).
  bool Uninitialised(const VarRef& r) {
    const Proc& pr = P0();
    return !r.global && r.index >= pr.params && pr.vars[static_cast<size_t>(r.index)].kind == VarKind::Str &&
           pr.inits[static_cast<size_t>(r.index - pr.params)].k == EK::None;
  }

  // `assignable` drops constants, by-value string parameters, hidden and read-only variables, and,
  // in a pure procedure, string globals. Uninitialised strings are returned only when `assignOnly`
  // is set.
  std::vector<VarRef> Vars(bool str, bool assignable, bool assignOnly = false) {
    std::vector<VarRef> out;
    auto consider = [&](const VarRef& r) {
      const Var& v = VarOf(r);
      if (IsStrVar(v.kind) != str || !Visible(r)) return;
      if (Uninitialised(r) && !assignOnly) return;
      if (assignable) {
        if (v.kind == VarKind::Const || v.kind == VarKind::ParamStr || v.hidden || ReadOnly(r)) return;
        if (str && r.global && P0().pure) return;
      }
      out.push_back(r);
    };
    for (int k = 0; k < static_cast<int>(p_.globals.size()); ++k) consider({true, k});
    for (int k = 0; k < static_cast<int>(P0().vars.size()); ++k) consider({false, k});
    return out;
  }

  // Appends an integer local k<n> that starts at 0 and returns its index; Vars skips it unless it
  // is on visibleHidden_.
  VarRef NewHidden() {
    Proc& pr = P0();
    Var v = MakeVar("k" + std::to_string(++hidden_), VarKind::Int);
    v.hidden = true;
    pr.vars.push_back(v);
    pr.inits.push_back(Num(0));
    return {false, static_cast<int>(pr.vars.size()) - 1};
  }

  // In an expression a callee must be typed, pure and of the wanted result type; a pure caller
  // only gets pure callees.
  std::vector<int> Callees(bool inExpr, Ty result) {
    std::vector<int> out;
    for (int k = cur_ + 1; k < static_cast<int>(p_.procs.size()); ++k) {
      const Proc& pr = p_.procs[static_cast<size_t>(k)];
      if (inExpr && (!pr.typed || pr.result != result || !pr.pure)) continue;
      if (P0().pure && !pr.pure) continue;
      out.push_back(k);
    }
    return out;
  }

  // ---- expressions ----

  Expr IntLeaf() {
    std::vector<VarRef> vars = Vars(false, false);
    if (!vars.empty() && P(0.65)) return VarExpr(Pick(vars), Ty::Int);
    return Num(AnyNum());
  }

  Expr SmallInt() {
    std::vector<VarRef> vars = Vars(false, false);
    if (!vars.empty() && P(0.4)) return Bin(OpBitAnd, VarExpr(Pick(vars), Ty::Int), Num(3));
    return Num(R(5));
  }

  // Returns a None leaf when a var parameter has no assignable variable to bind, and Num(0)
  // otherwise; callers test only the kind.
  Expr Args(int proc, int depth, std::vector<Expr>& out) {
    const Proc& pr = p_.procs[static_cast<size_t>(proc)];
    for (int k = 0; k < pr.params; ++k) {
      VarKind kind = pr.vars[static_cast<size_t>(k)].kind;
      if (kind == VarKind::ParamInt) {
        out.push_back(Int(depth - 1));
      } else if (kind == VarKind::ParamStr) {
        out.push_back(StrOrChar(depth - 1));
      } else {
        std::vector<VarRef> vars = Vars(kind == VarKind::ParamVarStr, true);
        if (vars.empty()) return Leaf(EK::None, Ty::Int);
        out.push_back(VarExpr(Pick(vars), kind == VarKind::ParamVarStr ? Ty::Str : Ty::Int));
      }
    }
    return Num(0);
  }

  bool CallExpr(Ty result, int depth, Expr& e) {
    std::vector<int> callees = Callees(true, result);
    if (callees.empty()) return false;
    e = Leaf(EK::CallProc, result);
    e.proc = Pick(callees);
    return Args(e.proc, depth, e.kids).k != EK::None;
  }

  // At depth 0 and in 20% of other cases it is a plain integer; otherwise 50% give a comparison (a
  // quarter of them on strings), 20% an and/or and 10% a not.
  Expr Truth(int depth) {
    int r = R(10);
    if (depth <= 0 || r < 2) return Int(depth);
    if (r < 7) {
      if (P(0.25)) return StrCompare(depth);
      return Cmp(OpLt + R(6), Int(depth - 1), Int(depth - 1));
    }
    if (r < 9) return Bin(P(0.5) ? OpAnd : OpOr, Truth(depth - 1), Truth(depth - 1));
    return Un(OpNot, Truth(depth - 1));
  }

  // A comparison of integers.
  Expr Cmp(int op, Expr a, Expr b) { return Bin(op, std::move(a), std::move(b)); }

  // A comparison of strings or characters, either on either side.
  Expr StrCompare(int depth) {
    Expr a = StrOrChar(depth - 1);
    Expr b = StrOrChar(depth - 1);
    return Bin(OpLt + R(6), std::move(a), std::move(b));
  }

  // chr() of a number computed at run time: a digit or a letter from 0 on.
  Expr ChrOfValue(int depth) {
    Expr e = Leaf(EK::Chr, Ty::Char);
    // chr(48 + (x & 7)) always lies in 48..55, inside chr's 1..127.
    e.kids.push_back(Bin(OpAdd, Num(48), Bin(OpBitAnd, Int(depth), Num(7))));
    return e;
  }

  // Every nested call lowers depth, so depth 0 ends in a leaf.
  Expr Int(int depth) {
    if (depth <= 0 || P(0.25)) return IntLeaf();
    int r = R(100);
    if (r < 10) {
      int op = OpNeg + R(4);
      Expr a = Int(depth - 1);
      return Un(op, std::move(a));
    }
    if (r < 35) {
      static const int kOps[] = {OpMul, OpDiv, OpMod, OpAdd, OpSub, OpAdd, OpSub, OpShl, OpShr,
                                 OpBitAnd, OpBitXor, OpBitOr};
      int op = kOps[R(sizeof kOps / sizeof kOps[0])];
      Expr a = Int(depth - 1);
      // Shift counts are mostly constants 0..31, and divisors are mostly constants in 1..9 or
      // -9..-1.
      Expr b = (op == OpShl || op == OpShr)   ? (P(0.8) ? Num(R(32)) : SmallInt())
               : (op == OpDiv || op == OpMod) ? (P(0.7) ? Num(P(0.5) ? 1 + R(9) : -1 - R(9)) : Int(depth - 1))
                                              : Int(depth - 1);
      if (op == OpAdd || op == OpSub) {
        if (P(0.15)) b = Num(0);
        else if (P(0.15)) b = Num(1);
        if (P(0.1)) a = Num(R(2));
      }
      return Bin(op, std::move(a), std::move(b));
    }
    // Shapes that once compiled wrongly, each a little more often than
    // chance would write it: an and/or with an iif() of 0 or 1, a value
    // compiled to a literal without being a constant tested against 0, an
    // and/or compared with 0, joins on both sides of an and/or.
    if (r < 50 && P(0.04)) {
      Expr e = Leaf(EK::Iif, Ty::Int);
      e.kids = {Truth(depth - 1), Num(R(2)), Int(depth - 1)};
      return Bin(P(0.5) ? OpAnd : OpOr, std::move(e), Truth(depth - 1));
    }
    if (r < 50 && P(0.04)) {
      Expr len = Leaf(EK::Length, Ty::Int);
      len.kids.push_back(ChrOfValue(depth - 1));
      Expr folded = P(0.5) ? Bin(OpLt + R(6), Text(RandomText(2)), Text(RandomText(2))) : std::move(len);
      return Cmp(P(0.5) ? OpEq : OpNe, std::move(folded), Num(0));
    }
    if (r < 50 && P(0.04))
      return Cmp(P(0.5) ? OpEq : OpNe, Bin(P(0.5) ? OpAnd : OpOr, Int(depth - 1), Int(depth - 1)), Num(0));
    if (r < 50 && P(0.04)) {
      auto joined = [&] { return Bin(OpLt + R(6), Bin(OpAdd, StrOrChar(0), StrOrChar(0)), StrLeaf()); };
      return Bin(P(0.5) ? OpAnd : OpOr, joined(), joined());
    }
    if (r < 50) {
      int op = OpLt + R(6);
      Expr a = Int(depth - 1);
      Expr b = P(0.2) ? Num(0) : Int(depth - 1);
      return Cmp(op, std::move(a), std::move(b));
    }
    if (r < 58) return Bin(P(0.5) ? OpAnd : OpOr, Int(depth - 1), Int(depth - 1));
    if (r < 62) return Truth(depth);
    if (r < 66) return StrCompare(depth);
    if (r < 70) return InExpr(depth);
    if (r < 73) {
      Expr e = Leaf(EK::Iif, Ty::Int);
      e.kids.push_back(Truth(depth - 1));
      e.kids.push_back(Int(depth - 1));
      e.kids.push_back(Int(depth - 1));
      return e;
    }
    if (r < 78) {
      Expr e;
      if (CallExpr(Ty::Int, depth, e)) return e;
      return IntLeaf();
    }
    if (r < 84) return IntBuiltin(depth);
    if (r < 87) {
      Expr e = Leaf(EK::Length, Ty::Int);
      e.kids.push_back(StrOrChar(depth - 1));
      return e;
    }
    if (r < 90) {
      Expr e = Leaf(EK::Asc, Ty::Int);
      Expr a = StrOrChar(depth - 1);
      // asc of a string the compiler knows to be empty would not compile, so "a" replaces it.
      if (EmptyConstString(a)) a = Text("a");
      e.kids.push_back(std::move(a));
      return e;
    }
    if (r < 92) {
      Expr e = Leaf(EK::Abs, Ty::Int);
      e.kids.push_back(Int(depth - 1));
      return e;
    }
    if (r < 95) {
      Expr e = Leaf(EK::MinMax, Ty::Int);
      e.op = R(2);
      e.kids.push_back(Int(depth - 1));
      e.kids.push_back(Int(depth - 1));
      return e;
    }
    if (r < 97) {
      std::vector<VarRef> vars;
      // By-value string parameters are excluded from sizeof.
      for (const VarRef& v : Vars(true, false))
        if (VarOf(v).kind != VarKind::ParamStr) vars.push_back(v);
      if (vars.empty()) return IntLeaf();
      Expr e = Leaf(EK::Sizeof, Ty::Int);
      e.var = Pick(vars);
      return e;
    }
    Expr e = Leaf(EK::Paren, Ty::Int);
    e.kids.push_back(Int(depth - 1));
    return e;
  }

  Expr IntBuiltin(int depth) {
    static const char* const kNames[] = {"Pos", "CmpiStr", "EquiStr", "StrCount", "Val", "isDigit"};
    Expr e = Leaf(EK::CallBuiltin, Ty::Int);
    // R(6) covers the six names exactly.
    e.text = kNames[R(6)];
    e.kids.push_back(StrOrChar(depth - 1));
    // Argument shapes follow the kinds FindUse lists: Val takes a string and an integer, isDigit
    // one string, the rest two strings.
    if (e.text == "Val")
      e.kids.push_back(Int(depth - 1));
    else if (e.text != "isDigit")
      e.kids.push_back(StrOrChar(depth - 1));
    return e;
  }

  // `x in items`, for integers or strings.
  Expr InExpr(int depth) {
    // Laid out as the evaluator's In reads it: x, then a low/high pair per item, with a None high
    // for a single value.
    Expr e = Leaf(EK::In, Ty::Int);
    bool str = P(0.35);
    Expr x = str ? StrOrChar(depth - 1) : Int(depth - 1);
    e.kids.push_back(std::move(x));
    int items = 1 + R(3);
    for (int k = 0; k < items; ++k) {
      bool range = P(0.35);
      e.kids.push_back(Item(str, depth));
      e.kids.push_back(range ? Item(str, depth) : Leaf(EK::None, Ty::Int));
    }
    return e;
  }

  Expr Item(bool str, int depth) {
    if (!str) return P(0.7) ? Num(R(20) - 3) : Int(depth - 1);
    if (P(0.7)) return Text(RandomText(R(4)));
    return StrOrChar(depth - 1);
  }

  Expr StrLeaf() {
    std::vector<VarRef> vars = Vars(true, false);
    if (!vars.empty() && P(0.55)) return VarExpr(Pick(vars), Ty::Str);
    return Text(RandomText(R(6)));
  }

  Expr StrOrChar(int depth) {
    if (depth <= 0 || P(0.3)) return StrLeaf();
    int r = R(100);
    if (r < 30) return Bin(OpAdd, StrOrChar(depth - 1), StrOrChar(depth - 1));
    if (r < 40 && P(0.6)) {
      std::vector<VarRef> vars = Vars(true, false);
      if (vars.empty()) return StrLeaf();
      Expr e = Leaf(EK::Substr, Ty::Str);
      e.var = Pick(vars);
      e.op = R(3);
      Expr i = P(0.7) ? Num(1 + R(2)) : SmallInt();
      if (e.op == 1) e.kids = {i, P(0.8) ? Num(1 + R(3)) : Bin(OpAdd, SmallInt(), Num(1))};
      // The end is i plus 0..2, so the range covers 1..3 characters.
      if (e.op == 2) e.kids = {i, i.k == EK::Num ? Num(i.num + R(3)) : Bin(OpAdd, i, Num(R(2)))};
      if (e.op == 0) e.kids = {i};
      return e;
    }
    if (r < 48) {
      Expr e = Leaf(EK::Iif, Ty::Str);
      e.kids.push_back(Truth(depth - 1));
      e.kids.push_back(StrOrChar(depth - 1));
      e.kids.push_back(StrOrChar(depth - 1));
      return e;
    }
    if (r < 54) {
      Expr e = Leaf(EK::StrOf, Ty::Str);
      e.kids.push_back(Int(depth - 1));
      return e;
    }
    if (r < 62) {
      if (P(0.4)) return ChrOfValue(depth - 1);
      Expr e = Leaf(EK::Chr, Ty::Char);
      e.kids.push_back(Num(SafeChar()));
      return e;
    }
    if (r < 70) {
      Expr e;
      if (CallExpr(Ty::Str, depth, e)) return e;
      return StrLeaf();
    }
    if (r < 85) return StrBuiltin(depth);
    if (r < 92) {
      Expr e = Leaf(EK::Format, Ty::Str);
      FormatItems(depth, e.kids, e.fmt);
      return e;
    }
    Expr e = Leaf(EK::Paren, Ty::Str);
    e.kids.push_back(StrOrChar(depth - 1));
    e.type = e.kids[0].type;
    return e;
  }

  Expr StrBuiltin(int depth) {
    static const char* const kNames[] = {"SubStr", "LeftStr", "RightStr", "DelStr", "InsStr",
                                         "Trim",   "LTrim",   "RTrim",    "Upper",  "Lower"};
    Expr e = Leaf(EK::CallBuiltin, Ty::Str);
    e.text = kNames[R(10)];
    e.kids.push_back(StrOrChar(depth - 1));
    if (e.text == "SubStr") {
      e.kids.push_back(SmallInt());
      if (P(0.7)) e.kids.push_back(SmallInt());
    } else if (e.text == "LeftStr" || e.text == "RightStr") {
      e.kids.push_back(SmallInt());
    } else if (e.text == "DelStr") {
      e.kids.push_back(SmallInt());
      e.kids.push_back(SmallInt());
    } else if (e.text == "InsStr") {
      e.kids.push_back(StrOrChar(depth - 1));
      e.kids.push_back(SmallInt());
    }
    return e;
  }

  // Four ints per item: width -4..9 when set, a fill from "*0.-", base 16 or 2 only for integers
  // that have a fill, and the separator flag.
  void FormatItems(int depth, std::vector<Expr>& items, std::vector<int>& fmt) {
    int n = 1 + R(3);
    for (int k = 0; k < n; ++k) {
      bool str = P(0.4);
      items.push_back(str ? StrOrChar(depth - 1) : Int(depth - 1));
      int width = kNoField, fill = kNoField, base = kNoField;
      if (P(0.3)) {
        width = R(14) - 4;
        if (P(0.3)) fill = "*0.-"[R(4)];
        if (!str && fill != kNoField && P(0.3)) base = P(0.5) ? 16 : 2;
      }
      fmt.insert(fmt.end(), {width, fill, base, P(0.4) ? 1 : 0});
    }
  }

  // ---- statements ----

  std::vector<Stmt> List(int depth, int units) {
    std::vector<Stmt> out;
    int labelAt = -1;
    std::string label;
    if (P(0.12) && depth > 0) {
      label = "lab" + std::to_string(++labels_);
      labelAt = R(units + 1);
      forward_.push_back(label);
    }
    for (int k = 0; k <= units; ++k) {
      if (k == labelAt) {
        forward_.erase(std::find(forward_.begin(), forward_.end(), label));
        backward_.push_back(label);
        Stmt s;
        s.k = SK::Label;
        s.label = label;
        out.push_back(s);
      }
      if (k == units) break;
      if (--budget_ < 0) continue;
      for (Stmt& s : Unit(depth)) out.push_back(std::move(s));
    }
    if (labelAt >= 0) {
      auto it = std::find(forward_.begin(), forward_.end(), label);
      if (it != forward_.end()) forward_.erase(it);
      it = std::find(backward_.begin(), backward_.end(), label);
      if (it != backward_.end()) backward_.erase(it);
    }
    return out;
  }

  Stmt IfThen(Expr cond, std::vector<Stmt> body) {
    Stmt s;
    s.k = SK::If;
    s.e.push_back(std::move(cond));
    s.bodies.push_back(std::move(body));
    return s;
  }

  Expr Inc(const VarRef& v) { return Bin(OpAdd, VarExpr(v, Ty::Int), Num(1)); }

  std::vector<Stmt> Unit(int depth) {
    int r = R(100);
    // At depth 0 only assignments, calls and built-in statements are drawn.
    if (depth <= 0) r = R(45);
    if (r < 30) return {AssignStmt(depth)};
    if (r < 34 && P(0.5)) return {SubAssign(depth)};
    if (r < 40) return {CallStmt(depth)};
    if (r < 45) return {BuiltinStmt(depth)};
    if (r < 57) {
      Stmt s;
      s.k = SK::If;
      int conds = 1 + (P(0.3) ? R(3) : 0);
      for (int k = 0; k < conds; ++k) {
        s.e.push_back(Truth(2));
        s.bodies.push_back(List(depth - 1, 1 + R(3)));
      }
      if (P(0.4)) {
        s.hasElse = true;
        s.bodies.push_back(List(depth - 1, 1 + R(3)));
      }
      return {s};
    }
    if (r < 77) return LoopUnit(depth);
    if (r < 84) return {CaseStmt(depth)};
    if (r < 88 && !loops_.empty()) {
      Stmt s;
      // Continue is allowed only when the innermost loop is a while or a loop; otherwise break is
      // used.
      bool canContinue = loops_.back() == SK::While || loops_.back() == SK::Loop;
      s.k = canContinue && P(0.4) ? SK::Continue : SK::Break;
      return {IfThen(Truth(1), {s})};
    }
    if (r < 92 && (!forward_.empty() || !backward_.empty())) return {GotoStmt()};
    if (r < 95) {
      Stmt s;
      s.k = SK::Return;
      if (P0().typed) s.e.push_back(P0().result == Ty::Int ? Int(2) : StrOrChar(2));
      return {IfThen(Truth(1), {s})};
    }
    if (r < 96) {
      Stmt s;
      s.k = SK::Halt;
      return {IfThen(Truth(2), {s})};
    }
    return {AssignStmt(depth)};
  }

  // Forward jumps always end. A backward jump is guarded by a fresh hidden counter that is never
  // reset, so with a limit of 2 the jump is taken while the counter is 0 and 1, twice per call.
  Stmt GotoStmt() {
    Stmt g;
    g.k = SK::Goto;
    bool back = forward_.empty() || (!backward_.empty() && P(0.5));
    if (!back) {
      g.label = Pick(forward_);
      if (P(0.2)) return g;
      return IfThen(Truth(1), {g});
    }
    g.label = Pick(backward_);
    VarRef guard = NewHidden();
    visibleHidden_.push_back(guard);
    Expr cond = Bin(OpLt, VarExpr(guard, Ty::Int), Num(1 + R(2)));
    visibleHidden_.pop_back();
    return IfThen(std::move(cond), {Assign(guard, Inc(guard)), g});
  }

  Stmt AssignStmt(int depth) {
    bool str = P(0.35);
    // assignOnly lets uninitialised string locals be targets.
    std::vector<VarRef> targets = Vars(str, true, true);
    if (targets.empty()) {
      str = !str;
      targets = Vars(str, true, true);
    }
    if (targets.empty()) return BuiltinStmt(depth);
    VarRef t = Pick(targets);
    return Assign(t, str ? StrOrChar(3) : (P(0.2) ? Truth(3) : Int(3)));
  }

  Stmt SubAssign(int depth) {
    std::vector<VarRef> targets = Vars(true, true);
    if (targets.empty()) return AssignStmt(depth);
    Stmt s;
    s.k = SK::SubAssign;
    s.var = Pick(targets);
    s.form = R(3);
    // The text has exactly n characters, as the evaluator requires; the index may still fall
    // outside the string, which makes the program undefined.
    int n = s.form == 0 ? 1 : 1 + R(3);
    Expr i = P(0.75) ? Num(1 + R(3)) : SmallInt();
    s.e.push_back(i);
    if (s.form == 1) s.e.push_back(Num(n));
    if (s.form == 2) s.e.push_back(i.k == EK::Num ? Num(i.num + n - 1) : Bin(OpAdd, i, Num(n - 1)));
    s.e.push_back(Text(RandomText(n)));
    return s;
  }

  Stmt CallStmt(int depth) {
    std::vector<int> callees;
    for (int k = cur_ + 1; k < static_cast<int>(p_.procs.size()); ++k)
      if (!P0().pure || p_.procs[static_cast<size_t>(k)].pure) callees.push_back(k);
    if (callees.empty()) return BuiltinStmt(depth);
    Stmt s;
    s.k = SK::CallProc;
    s.proc = Pick(callees);
    if (Args(s.proc, 3, s.e).k == EK::None) return BuiltinStmt(depth);
    return s;
  }

  Stmt BuiltinStmt(int depth) {
    Stmt s;
    s.k = SK::CallBuiltin;
    int r = R(10);
    if (r < 5) {
      static const char* const kNames[] = {"Message", "Write", "WriteLine"};
      s.name = kNames[R(3)];
      FormatItems(2, s.e, s.fmt);
      return s;
    }
    if (r < 7) {
      static const char* const kNames[] = {"Left", "Right", "Up", "Down"};
      s.name = kNames[R(4)];
      int c = R(10);
      // 30% of counts are 0..3, 20% are 250..269, 30% are small values and 20% are omitted.
      if (c < 3) s.e.push_back(Num(R(4)));
      else if (c < 5) s.e.push_back(Num(250 + R(20)));
      else if (c < 8) s.e.push_back(SmallInt());
      return s;
    }
    if (r < 8) {
      std::vector<VarRef> ints = Vars(false, true);
      if (ints.empty()) return AssignStmt(depth);
      s.name = "GetCharWidthHeight";
      s.e.push_back(VarExpr(Pick(ints), Ty::Int));
      s.e.push_back(VarExpr(Pick(ints), Ty::Int));
      return s;
    }
    std::vector<VarRef> strs = Vars(true, true);
    if (strs.empty()) return AssignStmt(depth);
    s.name = r == 8 ? "GetStr" : "Read";
    s.e.push_back(VarExpr(Pick(strs), Ty::Str));
    s.e.push_back(Int(1));
    return s;
  }

  // loops_ tracks enclosing loop kinds for break and continue; `head` statements run before the
  // generated body.
  std::vector<Stmt> LoopBody(SK kind, int depth, std::vector<Stmt> head) {
    loops_.push_back(kind);
    std::vector<Stmt> body = List(depth - 1, 1 + R(3));
    loops_.pop_back();
    head.insert(head.end(), body.begin(), body.end());
    return head;
  }

  std::vector<Stmt> LoopUnit(int depth) {
    int r = R(5);
    Stmt s;
    if (r == 3 || r == 4) {
      if (r == 3) {
        s.k = SK::For;
        // A fresh hidden variable, or 20% of the time an existing assignable integer; it is
        // read-only during the body. The bounds 0..4 and 0..5 are swapped for the counting-down
        // form.
        VarRef v = NewHidden();
        std::vector<VarRef> others = Vars(false, true);
        if (!others.empty() && P(0.2)) v = Pick(others);
        s.var = v;
        s.form = R(2);
        int32_t from = R(5), to = R(6);
        if (s.form) std::swap(from, to);
        s.e.push_back(P(0.8) ? Num(from) : SmallInt());
        s.e.push_back(P(0.8) ? Num(to) : SmallInt());
        if (P(0.3)) s.e.push_back(Num(1 + R(3)));
        readonly_.push_back(v);
        visibleHidden_.push_back(v);
        s.bodies.push_back(LoopBody(SK::For, depth, {}));
        visibleHidden_.pop_back();
        readonly_.pop_back();
      } else {
        s.k = SK::Do;
        s.e.push_back(P(0.6) ? Num(R(5)) : SmallInt());
        s.bodies.push_back(LoopBody(SK::Do, depth, {}));
      }
      return {s};
    }
    // The counter is set to 0 just before the loop and increased first in the body. With a limit
    // of 3, a while or repeat runs its body at most 3 times, and a loop breaks on its third pass
    // before the rest of the body.
    VarRef w = NewHidden();
    visibleHidden_.push_back(w);
    Expr guard = Bin(OpLt, VarExpr(w, Ty::Int), Num(1 + R(4)));
    std::vector<Stmt> head = {Assign(w, Inc(w))};
    if (r == 0) {
      s.k = SK::While;
      Expr c = Truth(2);
      s.e.push_back(P(0.5) ? Bin(OpAnd, guard, std::move(c)) : Bin(OpAnd, std::move(c), guard));
    } else if (r == 1) {
      s.k = SK::Repeat;
      Expr stop = guard;
      stop.op = OpGe;
      s.e.push_back(Bin(OpOr, std::move(stop), Truth(2)));
    } else {
      s.k = SK::Loop;
      Expr stop = guard;
      stop.op = OpGe;
      Stmt brk;
      brk.k = SK::Break;
      head.push_back(IfThen(std::move(stop), {brk}));
    }
    s.bodies.push_back(LoopBody(s.k, depth, head));
    visibleHidden_.pop_back();
    return {Assign(w, Num(0)), s};
  }

  Stmt CaseStmt(int depth) {
    Stmt s;
    s.k = SK::Case;
    bool str = P(0.4);
    Expr sel = str ? StrOrChar(2) : Int(2);
    // Character selectors, constant or not, with values of any length.
    if (str && P(0.15)) sel = P(0.5) ? Text(RandomText(1)) : ChrOfValue(1);
    s.e.push_back(std::move(sel));
    int whens = 1 + R(3);
    for (int w = 0; w < whens; ++w) {
      int items = 1 + R(3);
      s.counts.push_back(items);
      for (int k = 0; k < items; ++k) {
        bool range = P(0.3);
        s.e.push_back(Item(str, 1));
        s.e.push_back(range ? Item(str, 1) : Leaf(EK::None, Ty::Int));
      }
      s.bodies.push_back(List(depth - 1, 1 + R(2)));
    }
    if (P(0.5)) {
      s.hasElse = true;
      s.bodies.push_back(List(depth - 1, 1 + R(2)));
    }
    return s;
  }

  // ---- procedures ----

  void Body(int index) {
    cur_ = index;
    Proc& pr = P0();
    hidden_ = 0;
    labels_ = 0;
    budget_ = 10 + R(25);
    declared_ = pr.params;
    int ints = R(4), strs = R(3), consts = R(2);
    std::vector<VarKind> kinds;
    for (int k = 0; k < ints; ++k) kinds.push_back(VarKind::Int);
    for (int k = 0; k < strs; ++k) kinds.push_back(VarKind::Str);
    for (int k = 0; k < consts; ++k) kinds.push_back(VarKind::Const);
    std::shuffle(kinds.begin(), kinds.end(), rng_);
    int counter = 0;
    for (VarKind kind : kinds) {
      Var v = MakeVar(std::string(kind == VarKind::Int ? "li" : kind == VarKind::Str ? "ls" : "lc") +
                          std::to_string(++counter),
                      kind);
      Expr init = Leaf(EK::None, Ty::Int);
      if (kind == VarKind::Int) init = Int(2);
      if (kind == VarKind::Str) {
        v.size = StrSize();
        if (P(0.75)) init = P(0.5) ? Text(RandomText(std::min(v.size, 2 + R(5)))) : StrOrChar(2);
      }
      if (kind == VarKind::Const) v.value = SmallNum();
      pr.vars.push_back(v);
      pr.inits.push_back(init);
      ++declared_;
    }
    declared_ = 1 << 30;  // hidden locals appear as the statements need them
    pr.body = List(3, 2 + R(5));
    if (P(0.5)) {
      Stmt dump;
      dump.k = SK::CallBuiltin;
      dump.name = "Message";
      for (int k = 0; k < static_cast<int>(pr.vars.size()); ++k) {
        const Var& v = pr.vars[static_cast<size_t>(k)];
        // Hidden counters, constants and strings that may never be set are left out.
        if (v.hidden || v.kind == VarKind::Const || Uninitialised({false, k})) continue;
        dump.e.push_back(VarExpr({false, k}, IsStrVar(v.kind) ? Ty::Str : Ty::Int));
        dump.fmt.insert(dump.fmt.end(), {kNoField, kNoField, kNoField, 1});
      }
      if (!dump.e.empty()) pr.body.push_back(dump);
    }
    if (pr.typed) {
      Stmt ret;
      ret.k = SK::Return;
      ret.e.push_back(pr.result == Ty::Int ? Int(2) : StrOrChar(2));
      pr.body.push_back(ret);
    }
  }

  std::mt19937_64 rng_;
  Program p_;
  int cur_ = 0;
  // Locals with an index at or above this are out of reach.
  int declared_ = 0;
  int hidden_ = 0;
  int labels_ = 0;
  // Units left for the current procedure's body.
  int budget_ = 0;
  std::vector<SK> loops_;
  std::vector<VarRef> readonly_;
  std::vector<VarRef> visibleHidden_;
  // Labels of enclosing lists that are not yet placed and those already placed.
  std::vector<std::string> forward_, backward_;
};

}  // namespace

Program Generate(uint64_t seed) { return Generator(seed).Run(); }

}  // namespace zk::interp::gen
