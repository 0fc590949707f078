/*
 * Differential tests for a compiler. Random programs are evaluated by a reference evaluator,
 * compiled in batches by the external zk32 tool, run on a Machine, and compared on outcome,
 * built-in calls and final globals. A batch is one source in which each program's names carry a
 * prefix. Its globals sit one program after another, so each CheckProgram needs the base address
 * that the earlier programs' globals use up. When a program's results differ, Reduce shrinks it
 * greedily while a caller-given predicate still reports the failure.
 */
#include "harness.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "generate.h"
#include "print.h"
#include "stubs.h"

namespace zk::interp {

using namespace gen;

namespace {

// Wraps the word in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s' and reaches the shell as one argument.
std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Writes the source to p.s in a fresh temporary directory and runs zk32 -q there, with stdin from
// /dev/null and both output streams captured into out.txt. Success needs the image to load from
// p.mac, and the directory is removed on every path after it is created.
bool CompileSource(const std::string& zk32, const std::string& source, MacImage& image,
                   std::string& output) {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a writable array
  // and not a string literal.
  char tmpl[] = "/tmp/zk32-interp-XXXXXX";
  if (!mkdtemp(tmpl)) {
    output = "cannot make a temporary directory";
    return false;
  }
  std::string dir = tmpl;
  std::ofstream(dir + "/p.s", std::ios::binary) << source;
  std::string command = "cd " + ShellQuote(dir) + " && " + ShellQuote(zk32) +
                        " -q p.s >out.txt 2>&1 </dev/null";
  int rc = std::system(command.c_str());
  output = ReadFile(dir + "/out.txt");
  std::string error;
  // An exit status of 0 or 1 is accepted, and a run killed by a signal fails WIFEXITED. The
  // short-circuit means LoadMacroFile runs only after an accepted exit.
  bool ok = WIFEXITED(rc) && WEXITSTATUS(rc) <= 1 && LoadMacroFile(dir + "/p.mac", image, error);
  if (!ok && !error.empty()) output += error + "\n";
  std::system(("rm -rf " + ShellQuote(dir)).c_str());
  return ok;
}

// Checks run in a fixed order: the entry procedure exists, the run ends normally, halting agrees,
// the built-in calls agree, then each global agrees. Only the first difference is reported, and v
// comes back untouched when nothing differs.
Verdict CheckProgram(const Program& p, const EvalResult& expected, const MacImage& image,
                     const std::string& prefix, int globalBase, long stepLimit) {
  Verdict v;
  auto differ = [&](const std::string& what) {
    v.match = false;
    v.report = what;
    return v;
  };
  int entry = image.FindPublic(ProcName(p, 0, prefix));
  if (entry < 0) return differ("no public procedure " + ProcName(p, 0, prefix));
  Machine m(image);
  m.stepLimit = stepLimit;
  RunResult r = m.Call(entry);
  if (!r.ok()) return differ(std::string("the compiled code stops: ") + OutcomeName(r.outcome) + ": " + r.detail);
  if ((r.outcome == Outcome::Halted) != expected.halted)
    return differ(expected.halted ? "due to halt, but returned" : "halted, but due to return");
  const std::vector<RecordedCall>& calls = m.calls();
  // Loops to the longer of the two lists, so an extra or missing call shows up as "(none)" on one
  // side.
  for (size_t k = 0; k < std::max(calls.size(), expected.calls.size()); ++k) {
    std::string got = k < calls.size() ? calls[k].Text() : "(none)";
    std::string due = k < expected.calls.size() ? expected.calls[k].Text() : "(none)";
    if (got != due) return differ("built-in call " + std::to_string(k + 1) + " is " + got + ", due " + due);
  }
  // Non-const globals sit back to back from globalBase, and expected.globals holds one text per
  // non-const global in the same order. For Int, Const, Str at base 0, the Int is read at 0 and
  // the Str at GlobalBytes(Int).
  int address = globalBase;
  size_t value = 0;
  for (size_t k = 0; k < p.globals.size(); ++k) {
    const Var& g = p.globals[k];
    if (g.kind == VarKind::Const) continue;
    std::string got = g.kind == VarKind::Int ? IntText(m.ReadInt(address)) : Quote(m.ReadString(address));
    const std::string& due = expected.globals[value++];
    if (got != due) return differ(GlobalName(p, static_cast<int>(k), prefix) + " is " + got + ", due " + due);
    address += GlobalBytes(g);
  }
  return v;
}

// An undefined program is reported without being compiled. A defined one is compiled alone, with
// no name prefix and globals at address 0.
SingleCheck CheckAlone(const std::string& zk32, const Program& p) {
  SingleCheck c;
  EvalResult expected = Evaluate(p);
  c.defined = expected.defined;
  if (!c.defined) return c;
  MacImage image;
  c.compiled = CompileSource(zk32, PrintProgram(p), image, c.compilerOutput);
  if (!c.compiled) return c;
  c.verdict = CheckProgram(p, expected, image, "", 0);
  return c;
}

// ---- reduction ----

namespace {

// Pointers are collected in preorder and stay valid only while the tree is not resized.
void CollectExprs(Expr& e, std::vector<Expr*>& out) {
  out.push_back(&e);
  for (Expr& k : e.kids) CollectExprs(k, out);
}

void CollectLists(std::vector<Stmt>& list, std::vector<std::vector<Stmt>*>& lists, std::vector<Expr*>& exprs) {
  lists.push_back(&list);
  for (Stmt& s : list) {
    for (Expr& e : s.e) CollectExprs(e, exprs);
    for (std::vector<Stmt>& b : s.bodies) CollectLists(b, lists, exprs);
  }
}

// Procedures are visited in order, each with its inits before its body. Reduce relies on this
// order to find the same list or expression by index in a copy of the program.
void Collect(Program& p, std::vector<std::vector<Stmt>*>& lists, std::vector<Expr*>& exprs) {
  for (Proc& pr : p.procs) {
    for (Expr& e : pr.inits) CollectExprs(e, exprs);
    CollectLists(pr.body, lists, exprs);
  }
}

bool UsesProc(Program& p, int index) {
  bool used = false;
  std::vector<std::vector<Stmt>*> lists;
  std::vector<Expr*> exprs;
  Collect(p, lists, exprs);
  for (Expr* e : exprs) used |= e->k == EK::CallProc && e->proc == index;
  for (std::vector<Stmt>* l : lists)
    for (Stmt& s : *l) used |= s.k == SK::CallProc && s.proc == index;
  return used;
}

// Callers first check UsesProc. After the erase, calls and order entries above index are shifted
// down by one, so any call left to index would name the following procedure.
void DropProc(Program& p, int index) {
  p.procs.erase(p.procs.begin() + index);
  std::vector<std::vector<Stmt>*> lists;
  std::vector<Expr*> exprs;
  Collect(p, lists, exprs);
  for (Expr* e : exprs)
    if (e->k == EK::CallProc && e->proc > index) --e->proc;
  for (std::vector<Stmt>* l : lists)
    for (Stmt& s : *l)
      if (s.k == SK::CallProc && s.proc > index) --s.proc;
  std::vector<int> order;
  for (int k : p.order)
    if (k != index) order.push_back(k > index ? k - 1 : k);
  p.order = order;
}

// Drops variable `index` (a global, or a local of procedure `proc`) when
// nothing refers to it; false otherwise.
bool DropVar(Program& p, bool global, int proc, int index) {
  // Global references count from every procedure, but local references count only inside procedure
  // proc. Indices above the dropped one are shifted down by one, and the edits go to the copy q,
  // so p stays unchanged when the variable is still used.
  auto fix = [&](VarRef& r, int inProc, bool& used) {
    if (r.global != global || (!global && inProc != proc)) return;
    if (r.index == index) used = true;
    if (r.index > index) --r.index;
  };
  Program q = p;
  bool used = false;
  for (int k = 0; k < static_cast<int>(q.procs.size()); ++k) {
    Proc& pr = q.procs[static_cast<size_t>(k)];
    std::vector<std::vector<Stmt>*> lists;
    std::vector<Expr*> exprs;
    for (Expr& e : pr.inits) CollectExprs(e, exprs);
    CollectLists(pr.body, lists, exprs);
    for (Expr* e : exprs)
      if (e->k == EK::Var || e->k == EK::Substr || e->k == EK::Sizeof) fix(e->var, k, used);
    for (std::vector<Stmt>* l : lists)
      for (Stmt& s : *l)
        if (s.k == SK::Assign || s.k == SK::SubAssign || s.k == SK::For) fix(s.var, k, used);
  }
  if (used) return false;
  if (global) {
    q.globals.erase(q.globals.begin() + index);
  } else {
    Proc& pr = q.procs[static_cast<size_t>(proc)];
    // Parameters are never dropped, and inits has one entry per non-parameter local, which is why
    // it is indexed at index - params.
    if (index < pr.params) return false;
    pr.vars.erase(pr.vars.begin() + index);
    pr.inits.erase(pr.inits.begin() + (index - pr.params));
  }
  p = q;
  return true;
}

// Simpler forms of expression `e`, most drastic first.
std::vector<Expr> Simpler(const Expr& e) {
  std::vector<Expr> out;
  auto num = [](int32_t v) {
    Expr x;
    x.k = EK::Num;
    x.num = v;
    return x;
  };
  auto text = [](const std::string& s) {
    Expr x;
    x.k = EK::Text;
    x.type = s.size() == 1 ? Ty::Char : Ty::Str;
    x.text = s;
    return x;
  };
  // A text of two or more characters is only shortened to its first character. Empty or
  // one-character texts and None yield nothing.
  if (e.k == EK::None || e.k == EK::Text) {
    if (e.k == EK::Text && !e.text.empty() && e.text.size() > 1) out.push_back(text(e.text.substr(0, 1)));
    return out;
  }
  // 10 yields 0, 1 and 5. 3 yields 0 and 1, because 3/2 is 1. 1 yields only 0, and 0 yields
  // nothing.
  if (e.k == EK::Num) {
    if (e.num != 0) out.push_back(num(0));
    if (e.num != 1 && e.num != 0) out.push_back(num(1));
    if (e.num / 2 != 0 && e.num / 2 != 1) out.push_back(num(e.num / 2));
    return out;
  }
  if (e.k == EK::Var) return out;
  // A child can stand in for its parent when the types match or when neither type is Int, so Char
  // and Str may replace each other.
  for (const Expr& k : e.kids)
    if (k.k != EK::None && (k.type == e.type || (e.type != Ty::Int && k.type != Ty::Int))) out.push_back(k);
  if (e.type == Ty::Int) {
    out.push_back(num(0));
    out.push_back(num(1));
  } else {
    out.push_back(text(""));
    out.push_back(text("a"));
  }
  return out;
}

}  // namespace

// Repeats passes until one makes no progress or maxChecks tries are used up. Each try counts
// whether or not it succeeds, and p changes only when fails accepts the candidate.
Program Reduce(const Program& start, const std::function<bool(const Program&)>& fails, int maxChecks) {
  Program p = start;
  int checks = 0;
  auto attempt = [&](const Program& q) {
    if (checks >= maxChecks) return false;
    ++checks;
    if (!fails(q)) return false;
    p = q;
    return true;
  };
  bool progress = true;
  while (progress && checks < maxChecks) {
    progress = false;
    // Procedures nobody calls.
    for (int k = static_cast<int>(p.procs.size()) - 1; k >= 1; --k) {
      if (UsesProc(p, k)) continue;
      Program q = p;
      DropProc(q, k);
      progress |= attempt(q);
    }
    // Statements, and compound statements replaced by one of their bodies.
    for (size_t li = 0;; ++li) {
      // Lists are collected again on every round because accepted edits reshape p. li then names
      // the list at the same position in each copy.
      std::vector<std::vector<Stmt>*> lists;
      std::vector<Expr*> exprs;
      Collect(p, lists, exprs);
      if (li >= lists.size()) break;
      // After a deletion or an inline, si stays put, because the following statements have moved
      // into it.
      for (size_t si = 0; si < lists[li]->size();) {
        Program q = p;
        std::vector<std::vector<Stmt>*> ql;
        std::vector<Expr*> qe;
        Collect(q, ql, qe);
        std::vector<Stmt>& list = *ql[li];
        Stmt s = list[si];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(si));
        if (attempt(q)) {
          progress = true;
          continue;
        }
        bool replaced = false;
        for (const std::vector<Stmt>& body : s.bodies) {
          Program r = p;
          std::vector<std::vector<Stmt>*> rl;
          std::vector<Expr*> re;
          Collect(r, rl, re);
          std::vector<Stmt>& rlist = *rl[li];
          rlist.erase(rlist.begin() + static_cast<std::ptrdiff_t>(si));
          // Replaces the compound statement in place with the statements of one of its bodies.
          rlist.insert(rlist.begin() + static_cast<std::ptrdiff_t>(si), body.begin(), body.end());
          if (attempt(r)) {
            replaced = progress = true;
            break;
          }
        }
        if (!replaced) ++si;
      }
    }
    // Expressions.
    for (size_t ei = 0;; ++ei) {
      std::vector<std::vector<Stmt>*> lists;
      std::vector<Expr*> exprs;
      Collect(p, lists, exprs);
      if (ei >= exprs.size()) break;
      // Tries the options most drastic first and keeps the first one accepted. The kids of an
      // accepted simpler expression are met again at the following indices.
      for (const Expr& simpler : Simpler(*exprs[ei])) {
        Program q = p;
        std::vector<std::vector<Stmt>*> ql;
        std::vector<Expr*> qe;
        Collect(q, ql, qe);
        *qe[ei] = simpler;
        if (attempt(q)) {
          progress = true;
          break;
        }
      }
    }
    // Variables nobody refers to.
    for (int k = static_cast<int>(p.globals.size()) - 1; k >= 0; --k) {
      Program q = p;
      if (DropVar(q, true, 0, k)) progress |= attempt(q);
    }
    for (int pi = 0; pi < static_cast<int>(p.procs.size()); ++pi)
      for (int k = static_cast<int>(p.procs[static_cast<size_t>(pi)].vars.size()) - 1; k >= 0; --k) {
        Program q = p;
        if (DropVar(q, false, pi, k)) progress |= attempt(q);
      }
    if (p.forwards) {
      Program q = p;
      q.forwards = false;
      std::sort(q.order.rbegin(), q.order.rend());
      progress |= attempt(q);
    }
  }
  return p;
}

// Mixes seed and index with multiply and xor-shift steps, so each program index under one seed
// gets its own generator seed.
uint64_t ProgramSeed(uint64_t seed, int index) {
  uint64_t z = seed * 0x9e3779b97f4a7c15ULL + static_cast<uint64_t>(index) + 1;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

DiffStats RunDifferential(const DiffOptions& o) {
  DiffStats stats;
  int index = 0;
  // Stops after count*4 generated programs even if too few are defined. With count 10, at most 40
  // seeds are tried.
  while (stats.checked < o.count && index < o.count * 4) {
    // A batch of defined programs, compiled as one source.
    std::vector<Program> programs;
    std::vector<EvalResult> expected;
    std::vector<int> indexes;
    while (static_cast<int>(programs.size()) < o.batch && stats.checked + static_cast<int>(programs.size()) < o.count &&
           index < o.count * 4) {
      Program p = Generate(ProgramSeed(o.seed, index));
      ++stats.generated;
      EvalResult r = Evaluate(p);
      if (r.defined) {
        programs.push_back(std::move(p));
        expected.push_back(std::move(r));
        indexes.push_back(index);
      } else {
        ++stats.undefined;
      }
      ++index;
    }
    std::vector<const Program*> ptrs;
    std::vector<std::string> prefixes;
    for (size_t k = 0; k < programs.size(); ++k) {
      ptrs.push_back(&programs[k]);
      // Prefixes restart at p0 in every batch, because each batch is compiled separately.
      prefixes.push_back("p" + std::to_string(k));
    }
    std::string source = PrintSource(ptrs, prefixes);
    MacImage image;
    std::string output;
    // When a batch fails to compile, each program is compiled alone to name the first one that
    // fails. The batch output is reported only if every program compiles alone, and the run ends
    // either way.
    if (!CompileSource(o.zk32, source, image, output)) {
      // Find the program the compiler rejects, to report it alone.
      for (size_t k = 0; k < programs.size(); ++k) {
        SingleCheck c = CheckAlone(o.zk32, programs[k]);
        if (!c.compiled) {
          stats.errors.push_back("program " + std::to_string(indexes[k]) + " of seed " + std::to_string(o.seed) +
                                 " does not compile:\n" + c.compilerOutput + PrintProgram(programs[k]));
          break;
        }
      }
      if (stats.errors.empty()) stats.errors.push_back("a batch does not compile:\n" + output);
      return stats;
    }
    int base = 0;
    for (size_t k = 0; k < programs.size(); ++k) {
      Verdict v = CheckProgram(programs[k], expected[k], image, prefixes[k], base);
      // Adds the bytes of all this program's globals, so the next program's globals start right
      // after them.
      for (const Var& g : programs[k].globals) base += GlobalBytes(g);
      ++stats.checked;
      if (v.match) continue;
      ++stats.mismatches;
      DiffFailure f;
      f.index = indexes[k];
      f.report = v.report;
      f.source = PrintProgram(programs[k]);
      f.batch = source;
      f.prefix = prefixes[k];
      if (o.reduce) {
        // A candidate counts as failing only if it is still defined, still compiles alone, and
        // still differs. The reduced program's report comes from a check alone, so it may differ
        // from the batch report.
        Program reduced = Reduce(programs[k], [&](const Program& q) {
          SingleCheck c = CheckAlone(o.zk32, q);
          return c.defined && c.compiled && !c.verdict.match;
        });
        f.reduced = PrintProgram(reduced);
        f.reducedReport = CheckAlone(o.zk32, reduced).verdict.report;
      }
      stats.failures.push_back(f);
      if (static_cast<int>(stats.failures.size()) >= o.maxFailures) return stats;
    }
  }
  return stats;
}

}  // namespace zk::interp
