// The hints the parsers add to a message: the call it stands in, the name
// that was probably meant, a call written without its brackets.
#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "format/builtin_text.h"
#include "codegen/builtins.h"
#include "codegen/calls.h"
#include "format/builtin_table.h"
#include "codegen/state.h"
#include "frontend/constants.h"

namespace zk::codegen {

using format::BuiltinDescription;
using format::BuiltinEntry;
using format::kAnyCount;
using format::kBuiltinCount;
using format::kBuiltins;

namespace {

// Close enough to be a slip of the fingers: one edit in a short name, more
// in a longer one.
int MaxDistance(size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }
// A "did you mean" note names at most this many candidates, the closest first.
constexpr size_t kSuggestionsMax = 3;

// Edits (insert, delete, replace, swap two neighbours) from one name to the
// other, letter case ignored; stops counting beyond `limit`.
int Distance(std::string_view a, std::string_view b, int limit) {
  // Names whose lengths differ by more than `limit` need at least that many inserts or deletes, so
  // the table is skipped: "ab" against "abcde" with limit 1 gives 5 - 2 = 3 > 1 and returns 2 at
  // once.
  if (static_cast<int>(a.size()) - static_cast<int>(b.size()) > limit ||
      static_cast<int>(b.size()) - static_cast<int>(a.size()) > limit)
    return limit + 1;
  auto low = [](char ch) { return std::tolower(static_cast<unsigned char>(ch)); };
  // d[i][j] is the edit count between the first i letters of `a` and the first j of `b`; row 0 and
  // column 0 count pure inserts or deletes.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      int cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two swapped neighbours cost one edit: "teh" against "the" gives 1, where the three-way
      // minimum alone gives 2.
      if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) && low(a[i - 2]) == low(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  // The whole table is filled, so the result can exceed `limit` by more than one; callers only
  // compare it with `limit`.
  return d[a.size()][b.size()];
}

// The text between the first and the last single quote: "x 'abc' y" gives "abc". With fewer than
// two quotes, open == close or npos, and the result is empty.
std::string QuotedName(const std::string& text) {
  size_t open = text.find('\'');
  size_t close = text.rfind('\'');
  if (open == std::string::npos || close <= open) return {};
  return text.substr(open + 1, close - open - 1);
}

// The first character is tested with base::IsLetter and the rest with std::isalnum. An empty
// string, as QuotedName gives for no quotes, fails here.
bool IsWord(std::string_view s) {
  return !s.empty() && (base::IsLetter(static_cast<unsigned char>(s[0])) || s[0] == '_') &&
         std::all_of(s.begin(), s.end(), [](char ch) {
           return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
         });
}

// The names in reach that lie closest to `name`: the user's names in scope
// first, then the built-in commands and the predefined constants.
std::vector<std::string> Suggestions(const ParseState& c, const std::string& name) {
  // The allowed edits grow with the length of the misspelt name: "ab" allows 1, "abcdef" 2, a
  // 12-letter name 3.
  int limit = MaxDistance(name.size());
  std::vector<std::pair<int, std::string>> found;
  // The name itself, in any letter case, is no suggestion. A candidate equal without case to one
  // found earlier is dropped, so a user name shadows a built-in spelt the same.
  auto consider = [&](std::string_view candidate) {
    if (base::EqualsNoCase(candidate, name)) return;
    int d = Distance(name, candidate, limit);
    if (d > limit) return;
    for (const auto& f : found)
      if (base::EqualsNoCase(f.second, candidate)) return;
    found.push_back({d, std::string(candidate)});
  };
  for (const SymbolTable* table : {&c.sym.local, &c.sym.global})
    for (const Symbol* s = table->first; s; s = s->next)
      if (s->line > 0 || !(s->flags & SF_CONST)) consider(s->name);
  // The "+" rows are forms of the command before them, not names.
  for (const BuiltinEntry& e : kBuiltins)
    if ((!e.internalOnly || c.internalMode) && std::string_view(e.name).back() != '+') consider(e.name);
  for (const frontend::ConstantEntry& k : frontend::kConstants) consider(k.name);
  // The sort is by distance alone and stable, so ties keep the order of discovery: user names,
  // then built-ins, then constants.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < found.size() && i < kSuggestionsMax; ++i) out.push_back(found[i].second);
  return out;
}

void DidYouMean(ParseState& c, MessageRecord& m) {
  // Only messages with these three numbers get the hint.
  if (m.number != 335 && m.number != 203 && m.number != 204) return;
  std::string name = QuotedName(m.text);
  if (!IsWord(name)) return;
  std::vector<std::string> names = Suggestions(c, name);
  if (names.empty()) return;
  std::string text = "did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    // Commas go between names and " or " before the last: three names give "did you mean 'a', 'b'
    // or 'c'?", and one gives "did you mean 'a'?".
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += "'" + names[i] + "'";
  }
  // This note is built directly, with an empty field and two zeros, not placed with NoteAt like
  // the call notes.
  m.notes.push_back({text + "?", "", 0, 0});
}

// Singular only for exactly 1: 0 gives "0 arguments".
std::string Arguments(int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

// A message about the brackets of the call itself belongs to another note.
bool AboutTheBrackets(const MessageRecord& m) { return m.text == "'(' expected"; }

// A message among the arguments of a call: what the callee takes.
void CallNotes(ParseState& c, MessageRecord& m) {
  // Only errors raised while some call's arguments are compiled qualify. The innermost call, at
  // the back of the stack CallContext maintains, is the one described.
  if (c.calls.empty() || m.kind != MessageClass::Error) return;
  if (m.number != 336 && m.number != 204 && m.number != 333) return;
  if (AboutTheBrackets(m)) return;
  const CallNote& call = c.calls.back();
  // A comma as the current token means the argument before it has ended, so it is counted: with
  // call.given 2 at a comma the note says 3.
  int given = call.given + (c.lex.token.kind == frontend::TK_COMMA ? 1 : 0);
  std::string signature;
  int least = 0, most = 0;
  if (call.builtin) {
    const BuiltinEntry& e = *call.builtin;
    // The row after this one is passed as well, or nullptr for the last row, so no address past
    // the end of kBuiltins is formed.
    BuiltinDescription d = format::DescribeBuiltin(e, &e + 1 < kBuiltins + kBuiltinCount ? &e + 1 : nullptr);
    signature = format::BuiltinSignatureText(e);
    least = d.minArguments;
    most = d.maxArguments;
  } else {
    signature = ProcedureSignature(*call.procedure);
    // A procedure takes exactly as many arguments as it has parameters, and none without a
    // parameter list.
    least = most = call.procedure->params ? call.procedure->params->Count() : 0;
  }
  std::string takes;
  // With kAnyCount there is no fixed count to compare, so the count given is left out of the text
  // below.
  if (most == kAnyCount)
    takes = "takes a list of values";
  else if (least == most)
    takes = "takes " + Arguments(most);
  else
    takes = "takes " + std::to_string(least) + " to " + std::to_string(most) + " arguments";
  // With least 1, most 3 and given 4 the text reads "<signature> takes 1 to 3 arguments; this call
  // gives 4".
  std::string text = signature + " " + takes;
  if (most != kAnyCount) text += "; this call gives " + std::to_string(given);
  m.notes.push_back(frontend::NoteAt(c, call.at, text));
}

// The first symbol with the name's folded key decides, so a local hides a global. A match that is
// neither procedure nor menu answers false without trying the built-ins. `what` is set only on a
// true answer.
bool IsCallable(const ParseState& c, std::string_view name, std::string& what) {
  std::string folded;
  frontend::NameKey key = frontend::MakeKey(name, folded);
  for (const SymbolTable* table : {&c.sym.local, &c.sym.global}) {
    if (table->count == 0) continue;
    for (const Symbol* s = table->first; s; s = s->next) {
      if (s->key != key.folded) continue;
      if (s->kind == SK_PROC) what = "a procedure";
      else if (s->kind == SK_MENU) what = "a menu";
      return s->kind == SK_PROC || s->kind == SK_MENU;
    }
  }
  // Reached only when no symbol has the key.
  if (FindBuiltin(c.internalMode, name)) {
    what = "a built-in command";
    return true;
  }
  return false;
}

// "'(' expected" after a name that is called: the brackets are missing.
void BracketsNote(ParseState& c, MessageRecord& m) {
  // CallNotes skips this same message through AboutTheBrackets, so the two functions never both
  // add a note for one message.
  if (m.number != 336 || m.text != "'(' expected") return;
  // The callee whose brackets are missing, as the call knows it.
  if (!c.calls.empty()) {
    const CallNote& call = c.calls.back();
    std::string name = call.builtin ? call.builtin->name : call.procedure->name;
    std::string what = call.builtin                          ? "a built-in command"
                       : call.procedure->kind == SK_MENU ? "a menu"
                                                             : "a procedure";
    m.notes.push_back(frontend::NoteAt(
        c, call.at, "'" + name + "' is " + what + ": a call needs '()', even without arguments"));
    return;
  }
  // Outside a call the name is sought in the current token first, then in the one before it.
  const frontend::Token& t = c.lex.token;
  const frontend::PreviousToken& p = c.lex.previous;
  std::string what;
  if (t.kind == frontend::TK_IDENT && IsCallable(c, t.text, what)) {
    m.notes.push_back(frontend::NoteAt(c, frontend::TokenPosition(c),
                                       "'" + std::string(t.text) + "' is " + what +
                                           ": a call needs '()', even without arguments"));
    return;
  }
  // The previous token keeps no text, so its name is cut out of its source line by column and
  // length. A token with no source line gives no note.
  if (p.kind != frontend::TK_IDENT || p.line <= 0) return;
  std::string line = c.SourceLine(p.file, p.line);
  // Columns count from 1, and a column past the end of the line gives no note; substr shortens a
  // length that runs past the end.
  if (p.column < 1 || static_cast<size_t>(p.column - 1) >= line.size()) return;
  std::string name = line.substr(static_cast<size_t>(p.column - 1), static_cast<size_t>(p.length));
  if (IsCallable(c, name, what))
    m.notes.push_back(frontend::NoteAt(c, {p.file, p.line, p.column},
                                       "'" + name + "' is " + what +
                                           ": a call needs '()', even without arguments"));
}

}  // namespace

// A message can collect several notes: the missing brackets or the callee's signature (never
// both), the names meant, then those the front state adds.
void ParseState::AddNotes(MessageRecord& m) {
  BracketsNote(*this, m);
  CallNotes(*this, m);
  DidYouMean(*this, m);
  FrontState::AddNotes(m);
}

std::string ParseState::DescribeName(std::string_view name) const {
  // Looked up with internal-only names included; any other name gives an empty text.
  if (const BuiltinEntry* e = FindBuiltin(true, name))
    return "'" + std::string(name) + "' is the built-in command " + format::BuiltinSignatureText(*e);
  return {};
}

// The array bit is tested first, so an array of any element type reads "an array". TY_FLAG reads
// as an integer, and any other base type is shown by its number.
std::string TypeText(int32_t type) {
  if (type & TYM_ARRAY) return "an array";
  if (type == TY_REGISTER) return "a register";
  switch (type & TY_BASE_MASK) {
    case TY_FLAG:
    case TY_INTEGER: return "an integer";
    case TY_CHAR: return "a character";
    case TY_STRING: return "a string";
    case TY_NONE: return "no value";
    default: return "a value of type " + std::to_string(type);
  }
}

}  // namespace zk::codegen
