/*
 * Turns a Program back into macro source text: globals, then forward declarations, then procedures
 * in the order the program lists. The Printer adds parentheses only where operator precedence or
 * operand position needs them, and prefixes global and procedure names so that several programs
 * can share one source. Printer collects indented lines in out_, two spaces per nesting level.
 * Local variable names come from proc_, so a procedure must be made current before its headers or
 * statements are printed. PrintSource runs the globals pass for every program before any procedure
 * pass.
 */
#include "print.h"

#include "stubs.h"

namespace zk::interp::gen {

// The table is indexed directly by operator number, so its order must follow the operator
// enumeration: three unary forms first, then the binary ones.
const char* OpText(int op) {
  static const char* const kText[] = {"-",  "~",  "not", "+",  "*",  "/",  "mod", "+",
                                      "-",  "shl", "shr", "<",  ">",  "<=", ">=",  "==",
                                      "<>", "&",  "^",   "|",  "and", "or"};
  return kText[op];
}

// A lower number binds tighter. Print wraps a left child only when its number is greater and a
// right child when it is greater or equal. So a - (b - c) keeps its parentheses (5 >= 5), while (a
// - b) - c prints as a - b - c (5 is not > 5). Unlisted operators fall to 2, tighter than any
// binary one.
int OpPrecedence(int op) {
  switch (op) {
    case OpMul: case OpDiv: case OpMod: return 3;
    case OpAdd: case OpSub: return 5;
    case OpShl: case OpShr: return 6;
    case OpLt: case OpGt: case OpLe: case OpGe: return 7;
    case OpEq: case OpNe: return 8;
    case OpBitAnd: return 9;
    case OpBitXor: return 10;
    case OpBitOr: return 11;
    case OpAnd: return 13;
    case OpOr: return 14;
    default: return 2;
  }
}

// Storage a global takes: 4 bytes for an integer, and a 2-byte length word plus the declared size
// for a string. A size-10 string takes 12. Other kinds, such as constants, take none.
int GlobalBytes(const Var& v) {
  switch (v.kind) {
    case VarKind::Int: return 4;
    case VarKind::Str: return 2 + v.size;
    default: return 0;
  }
}

// The index is not checked; it must lie inside p.globals. The same holds for procedures below.
std::string GlobalName(const Program& p, int index, const std::string& prefix) {
  return prefix + p.globals[static_cast<size_t>(index)].name;
}

std::string ProcName(const Program& p, int index, const std::string& prefix) {
  return prefix + p.procs[static_cast<size_t>(index)].name;
}

namespace {

class Printer {
 public:
  Printer(const Program& p, const std::string& prefix) : p_(p), prefix_(prefix) {}

  // Only globals get the prefix. A local is looked up in proc_, which Forwards or Procedures must
  // have set first.
  std::string Name(const VarRef& r) const {
    if (r.global) return GlobalName(p_, r.index, prefix_);
    return proc_->vars[static_cast<size_t>(r.index)].name;
  }

  // Forms the operand parser takes whole; anything else needs parentheses
  // where a single operand is required.
  static bool IsOperand(const Expr& e) { return e.k != EK::Binary; }

  // Puts parentheses around any binary expression, so that unary operators, in-lists and range
  // bounds apply to the whole of it.
  std::string Operand(const Expr& e) {
    std::string s = Print(e);
    return IsOperand(e) ? s : "(" + s + ")";
  }

  std::string Print(const Expr& e) {
    switch (e.k) {
      case EK::None: return "";
      case EK::Num: return std::to_string(e.num);
      case EK::Text: return Quote(e.text);
      case EK::Var: return Name(e.var);
      case EK::Unary: {
        std::string inner = Operand(e.kids[0]);
        if (e.op == OpNot) return "not " + inner;
        std::string op = OpText(e.op);
        // A space keeps two operator characters from running together: "-" applied to "-5" prints
        // "- -5" rather than "--5", and "~" applied to "~x" prints "~ ~x".
        return op + (inner[0] == op[0] || inner[0] == '-' ? " " : "") + inner;
      }
      case EK::Binary: {
        const Expr& l = e.kids[0];
        const Expr& r = e.kids[1];
        int prec = OpPrecedence(e.op);
        // When the left operand is a string, a binary right operand is always wrapped, whatever
        // its precedence.
        bool strOp = l.type != Ty::Int;  // string operators take a single right operand
        std::string ls = Print(l), rs = Print(r);
        if (l.k == EK::Binary && OpPrecedence(l.op) > prec) ls = "(" + ls + ")";
        if (r.k == EK::Binary && (strOp || OpPrecedence(r.op) >= prec)) rs = "(" + rs + ")";
        return ls + " " + OpText(e.op) + " " + rs;
      }
      case EK::In: {
        std::string s = "(" + Operand(e.kids[0]) + " in ";
        // kids[0] is the tested value, followed by pairs of low and high bounds. A high bound of
        // kind None marks a single value rather than a range, e.g. kids {x, 1, None, 3, 5} prints
        // "(x in 1, 3 .. 5)".
        for (size_t k = 1; k + 1 < e.kids.size(); k += 2) {
          if (k > 1) s += ", ";
          s += Operand(e.kids[k]);
          if (e.kids[k + 1].k != EK::None) s += " .. " + Operand(e.kids[k + 1]);
        }
        return s + ")";
      }
      case EK::Iif:
        return "iif(" + Print(e.kids[0]) + ", " + Print(e.kids[1]) + ", " + Print(e.kids[2]) + ")";
      case EK::CallProc: return ProcName(p_, e.proc, prefix_) + "(" + Args(e.kids) + ")";
      case EK::CallBuiltin: return e.text + "(" + Args(e.kids) + ")";
      case EK::Length: return "length(" + Print(e.kids[0]) + ")";
      case EK::Asc: return "asc(" + Print(e.kids[0]) + ")";
      case EK::Chr: return "chr(" + Print(e.kids[0]) + ")";
      case EK::Abs: return "abs(" + Print(e.kids[0]) + ")";
      case EK::MinMax:
        // A nonzero op selects max, zero selects min.
        return std::string(e.op ? "max(" : "min(") + Print(e.kids[0]) + ", " + Print(e.kids[1]) + ")";
      case EK::Sizeof: return "sizeof(" + Name(e.var) + ")";
      case EK::StrOf: return "str(" + Print(e.kids[0]) + ")";
      case EK::Substr: {
        std::string s = Name(e.var) + "[" + Print(e.kids[0]);
        // op picks the form of the subscript: 0 gives a single index, 1 gives "start:second", and
        // 2 gives "start .. end".
        if (e.op == 1) s += ":" + Print(e.kids[1]);
        if (e.op == 2) s += " .. " + Print(e.kids[1]);
        return s + "]";
      }
      case EK::Format: return "Format(" + FormatList(e.kids, e.fmt) + ")";
      case EK::Paren: return "(" + Print(e.kids[0]) + ")";
    }
    return "";
  }

  std::string Args(const std::vector<Expr>& args) {
    std::string s;
    for (size_t k = 0; k < args.size(); ++k) s += (k ? ", " : "") + Print(args[k]);
    return s;
  }

  std::string FormatList(const std::vector<Expr>& items, const std::vector<int>& fmt) {
    std::string s;
    for (size_t k = 0; k < items.size(); ++k) {
      s += Print(items[k]);
      // fmt holds four values per item. The first and third print as numbers, the second as a
      // quoted character, and any equal to kNoField is left out. A nonzero fourth value makes the
      // separator after that item "; " instead of ", ".
      const int* f = &fmt[4 * k];
      if (f[0] != kNoField) s += ":" + std::to_string(f[0]);
      if (f[1] != kNoField) s += ":" + Quote(std::string(1, static_cast<char>(f[1])));
      if (f[2] != kNoField) s += ":" + std::to_string(f[2]);
      if (k + 1 < items.size()) s += f[3] ? "; " : ", ";
    }
    return s;
  }

  void Line(const std::string& text) { out_ += std::string(static_cast<size_t>(2 * indent_), ' ') + text + "\n"; }

  void Body(const std::vector<Stmt>& body) {
    ++indent_;
    for (const Stmt& s : body) Statement(s);
    --indent_;
  }

  void Statement(const Stmt& s) {
    switch (s.k) {
      case SK::Assign: Line(Name(s.var) + " = " + Print(s.e[0])); break;
      case SK::SubAssign: {
        std::string t = Name(s.var) + "[" + Print(s.e[0]);
        if (s.form == 1) t += ":" + Print(s.e[1]);
        if (s.form == 2) t += " .. " + Print(s.e[1]);
        Line(t + "] = " + Print(s.e.back()));
        break;
      }
      case SK::If:
        // e holds one condition per if or elseif branch, with the matching body in bodies. When
        // hasElse is set, the else body is the last entry of bodies.
        for (size_t k = 0; k < s.e.size(); ++k) {
          Line((k ? "elseif " : "if ") + Print(s.e[k]));
          Body(s.bodies[k]);
        }
        if (s.hasElse) {
          Line("else");
          Body(s.bodies.back());
        }
        Line("endif");
        break;
      case SK::While:
        Line("while " + Print(s.e[0]));
        Body(s.bodies[0]);
        Line("endwhile");
        break;
      case SK::Repeat:
        Line("repeat");
        Body(s.bodies[0]);
        Line("until " + Print(s.e[0]));
        break;
      case SK::Loop:
        Line("loop");
        Body(s.bodies[0]);
        Line("endloop");
        break;
      case SK::For: {
        // A nonzero form counts down. A third expression, when present, is the step.
        std::string t = "for " + Name(s.var) + " = " + Print(s.e[0]) + (s.form ? " downto " : " to ") +
                        Print(s.e[1]);
        if (s.e.size() > 2) t += " by " + Print(s.e[2]);
        Line(t);
        Body(s.bodies[0]);
        Line("endfor");
        break;
      }
      case SK::Do:
        Line("do " + Print(s.e[0]) + " times");
        Body(s.bodies[0]);
        Line("enddo");
        break;
      case SK::Case: {
        Line("case " + Print(s.e[0]));
        // e[0] is the selector. The when values follow as (value, upper bound) pairs, and
        // counts[w] says how many pairs belong to when w, so item advances by 2 per value across
        // all whens.
        size_t item = 1;
        for (size_t w = 0; w < s.counts.size(); ++w) {
          std::string t = "when ";
          for (int k = 0; k < s.counts[w]; ++k, item += 2) {
            if (k) t += ", ";
            t += Print(s.e[item]);
            if (s.e[item + 1].k != EK::None) t += " .. " + Print(s.e[item + 1]);
          }
          Line(t);
          Body(s.bodies[w]);
        }
        if (s.hasElse) {
          Line("otherwise");
          Body(s.bodies.back());
        }
        Line("endcase");
        break;
      }
      case SK::Break: Line("break"); break;
      case SK::Continue: Line("continue"); break;
      case SK::Goto: Line("goto " + s.label); break;
      case SK::Label: Line(s.label + ":"); break;
      // The parentheses are always written, so a return with no value prints as "return ()".
      case SK::Return: Line("return (" + (s.e.empty() ? std::string() : Print(s.e[0])) + ")"); break;
      case SK::Halt: Line("halt"); break;
      case SK::CallProc: Line(ProcName(p_, s.proc, prefix_) + "(" + Args(s.e) + ")"); break;
      case SK::CallBuiltin:
        // A call that carries format fields prints its arguments with their fields and separators,
        // as Format does.
        if (!s.fmt.empty())
          Line(s.name + "(" + FormatList(s.e, s.fmt) + ")");
        else
          Line(s.name + "(" + Args(s.e) + ")");
        break;
    }
  }

  std::string Header(int index) {
    const Proc& pr = p_.procs[static_cast<size_t>(index)];
    std::string h;
    if (pr.isPublic) h += "public ";
    if (pr.typed) h += pr.result == Ty::Int ? "integer " : "string ";
    h += "proc " + ProcName(p_, index, prefix_) + "(";
    for (int k = 0; k < pr.params; ++k) {
      const Var& v = pr.vars[static_cast<size_t>(k)];
      // Indexed by the VarKind value. The first three kinds print no type word, and a var
      // parameter gets the "var" keyword before its type. Parameters are the first pr.params
      // entries of vars.
      static const char* const kForms[] = {"", "", "", "integer ", "var integer ", "string ", "var string "};
      h += std::string(k ? ", " : "") + kForms[static_cast<int>(v.kind)] + v.name;
    }
    return h + ")";
  }

  void Globals() {
    for (size_t k = 0; k < p_.globals.size(); ++k) {
      const Var& v = p_.globals[k];
      std::string name = GlobalName(p_, static_cast<int>(k), prefix_);
      switch (v.kind) {
        case VarKind::Int: Line("integer " + name + (v.value ? " = " + std::to_string(v.value) : "")); break;
        case VarKind::Str:
          Line("string " + name + "[" + std::to_string(v.size) + "]" + (v.text.empty() ? "" : " = " + Quote(v.text)));
          break;
        case VarKind::Const: Line("constant " + name + " = " + std::to_string(v.value)); break;
        default: break;
      }
    }
  }

  void Forwards() {
    // Procedure 0 never gets a forward line. The loop starts at index 1.
    if (!p_.forwards) return;
    for (size_t k = 1; k < p_.procs.size(); ++k) {
      proc_ = &p_.procs[k];
      Line("forward " + Header(static_cast<int>(k)));
    }
  }

  void Procedures() {
    // Locals are the vars after the parameters, and inits lines up with them starting at index 0.
    // A constant prints its value, and its init is not used.
    for (int index : p_.order) {
      proc_ = &p_.procs[static_cast<size_t>(index)];
      Line(Header(index));
      ++indent_;
      for (size_t k = static_cast<size_t>(proc_->params); k < proc_->vars.size(); ++k) {
        const Var& v = proc_->vars[k];
        const Expr& init = proc_->inits[k - static_cast<size_t>(proc_->params)];
        std::string value = init.k == EK::None ? "" : " = " + Print(init);
        if (v.kind == VarKind::Int) Line("integer " + v.name + value);
        if (v.kind == VarKind::Str) Line("string " + v.name + "[" + std::to_string(v.size) + "]" + value);
        if (v.kind == VarKind::Const) Line("constant " + v.name + " = " + std::to_string(v.value));
      }
      for (const Stmt& s : proc_->body) Statement(s);
      --indent_;
      Line("end");
    }
  }

  // Left public so that PrintSource can collect each Printer's text.
  std::string out_;

 private:
  const Program& p_;
  std::string prefix_;
  const Proc* proc_ = nullptr;
  int indent_ = 0;
};

}  // namespace

// prefixes runs parallel to programs. Two passes put every program's globals ahead of any forward
// line or procedure.
std::string PrintSource(const std::vector<const Program*>& programs,
                        const std::vector<std::string>& prefixes) {
  std::string out;
  for (size_t k = 0; k < programs.size(); ++k) {
    Printer pr(*programs[k], prefixes[k]);
    pr.Globals();
    out += pr.out_;
  }
  for (size_t k = 0; k < programs.size(); ++k) {
    Printer pr(*programs[k], prefixes[k]);
    pr.Forwards();
    pr.Procedures();
    out += pr.out_;
  }
  return out;
}

// A single program prints with no name prefix.
std::string PrintProgram(const Program& p) { return PrintSource({&p}, {""}); }

}  // namespace zk::interp::gen
