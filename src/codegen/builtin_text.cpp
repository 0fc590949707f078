/*
 * Turns one row of the built-in command table into readable words: ResultName gives the result,
 * Arguments splits the signature into one word per argument, and DescribeBuiltin chooses by
 * command kind and then adds notes from the row's flags. Whatever it cannot name is written as "?"
 * and explained in `unknown`; a later unknown overwrites an earlier one, so only the last is kept.
 * CallForm steps through the same table to the "Name+" row that a call with arguments compiles to.
 */
#include "codegen/builtin_text.h"

#include <sstream>
#include <string_view>

#include "base/codes.h"

namespace zk::codegen {

namespace {

// Each word matches the kind before the ':' in a signature item; "str" and "cstr" read the same.
struct ArgumentKind {
  std::string_view word;  // as the signatures write it
  const char* shown;      // as people read it
};

const ArgumentKind kArgumentKinds[] = {
    {"int", "integer"},   {"chr", "char"},         {"str", "string"},
    {"cstr", "string"},   {"proc", "proc"},        {"reg", "register"},
    {"var", "var"},       {"varint", "var integer"}, {"varstr", "var string"},
    {"keydef", "keydef"}, {"cmdmap", "cmdmap"},    {"menu", "menu"},
    {"menuint", "menu or integer"}, {"datadef", "datadef"}, {"helpdef", "helpdef"},
};

const char* ShownKind(std::string_view word) {
  for (const ArgumentKind& k : kArgumentKinds)
    if (k.word == word) return k.shown;
  return nullptr;
}

std::string ResultName(int32_t type, uint8_t capacity, std::string& unknown) {
  switch (type) {
    case TY_NONE: return "none";
    case TY_FLAG: return "flag";
    case TY_INTEGER: return "integer";
    case TY_CHAR: return "char";
    case TY_STRING:
      // 255 is the usual capacity; smaller result buffers are worth knowing.
      return capacity == 255 ? "string" : "string(" + std::to_string(capacity) + ")";
  }
  unknown = "result type " + std::to_string(type);
  return "?";
}

// "str:tmp255 int:word?" with one optional argument -> string, [integer?].
std::vector<std::string> Arguments(const BuiltinEntry& e, std::string& unknown) {
  std::vector<std::string> words;
  // A row without a signature yields no words and so no arguments; words are split on any
  // whitespace.
  std::istringstream in(e.signature ? e.signature : "");
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<std::string> out;
  for (size_t i = 0; i < words.size(); ++i) {
    // The kind is the text before ':', or the whole word when there is none; a trailing '?' marks
    // an argument that may be left empty.
    std::string kind = words[i].substr(0, words[i].find(':'));
    bool mayBeEmpty = words[i].back() == '?';
    const char* shown = ShownKind(kind);
    if (!shown) {
      unknown = "argument kind '" + kind + "' of " + e.name;
      shown = "?";
    }
    std::string arg = std::string(shown) + (mayBeEmpty ? "?" : "");
    // The last `optionalCount` words are bracketed: with three words and one optional, only i = 2
    // satisfies 2 + 1 >= 3.
    if (i + e.optionalCount >= words.size()) arg = "[" + arg + "]";
    out.push_back(arg);
  }
  return out;
}

}  // namespace

BuiltinText DescribeBuiltin(const BuiltinEntry& e, const BuiltinEntry* next) {
  BuiltinText row;
  row.result = ResultName(e.resultType, e.resultCapacity, row.unknown);
  const uint8_t kind = e.kind & BK_KIND_MASK;
  switch (kind) {
    case BK_PLAIN:
    case BK_HAS_PLUS:
      if (e.signature) {
        row.arguments = Arguments(e, row.unknown);
      } else if (e.kind & BK_REPEAT) {
        row.arguments = {"[integer]"};
        row.notes.push_back("the argument is a repeat count");
      }
      break;
    case BK_QUERY:
      row.arguments = {"setting"};
      row.result = "setting's type";
      break;
    case BK_TOGGLE: row.arguments = {"setting"}; break;
    case BK_SET:
      row.arguments = {"setting", "value"};
      row.result = "setting's type";
      break;
    case BK_QUERYINT: row.arguments = {"integer"}; row.result = "integer"; break;
    case BK_QUERYSTR: row.arguments = {"integer"}; row.result = "string"; break;
    case BK_SETINT: row.arguments = {"integer", "integer"}; row.result = "integer"; break;
    case BK_SETSTR: row.arguments = {"integer", "string"}; row.result = "string"; break;
    case BK_TOGGLEINT: row.arguments = {"integer"}; row.result = "integer"; break;
    case BK_FORMAT: row.arguments = {"format list"}; break;
    default: row.unknown = std::string("command kind of ") + e.name; break;
  }
  // The HAS_PLUS note names the following row; the last row has none, and that gap is recorded
  // instead.
  if (kind == BK_HAS_PLUS) {
    if (next)
      row.notes.push_back(std::string("called with arguments it is `") + next->name + "`");
    else
      row.unknown = std::string("no argument form after ") + e.name;
  }
  std::string name = e.name;
  if (!name.empty() && name.back() == '+')
    row.notes.push_back("the form of `" + name.substr(0, name.size() - 1) +
                        "(...)` with arguments");
  if (e.id == -1) row.notes.push_back("compiles to the load of the variable's address only");
  if (e.internalOnly) row.notes.push_back("internal mode only");
  if (e.advice) {
    std::string note = "not on this platform (error 2227)";
    // An empty advice still gives the note, only without the ": " tail.
    if (*e.advice) note += ": " + std::string(e.advice);
    row.notes.push_back(note);
  }
  return row;
}

std::string ArgumentList(const BuiltinText& text) {
  std::string out;
  for (const std::string& a : text.arguments) out += (out.empty() ? "" : ", ") + a;
  return out;
}

const BuiltinEntry& CallForm(const BuiltinEntry& e) {
  // The bound test keeps the last row from stepping past the end of the table.
  if ((e.kind & BK_KIND_MASK) == BK_HAS_PLUS && &e + 1 < kBuiltins + kBuiltinCount) return *(&e + 1);
  return e;
}

}  // namespace zk::codegen
