/*
 * Turns a row of the built-in command table into what a reader sees: its result, its arguments
 * marked as optional or as may-be-empty, how many a call takes, and notes. DescribeBuiltin reads
 * the result through ResultName and the signature through Arguments, which splits it with
 * SplitWords. Anything it cannot read goes into `surprise`, and a later surprise replaces an
 * earlier one. ArgumentList and BuiltinSignatureText format a description, and CallForm picks the
 * row that a call with arguments uses.
 */
#include "format/builtin_text.h"

#include <map>

#include "base/codes.h"

namespace zk::format {

namespace {

// Argument kinds as the signatures write them, and how users read them.
const std::map<std::string, std::string> kArgumentKinds = {
    {"int", "integer"},         {"chr", "char"},
    {"str", "string"},          {"cstr", "string"},
    {"proc", "proc"},           {"reg", "register"},
    {"var", "var"},             {"varint", "var integer"},
    {"varstr", "var string"},   {"keydef", "keydef"},
    {"cmdmap", "cmdmap"},       {"menu", "menu"},
    {"menuint", "menu or integer"}, {"datadef", "datadef"},
    {"helpdef", "helpdef"},
};

// An unknown type gives "?" and names itself in `surprise`; a string of capacity 80 reads
// "string(80)".
std::string ResultName(int32_t type, uint8_t capacity, std::string& surprise) {
  switch (type) {
    case zk::TY_NONE: return "none";
    case zk::TY_FLAG: return "flag";
    case zk::TY_INTEGER: return "integer";
    case zk::TY_CHAR: return "char";
    case zk::TY_STRING:
      // 255 is the usual capacity; smaller result buffers are worth knowing.
      return capacity == 255 ? "string" : "string(" + std::to_string(capacity) + ")";
  }
  surprise = "result type " + std::to_string(type);
  return "?";
}

// The words of a signature, which one blank separates.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::string w;
  // A null signature reads as an empty one, and runs of blanks yield no empty words, so "int:A
  // str:tmp255" gives two words.
  for (const char* p = text ? text : ""; ; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return words;
}

// "str:tmp255 int:word?" with one optional argument -> string, [integer?].
std::vector<std::string> Arguments(const BuiltinEntry& e, std::string& surprise) {
  std::vector<std::string> words = SplitWords(e.signature);
  std::vector<std::string> out;
  for (size_t i = 0; i < words.size(); ++i) {
    // The kind is the text before ':', or the whole word when it has no ':'.
    std::string kind = words[i].substr(0, words[i].find(':'));
    bool mayBeEmpty = !words[i].empty() && words[i].back() == '?';
    auto found = kArgumentKinds.find(kind);
    if (found == kArgumentKinds.end()) {
      // An unknown kind stops the reading here, keeping the arguments read so far.
      surprise = std::string("argument kind '") + kind + "' of " + e.name;
      return out;
    }
    std::string arg = found->second + (mayBeEmpty ? "?" : "");
    // Only the last optionalCount words are bracketed: with three words and optionalCount 1, only
    // i = 2 passes, since 2 + 1 >= 3.
    if (i + e.optionalCount >= words.size()) arg = "[" + arg + "]";
    out.push_back(arg);
  }
  return out;
}

}  // namespace

BuiltinDescription DescribeBuiltin(const BuiltinEntry& e, const BuiltinEntry* next) {
  BuiltinDescription row;
  row.result = ResultName(e.resultType, e.resultCapacity, row.surprise);
  const uint8_t kind = e.kind & BK_KIND_MASK;
  switch (kind) {
    case BK_PLAIN:
    case BK_HAS_PLUS:
      if (e.signature) {
        row.arguments = Arguments(e, row.surprise);
        // Both counts come from the word count, so with two words and optionalCount 1 a call gives
        // one or two arguments.
        row.maxArguments = static_cast<int>(SplitWords(e.signature).size());
        row.minArguments = row.maxArguments - e.optionalCount;
      } else if (e.kind & BK_REPEAT) {
        row.arguments = {"[integer]"};
        row.maxArguments = 1;
        row.notes.push_back("the argument is a repeat count");
      }
      // The "+" form takes the arguments.
      if (kind == BK_HAS_PLUS && next && next->signature)
        row.maxArguments = static_cast<int>(SplitWords(next->signature).size());
      break;
    case BK_QUERY:
      row.arguments = {"setting"};
      row.result = "setting's type";
      row.minArguments = row.maxArguments = 1;
      break;
    case BK_TOGGLE: row.arguments = {"setting"}; row.minArguments = row.maxArguments = 1; break;
    case BK_SET:
      row.arguments = {"setting", "value"};
      row.result = "setting's type";
      row.minArguments = row.maxArguments = 2;
      break;
    case BK_QUERYINT: row.arguments = {"integer"}; row.result = "integer"; break;
    case BK_QUERYSTR: row.arguments = {"integer"}; row.result = "string"; break;
    case BK_SETINT: row.arguments = {"integer", "integer"}; row.result = "integer"; break;
    case BK_SETSTR: row.arguments = {"integer", "string"}; row.result = "string"; break;
    case BK_TOGGLEINT: row.arguments = {"integer"}; row.result = "integer"; break;
    case BK_FORMAT: row.arguments = {"format list"}; row.maxArguments = kAnyCount; break;
    default: row.surprise = std::string("command kind of ") + e.name; break;
  }
  // These kinds get their fixed counts here, after the switch, because their cases set only the
  // arguments and the result.
  if (kind == BK_QUERYINT || kind == BK_QUERYSTR || kind == BK_TOGGLEINT)
    row.minArguments = row.maxArguments = 1;
  if (kind == BK_SETINT || kind == BK_SETSTR) row.minArguments = row.maxArguments = 2;
  // A "+" row with no row after it is a surprise; otherwise the note names that following row.
  if (kind == BK_HAS_PLUS) {
    if (!next)
      row.surprise = std::string("no argument form after ") + e.name;
    else
      row.notes.push_back(std::string("called with arguments it is `") + next->name + "`");
  }
  // A name ending in '+' marks the form with arguments, and the note names the call without the
  // '+'.
  std::string name = e.name;
  if (!name.empty() && name.back() == '+')
    row.notes.push_back("the form of `" + name.substr(0, name.size() - 1) +
                        "(...)` with arguments");
  if (e.id == -1) row.notes.push_back("compiles to the load of the variable's address only");
  if (e.internalOnly) row.notes.push_back("internal mode only");
  // A null advice adds no note; an empty one adds the note with no text after it.
  if (e.advice) {
    std::string note = "not on this platform (error 2227)";
    if (*e.advice) note += ": " + std::string(e.advice);
    row.notes.push_back(note);
  }
  return row;
}

std::string ArgumentList(const BuiltinDescription& d) {
  std::string out;
  for (const std::string& a : d.arguments) out += (out.empty() ? "" : ", ") + a;
  return out;
}

std::string BuiltinSignatureText(const BuiltinEntry& e) {
  // The next row is passed only while `e` is not the table's last row, so `e` must be a row of
  // kBuiltins.
  BuiltinDescription d = DescribeBuiltin(e, &e + 1 < kBuiltins + kBuiltinCount ? &e + 1 : nullptr);
  std::string text = std::string(e.name) + "(" + ArgumentList(d) + ")";
  // A result of "none" leaves the arrow out.
  if (d.result != "none") text += " -> " + d.result;
  return text;
}

const BuiltinEntry& CallForm(const BuiltinEntry& e) {
  // A "+" kind row that is the table's last row falls back to itself.
  if ((e.kind & BK_KIND_MASK) == BK_HAS_PLUS && &e + 1 < kBuiltins + kBuiltinCount) return *(&e + 1);
  return e;
}

}  // namespace zk::format
