/*
 * Runs a generated Program directly and records the built-in calls and final global values that a
 * compiled run must reproduce. Every variable lives as a Cell in one vector. Globals take the
 * first cells. Each Call appends cells for its locals and truncates them again on return, while a
 * Frame maps variable indices to cell numbers so var and string parameters can share a caller's
 * cell. Int and Str evaluate expressions, Statement and List run statements and pass loop exits,
 * returns and gotos upward as Flow values, and Builtin logs each call in r_.calls before running
 * it through RunStub. Any step whose outcome the language leaves open throws Undefined, which Run
 * turns into an undefined result.
 */
#include "evaluate.h"

#include <algorithm>
#include <climits>

#include "stubs.h"

namespace zk::interp::gen {

namespace {

// Thrown from any depth when the run's outcome is open; `why` becomes EvalResult::why and the run
// yields no globals.
struct Undefined {
  std::string why;
};
// Thrown by halt to unwind every frame at once; Run catches it and still reports the globals.
struct HaltSignal {};

// Capacity of temporary strings: joins, format lists, string call results and by-value string
// parameters without a variable behind them are all cut to 255 characters.
constexpr size_t kTempCapacity = 255;
// Highest count accepted by Left, Right, Up and Down; a count above it, or below 0, makes the run
// undefined.
constexpr int32_t kMaxRepeat = 300;

// Storage of one variable: reading it while `init` is false throws, `i` serves integers, `s`
// strings, and `cap` is the most characters SetStr keeps.
struct Cell {
  bool init = false;
  int32_t i = 0;
  std::string s;
  int cap = 0;
};

// How a statement list ended; Goto carries its target in gotoLabel_ while it travels up through
// enclosing lists.
enum class Flow { Normal, Break, Continue, Return, Goto };

// Truncates to at most n characters, e.g. Cut("abcdef", 3) gives "abc"; shorter strings pass
// unchanged.
std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Narrows a 64-bit result or throws, e.g. 2147483647 + 1 computed as int64 is 2147483648, above
// INT32_MAX, so it throws "integer overflow".
int32_t Checked(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw Undefined{"integer overflow"};
  return static_cast<int32_t>(v);
}

// A built-in command as the test programs use it: the name it is recorded
// under and, per parameter, its kind (S string, I integer, V variable string,
// W variable integer) and passing code.
struct BuiltinUse {
  const char* name;
  const char* record;
  // One kind letter per parameter; Builtin reads kinds[k] for each k below passing.size().
  const char* kinds;
  // Its length is the number of arguments Builtin builds; "tmp32" cuts a string argument to 32
  // characters, and the codes of integer parameters are handed to PassInt.
  std::vector<const char*> passing;
};

// Linear search by the name the program uses; an unlisted name gives nullptr, which Builtin turns
// into Undefined. The call is logged and run under `record`, which for Upper, Lower and isDigit
// differs from the name.
const BuiltinUse* FindUse(const std::string& name) {
  static const std::vector<BuiltinUse> kUses = {
      {"Pos", "Pos", "SS", {"strval", "strval"}},
      {"SubStr", "SubStr", "SII", {"strval", "word", "word"}},
      {"LeftStr", "LeftStr", "SI", {"strval", "word"}},
      {"RightStr", "RightStr", "SI", {"strval", "word"}},
      {"DelStr", "DelStr", "SII", {"push", "push", "push"}},
      {"InsStr", "InsStr", "SSI", {"push", "push", "push"}},
      {"Trim", "Trim", "S", {"A"}},
      {"LTrim", "LTrim", "S", {"A"}},
      {"RTrim", "RTrim", "S", {"A"}},
      {"Upper", "Upper+", "S", {"A"}},
      {"Lower", "Lower+", "S", {"A"}},
      {"CmpiStr", "CmpiStr", "SS", {"strval", "strval"}},
      {"EquiStr", "EquiStr", "SS", {"strval", "strval"}},
      {"StrCount", "StrCount", "SS", {"strval", "strval"}},
      {"Val", "Val", "SI", {"tmp32", "word"}},
      {"isDigit", "isDigit+", "S", {"strval"}},
      {"GetStr", "GetStr", "VI", {"strref", "word"}},
      {"Read", "Read", "VI", {"strpair", "push"}},
      {"GetCharWidthHeight", "GetCharWidthHeight", "WW", {"long", "long"}},
  };
  for (const BuiltinUse& u : kUses)
    if (name == u.name) return &u;
  return nullptr;
}

class Evaluator {
 public:
  // `budget` is the number of Tick steps allowed before the run counts as not ending.
  Evaluator(const Program& p, long budget) : p_(p), budget_(budget) {}

  EvalResult Run() {
    // Globals get the first cells, already initialised, so reading one never throws; non-integer
    // kinds take 0 as their integer, and text and size are copied for every kind.
    for (const Var& g : p_.globals) {
      Cell c;
      c.init = true;
      c.i = g.kind == VarKind::Int ? g.value : 0;
      c.s = g.text;
      c.cap = g.size;
      // globalCells_[k] is the cell of global k, which CellOf uses for every global reference.
      globalCells_.push_back(static_cast<int>(cells_.size()));
      cells_.push_back(c);
    }
    try {
      // Procedure 0 is the entry and is called with no arguments.
      Call(0, {});
    } catch (const HaltSignal&) {
      r_.halted = true;
    } catch (const Undefined& u) {
      r_.defined = false;
      r_.why = u.why;
      // An undefined run returns here, so its result carries no globals.
      return r_;
    }
    // Only integer and string globals are reported, each in the text form the compiled side
    // compares; constants and other kinds add nothing.
    for (size_t k = 0; k < p_.globals.size(); ++k) {
      const Cell& c = cells_[static_cast<size_t>(globalCells_[k])];
      switch (p_.globals[k].kind) {
        case VarKind::Int: r_.globals.push_back(IntText(c.i)); break;
        case VarKind::Str: r_.globals.push_back(Quote(c.s)); break;
        default: break;
      }
    }
    return r_;
  }

 private:
  // `cell` maps each variable index of `proc` to a cell index; the result fields hold the value of
  // the last return executed in this frame.
  struct Frame {
    const Proc* proc;
    std::vector<int> cell;  // per variable; -1 for constants
    int32_t resultInt = 0;
    std::string resultStr;
  };

  // Each call spends one step; once the budget is below zero the run is undefined, which stops
  // loops that would not end.
  void Tick() {
    if (--budget_ < 0) throw Undefined{"too many steps"};
  }

  // Local references always resolve against the innermost frame.
  const Var& VarOf(const VarRef& r) const {
    if (r.global) return p_.globals[static_cast<size_t>(r.index)];
    return frames_.back().proc->vars[static_cast<size_t>(r.index)];
  }
  int CellOf(const VarRef& r) const {
    return r.global ? globalCells_[static_cast<size_t>(r.index)]
                    : frames_.back().cell[static_cast<size_t>(r.index)];
  }
  // Reading a cell that was never assigned makes the run undefined.
  Cell& Read(const VarRef& r) {
    Cell& c = cells_[static_cast<size_t>(CellOf(r))];
    if (!c.init) throw Undefined{"variable read before it was given a value"};
    return c;
  }
  void SetInt(int cell, int32_t v) {
    cells_[static_cast<size_t>(cell)].i = v;
    cells_[static_cast<size_t>(cell)].init = true;
  }
  // Keeps at most `cap` characters, e.g. a size-5 variable given "abcdefg" holds "abcde".
  void SetStr(int cell, const std::string& v) {
    Cell& c = cells_[static_cast<size_t>(cell)];
    c.s = Cut(v, static_cast<size_t>(c.cap));
    c.init = true;
  }

  // Unwraps any depth of parentheses.
  static const Expr& Strip(const Expr& e) { return e.k == EK::Paren ? Strip(e.kids[0]) : e; }

  // ---- expressions ----

  int32_t Int(const Expr& e) {
    // One step per integer expression node, so deep expressions also spend the budget.
    Tick();
    switch (e.k) {
      case EK::Num: return e.num;
      case EK::Var: {
        const Var& v = VarOf(e.var);
        // Constants have no cell (their frame entry is -1), so their value comes from the
        // declaration.
        if (v.kind == VarKind::Const) return v.value;
        return Read(e.var).i;
      }
      case EK::Paren: return Int(e.kids[0]);
      case EK::Unary: {
        int32_t v = Int(e.kids[0]);
        switch (e.op) {
          // Negation goes through int64 so that -INT32_MIN throws instead of wrapping.
          case OpNeg: return Checked(-static_cast<int64_t>(v));
          case OpBitNot: return ~v;
          // Logical not: 0 gives 1, anything else gives 0.
          case OpNot: return v == 0;
          default: return v;
        }
      }
      case EK::Binary: return Binary(e);
      case EK::In: return In(e);
      // Only the chosen branch is evaluated, so the other branch's calls, records and undefined
      // steps never happen.
      case EK::Iif: return Int(e.kids[0]) ? Int(e.kids[1]) : Int(e.kids[2]);
      // The result is read from the copy that Call returns by reference, before any later call can
      // overwrite it.
      case EK::CallProc: return Call(e.proc, e.kids).resultInt;
      case EK::CallBuiltin: return Builtin(e.text, e.kids).i;
      case EK::Length: return static_cast<int32_t>(Str(e.kids[0]).size());
      case EK::Asc: {
        std::string s = Str(e.kids[0]);
        if (s.empty()) throw Undefined{"asc of an empty string"};
        // Read as unsigned so bytes above 127 give 128..255 rather than negatives.
        return static_cast<unsigned char>(s[0]);
      }
      case EK::Abs: {
        int32_t v = Int(e.kids[0]);
        return Checked(v < 0 ? -static_cast<int64_t>(v) : v);
      }
      case EK::MinMax: {
        int32_t a = Int(e.kids[0]);
        int32_t b = Int(e.kids[1]);
        // A nonzero op selects max and zero selects min.
        return e.op ? std::max(a, b) : std::min(a, b);
      }
      case EK::Sizeof: {
        const Var& v = VarOf(e.var);
        // Declared strings report their declared size; a parameter reports the capacity of the
        // cell it is bound to, which for a var parameter is the caller's variable.
        return v.kind == VarKind::Str ? v.size : cells_[static_cast<size_t>(CellOf(e.var))].cap;
      }
      default: throw Undefined{"integer expression of an unexpected form"};
    }
  }

  // Byte-wise comparison folded to -1, 0 or 1.
  static int Compare(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0;
  }

  // Turns a three-way result into 0 or 1; any operator not listed counts as not-equal.
  static int32_t Relation(int op, int cmp) {
    switch (op) {
      case OpLt: return cmp < 0;
      case OpGt: return cmp > 0;
      case OpLe: return cmp <= 0;
      case OpGe: return cmp >= 0;
      case OpEq: return cmp == 0;
      default: return cmp != 0;
    }
  }

  int32_t Binary(const Expr& e) {
    const Expr& l = e.kids[0];
    const Expr& r = e.kids[1];
    // A left side that is not an integer means a string or character comparison: both sides are
    // read as strings, left first.
    if (l.type != Ty::Int) {
      std::string a = Str(l);
      std::string b = Str(r);
      return Relation(e.op, Compare(a, b));
    }
    // and/or short-circuit, so the right side's steps and calls are skipped when the left side
    // decides.
    if (e.op == OpAnd) return Int(l) != 0 && Int(r) != 0;
    if (e.op == OpOr) return Int(l) != 0 || Int(r) != 0;
    // Widened to int64 so that +, - and * can be checked before narrowing.
    int64_t a = Int(l);
    int64_t b = Int(r);
    switch (e.op) {
      case OpMul: return Checked(a * b);
      case OpDiv:
      case OpMod:
        if (b == 0) throw Undefined{"division by zero"};
        // INT32_MIN / -1 would be 2147483648, which int32 cannot hold.
        if (a == INT32_MIN && b == -1) throw Undefined{"quotient out of range"};
        // Division truncates toward zero, e.g. -7 / 2 = -3 and -7 % 2 = -1.
        return Checked(e.op == OpDiv ? a / b : a % b);
      case OpAdd: return Checked(a + b);
      case OpSub: return Checked(a - b);
      case OpShl:
      case OpShr:
        if (b < 0 || b > 31) throw Undefined{"shift count outside 0..31"};
        // Shifted as unsigned so bits leave the top without signed overflow, e.g. 1 << 31 gives
        // INT32_MIN.
        if (e.op == OpShl) return static_cast<int32_t>(static_cast<uint32_t>(a) << b);
        return static_cast<int32_t>(a) >> b;
      case OpBitAnd: return static_cast<int32_t>(a & b);
      case OpBitXor: return static_cast<int32_t>(a ^ b);
      case OpBitOr: return static_cast<int32_t>(a | b);
      // Whatever operator remains is an integer relation.
      default: return Relation(e.op, a < b ? -1 : a > b);
    }
  }

  // Whether `x` matches the item low[..high] (high None: equality); the
  // high end is evaluated only when x is not below the low end.
  template <typename T, typename Eval>
  bool Matches(const T& x, const Expr& low, const Expr& high, Eval eval) {
    // E.g. x = 5 against 1..4: 5 is not below 1, then 4 < 5, so there is no match.
    T lo = eval(low);
    if (high.k == EK::None) return x == lo;
    if (x < lo) return false;
    T hi = eval(high);
    return !(hi < x);
  }

  // Items are (low, high) pairs starting at `from`. The search stops at the first hit, so later
  // items are never evaluated. Exactly one of xi and xs is read, chosen by the selector's type.
  bool ItemsMatch(const Expr& selector, const std::vector<Expr>& items, size_t from, size_t count,
                  const int32_t* xi, const std::string* xs) {
    for (size_t k = 0; k < count; ++k) {
      const Expr& low = items[from + 2 * k];
      const Expr& high = items[from + 2 * k + 1];
      bool hit = selector.type == Ty::Int
                     ? Matches(*xi, low, high, [&](const Expr& v) { return Int(v); })
                     : Matches(*xs, low, high, [&](const Expr& v) { return Str(v); });
      if (hit) return true;
    }
    return false;
  }

  int32_t In(const Expr& e) {
    const Expr& x = e.kids[0];
    // kids hold x and then one low/high pair per item, e.g. 7 kids make 3 items.
    size_t count = (e.kids.size() - 1) / 2;
    if (x.type == Ty::Int) {
      int32_t v = Int(x);
      return ItemsMatch(x, e.kids, 1, count, &v, nullptr);
    }
    std::string s = Str(x);
    return ItemsMatch(x, e.kids, 1, count, nullptr, &s);
  }

  // A string value; `alias` gets the cell of the variable whose storage the
  // value is (so that a string parameter sees later changes to it), or -1.
  std::string Str(const Expr& e, int* alias = nullptr) {
    Tick();
    // Set to -1 first; only a variable, possibly through parentheses, an iif branch or a single
    // plain format item, passes a cell on.
    if (alias) *alias = -1;
    switch (e.k) {
      case EK::Text: return e.text;
      case EK::Var: {
        Cell& c = Read(e.var);
        if (alias) *alias = CellOf(e.var);
        return c.s;
      }
      case EK::Paren: return Str(e.kids[0], alias);
      case EK::Binary: {
        std::string a = Str(e.kids[0]);
        std::string b = Str(e.kids[1]);
        // A join is cut to 255 characters whatever the operands' lengths.
        return Cut(a + b, kTempCapacity);
      }
      case EK::Iif: return Int(e.kids[0]) ? Str(e.kids[1], alias) : Str(e.kids[2], alias);
      case EK::CallProc: return Cut(Call(e.proc, e.kids).resultStr, kTempCapacity);
      case EK::CallBuiltin: return Builtin(e.text, e.kids).s;
      case EK::Chr: {
        int32_t v = Int(e.kids[0]);
        // chr of 0 or of anything outside 1..127 is undefined.
        if (v < 1 || v > 127) throw Undefined{"chr outside 1..127"};
        return std::string(1, static_cast<char>(v));
      }
      case EK::StrOf: {
        // The call is logged with the value and a second argument 0; the stub produces the text
        // and the integer it returns is dropped.
        std::vector<StubArg> args(2);
        args[0].i = Int(e.kids[0]);
        r_.calls.push_back({"Str", {std::to_string(args[0].i), "0"}});
        int32_t ignored;
        std::string s;
        RunStub("Str", args, ignored, s);
        return s;
      }
      case EK::Substr: {
        // The variable is read as it is now. op 0 takes one character at i, op 1 takes n
        // characters, op 2 runs from i to the second value, e.g. op 2 with 2 and 4 gives n = 3, so
        // "abcdef" yields "bcd".
        std::string s = Read(e.var).s;
        int64_t i = Int(e.kids[0]);
        int64_t n = 1;
        if (e.op == 1) n = Int(e.kids[1]);
        if (e.op == 2) n = Int(e.kids[1]) - i + 1;
        // The whole range must lie inside the string; a zero or negative length is undefined too.
        if (i < 1 || n < 1 || i + n - 1 > static_cast<int64_t>(s.size()))
          throw Undefined{"substring outside its string"};
        return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
      }
      case EK::Format:
        // A single plain string item is the list's value itself, not a copy.
        if (e.kids.size() == 1 && e.kids[0].type == Ty::Str && e.fmt[0] == kNoField) return Str(e.kids[0], alias);
        return FormatList(e.kids, e.fmt);
      default: throw Undefined{"string expression of an unexpected form"};
    }
  }

  // fmt holds four ints per item: width, fill character, base, and a flag that adds a space when
  // another item follows. An integer defaults to width 0, fill ' ' and base 10, while a string is
  // padded only when it has a width. The text is cut to 255 after each append.
  std::string FormatList(const std::vector<Expr>& items, const std::vector<int>& fmt) {
    std::string out;
    for (size_t k = 0; k < items.size(); ++k) {
      const int* f = &fmt[4 * k];
      std::string text;
      if (items[k].type == Ty::Int) {
        int32_t v = Int(items[k]);
        int width = f[0] == kNoField ? 0 : f[0];
        text = FormatInt(v, width, f[1] == kNoField ? ' ' : f[1], f[2] == kNoField ? 10 : f[2]);
      } else {
        text = Str(items[k]);
        if (f[0] != kNoField) text = FormatStr(text, f[0], f[1] == kNoField ? ' ' : f[1]);
      }
      out = Cut(out + text, kTempCapacity);
      if (k + 1 < items.size() && f[3]) out = Cut(out + " ", kTempCapacity);
    }
    return out;
  }

  // A built-in's outcome: its integer result or its string result, depending on the built-in.
  struct Value {
    int32_t i = 0;
    std::string s;
  };

  // Builds stub arguments from the use table, logs the call with its arguments as text before
  // running it, then copies back into their cells the V and W arguments the stub may have changed.
  Value Builtin(const std::string& name, const std::vector<Expr>& kids) {
    const BuiltinUse* use = FindUse(name);
    if (!use) throw Undefined{"unknown built-in " + name};
    std::vector<StubArg> args;
    std::vector<int> cells;
    RecordedCall call{use->record, {}};
    for (size_t k = 0; k < use->passing.size(); ++k) {
      StubArg a;
      char kind = use->kinds[k];
      int cell = -1;
      if (kind == 'S') {
        a.isStr = true;
        a.s = Str(kids[k]);
        if (std::string(use->passing[k]) == "tmp32") a.s = Cut(a.s, 32);
        call.args.push_back(Quote(a.s));
      } else if (kind == 'V' || kind == 'W') {
        // V and W arguments must be variables, possibly in parentheses; the stub gets the cell's
        // value and capacity.
        cell = CellOf(Strip(kids[k]).var);
        Cell& c = cells_[static_cast<size_t>(cell)];
        if (!c.init) throw Undefined{"variable argument read before it was given a value"};
        a.isStr = kind == 'V';
        a.s = c.s;
        a.i = c.i;
        a.cap = c.cap;
        call.args.push_back(a.isStr ? Quote(a.s) : std::to_string(a.i));
      } else {
        // An omitted length of SubStr is passed as 255.
        a.i = PassInt(use->passing[k], k < kids.size() ? Int(kids[k]) : 255);
        call.args.push_back(std::to_string(a.i));
      }
      args.push_back(a);
      cells.push_back(cell);
    }
    r_.calls.push_back(call);
    Value v;
    RunStub(use->record, args, v.i, v.s);
    // Only V and W parameters have a cell; their new string or integer is stored as the stub left
    // it.
    for (size_t k = 0; k < args.size(); ++k) {
      if (cells[k] < 0) continue;
      if (args[k].isStr)
        cells_[static_cast<size_t>(cells[k])].s = args[k].s;
      else
        cells_[static_cast<size_t>(cells[k])].i = args[k].i;
    }
    return v;
  }

  // ---- procedures ----

  const Frame& Call(int index, const std::vector<Expr>& args) {
    const Proc& pr = p_.procs[static_cast<size_t>(index)];
    // More than 50 frames makes the run undefined.
    if (frames_.size() > 50) throw Undefined{"calls nested too deep"};
    Frame f;
    f.proc = &pr;
    size_t mark = cells_.size();
    for (int k = 0; k < pr.params; ++k) {
      const Var& v = pr.vars[static_cast<size_t>(k)];
      const Expr& a = args[static_cast<size_t>(k)];
      switch (v.kind) {
        // An integer parameter is a fresh cell holding the argument's value.
        case VarKind::ParamInt: {
          Cell c;
          c.i = Int(a);
          c.init = true;
          f.cell.push_back(static_cast<int>(cells_.size()));
          cells_.push_back(c);
          break;
        }
        // A string argument that is a variable shares that variable's cell, so later changes to it
        // show through. Any other value gets a fresh cell with capacity 255.
        case VarKind::ParamStr: {
          int alias = -1;
          std::string s = Str(a, &alias);
          if (alias < 0) {
            Cell c;
            c.s = s;
            c.cap = static_cast<int>(kTempCapacity);
            c.init = true;
            alias = static_cast<int>(cells_.size());
            cells_.push_back(c);
          }
          f.cell.push_back(alias);
          break;
        }
        default:  // var parameters: the caller's variable itself
          f.cell.push_back(CellOf(Strip(a).var));
          break;
      }
    }
    // Locals get fresh, uninitialised cells sized by their declaration, and constants get -1, so
    // indices stay aligned with `vars`.
    for (size_t k = static_cast<size_t>(pr.params); k < pr.vars.size(); ++k) {
      const Var& v = pr.vars[k];
      if (v.kind == VarKind::Const) {
        f.cell.push_back(-1);
        continue;
      }
      Cell c;
      c.cap = v.size;
      f.cell.push_back(static_cast<int>(cells_.size()));
      cells_.push_back(c);
    }
    // The frame is pushed before initialisers run because they resolve parameters and earlier
    // locals through frames_.back().
    frames_.push_back(std::move(f));
    for (size_t k = static_cast<size_t>(pr.params); k < pr.vars.size(); ++k) {
      const Var& v = pr.vars[k];
      const Expr& init = pr.inits[k - static_cast<size_t>(pr.params)];
      int cell = frames_.back().cell[k];
      // An integer local without an initialiser stays unset, while a string local without one
      // becomes "" and counts as set.
      if (v.kind == VarKind::Int && init.k != EK::None) SetInt(cell, Int(init));
      if (v.kind == VarKind::Str) SetStr(cell, init.k == EK::None ? std::string() : Str(init));
    }
    Flow flow = List(pr.body);
    if (flow == Flow::Goto) throw Undefined{"goto to a label outside the procedure"};
    if (flow != Flow::Return && pr.typed) throw Undefined{"typed procedure ends without a return"};
    if (flow == Flow::Break || flow == Flow::Continue) throw Undefined{"break outside a loop"};
    // result_ copies the frame so that its return value survives the pop; the reference stays
    // valid only until the next Call returns.
    result_ = frames_.back();
    frames_.pop_back();
    // Only cells made during this call lie at or beyond `mark`, so every cell a caller refers to
    // stays.
    cells_.resize(mark);
    return result_;
  }

  // ---- statements ----

  Flow List(const std::vector<Stmt>& list) {
    // On Goto, this list is searched from its start for the label and runs on after it, so both
    // forward and backward jumps work. A label not found here passes the Goto up to the enclosing
    // list, and any other flow except Normal ends the list.
    size_t k = 0;
    while (k < list.size()) {
      Flow f = Statement(list[k]);
      if (f == Flow::Goto) {
        size_t at = 0;
        while (at < list.size() && !(list[at].k == SK::Label && list[at].label == gotoLabel_)) ++at;
        if (at == list.size()) return f;
        k = at + 1;
        continue;
      }
      if (f != Flow::Normal) return f;
      ++k;
    }
    return Flow::Normal;
  }

  // Runs a loop body; true when the loop ends here, with `out` the flow to
  // pass on (Normal after a break).
  bool LoopBody(const std::vector<Stmt>& body, Flow& out) {
    Flow f = List(body);
    if (f == Flow::Break) {
      out = Flow::Normal;
      return true;
    }
    // Continue falls through to false, so the loop goes on to its next test or step.
    if (f == Flow::Return || f == Flow::Goto) {
      out = f;
      return true;
    }
    return false;
  }

  // String-kind variables go through SetStr and its cut, all others through SetInt.
  void Assign(const VarRef& target, const Expr& value) {
    const Var& v = VarOf(target);
    int cell = CellOf(target);
    if (IsStrVar(v.kind))
      SetStr(cell, Str(value));
    else
      SetInt(cell, Int(value));
  }

  Flow Statement(const Stmt& s) {
    Tick();
    switch (s.k) {
      case SK::Assign: Assign(s.var, s.e[0]); return Flow::Normal;
      case SK::SubAssign: {
        // Index and count are evaluated first, then the value, then the variable is read. The
        // value must have exactly n characters, so the string's length never changes.
        int64_t i = Int(s.e[0]);
        int64_t n = 1;
        if (s.form == 1) n = Int(s.e[1]);
        if (s.form == 2) n = Int(s.e[1]) - i + 1;
        std::string value = Str(s.e.back());
        Cell& c = Read(s.var);
        if (i < 1 || n < 1 || i + n - 1 > static_cast<int64_t>(c.s.size()) ||
            static_cast<int64_t>(value.size()) != n)
          throw Undefined{"substring assignment outside its string or of another length"};
        c.s.replace(static_cast<size_t>(i - 1), static_cast<size_t>(n), value);
        return Flow::Normal;
      }
      // Conditions are tried in order and the first true one runs its body; the else body is last
      // in `bodies`.
      case SK::If:
        for (size_t k = 0; k < s.e.size(); ++k)
          if (Int(s.e[k])) return List(s.bodies[k]);
        return s.hasElse ? List(s.bodies.back()) : Flow::Normal;
      case SK::While: {
        Flow out = Flow::Normal;
        // Each pass spends a step besides the condition's own, so a loop that does not end
        // exhausts the budget.
        while (Int(s.e[0])) {
          Tick();
          if (LoopBody(s.bodies[0], out)) break;
        }
        return out;
      }
      case SK::Repeat: {
        Flow out = Flow::Normal;
        do {
          Tick();
          if (LoopBody(s.bodies[0], out)) break;
        } while (!Int(s.e[0]));
        return out;
      }
      case SK::Loop: {
        Flow out = Flow::Normal;
        for (;;) {
          Tick();
          if (LoopBody(s.bodies[0], out)) break;
        }
        return out;
      }
      // The start is assigned once, and the end and step are evaluated once. Form 0 counts up
      // while v <= end, and form 1 counts down while v >= end. The variable is re-read after the
      // body, which can change it, e.g. form 0 from 1 to 4 step 2 runs with 1 and 3, then 5 > 4
      // stops.
      case SK::For: {
        int cell = CellOf(s.var);
        SetInt(cell, Int(s.e[0]));
        int32_t end = Int(s.e[1]);
        int32_t step = s.e.size() > 2 ? Int(s.e[2]) : 1;
        Flow out = Flow::Normal;
        for (;;) {
          Tick();
          int32_t v = cells_[static_cast<size_t>(cell)].i;
          if (s.form == 0 ? end < v : v < end) break;
          if (LoopBody(s.bodies[0], out)) break;
          v = cells_[static_cast<size_t>(cell)].i;
          // Stepping past the int32 range makes the run undefined.
          SetInt(cell, Checked(s.form == 0 ? int64_t{v} + step : int64_t{v} - step));
        }
        return out;
      }
      case SK::Do: {
        // The count is evaluated once; zero or a negative count runs no pass.
        int32_t count = Int(s.e[0]);
        Flow out = Flow::Normal;
        for (int32_t k = 0; k < count; ++k) {
          Tick();
          if (LoopBody(s.bodies[0], out)) break;
        }
        return out;
      }
      case SK::Case: {
        const Expr& sel = s.e[0];
        int32_t xi = 0;
        std::string xs;
        if (sel.type == Ty::Int)
          xi = Int(sel);
        else
          xs = Str(sel);
        // Items follow the selector in `e`, with counts[w] pairs for when w, so the index advances
        // by twice each count.
        size_t item = 1;
        for (size_t w = 0; w < s.counts.size(); ++w) {
          size_t count = static_cast<size_t>(s.counts[w]);
          if (ItemsMatch(sel, s.e, item, count, &xi, &xs)) return List(s.bodies[w]);
          item += 2 * count;
        }
        return s.hasElse ? List(s.bodies.back()) : Flow::Normal;
      }
      case SK::Break: return Flow::Break;
      case SK::Continue: return Flow::Continue;
      case SK::Goto: gotoLabel_ = s.label; return Flow::Goto;
      case SK::Label: return Flow::Normal;
      case SK::Return: {
        // Evaluating the value can call procedures, which push onto frames_ and may move it, so
        // the frame is looked up again instead of through `f`. Untyped procedures return without
        // evaluating anything.
        Frame& f = frames_.back();
        if (f.proc->typed) {
          if (f.proc->result == Ty::Int) {
            int32_t v = Int(s.e[0]);
            frames_.back().resultInt = v;
          } else {
            std::string v = Str(s.e[0]);
            frames_.back().resultStr = v;
          }
        }
        return Flow::Return;
      }
      case SK::Halt: throw HaltSignal{};
      // A typed callee's result is dropped.
      case SK::CallProc: Call(s.proc, s.e); return Flow::Normal;
      case SK::CallBuiltin: return BuiltinStatement(s);
    }
    return Flow::Normal;
  }

  // Message and Write log one call with the formatted text, and WriteLine logs it as Write
  // followed by an argument-less WriteLine. A movement command logs one call per repeat, once when
  // it has no count and not at all for 0. Any other name goes through Builtin and its result is
  // dropped.
  Flow BuiltinStatement(const Stmt& s) {
    if (s.name == "Message" || s.name == "Write" || s.name == "WriteLine") {
      std::string text = FormatList(s.e, s.fmt);
      r_.calls.push_back({s.name == "WriteLine" ? "Write" : s.name, {Quote(text)}});
      if (s.name == "WriteLine") r_.calls.push_back({"WriteLine", {}});
      return Flow::Normal;
    }
    if (s.name == "Left" || s.name == "Right" || s.name == "Up" || s.name == "Down") {
      int32_t n = s.e.empty() ? 1 : Int(s.e[0]);
      if (n < 0 || n > kMaxRepeat) throw Undefined{"repeat count outside 0..300"};
      for (int32_t k = 0; k < n; ++k) r_.calls.push_back({s.name, {}});
      return Flow::Normal;
    }
    Builtin(s.name, s.e);
    return Flow::Normal;
  }

  const Program& p_;
  long budget_;
  // Globals first, then the cells of each active frame in call order.
  std::vector<Cell> cells_;
  std::vector<int> globalCells_;
  // Innermost frame last.
  std::vector<Frame> frames_;
  Frame result_;
  // Target of the goto being passed up; it is set by each goto statement.
  std::string gotoLabel_;
  EvalResult r_;
};

}  // namespace

std::string IntText(int32_t v) { return std::to_string(v); }

// A fresh Evaluator per program, so no state carries from one run to the next.
EvalResult Evaluate(const Program& p, long budget) { return Evaluator(p, budget).Run(); }

}  // namespace zk::interp::gen
