// zkdoc: writes the documents that are made from the compiler's own tables,
// so that they cannot drift from what the compiler accepts, and checks them.
//
//   zkdoc builtins|vim|weblang          print the document
//   zkdoc write builtins|vim|weblang FILE   (re)write FILE
//   zkdoc check builtins|vim|weblang FILE   exit 1 when FILE differs
//   zkdoc messages CATALOGUE MESSAGES   exit 1 when a numbered message of
//                                       the catalogue header is missing from
//                                       the messages document
//
// `builtins` is docs/builtins.md, the reference of the built-in commands;
// `vim` is editors/vim/syntax/zk.vim, the syntax file for the editor vim;
// `weblang` is web/src/words.json, the word lists of the playground's
// highlighter.
#include <cctype>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codegen/builtins.h"
#include "base/codes.h"
#include "decls/editor_vars.h"
#include "frontend/constants.h"
#include "frontend/predefined.h"

namespace {

using zk::codegen::BuiltinEntry;
using zk::codegen::kBuiltinCount;
using zk::codegen::kBuiltins;

// Thrown when a table holds something this generator does not know how to
// describe: the document must be taught about it, not silently skip it.
struct TableSurprise {
  std::string what;
};

// ---------------------------------------------------------------------------
// The built-in command reference.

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

std::string ResultName(int32_t type, uint8_t capacity) {
  switch (type) {
    case zk::TY_NONE: return "none";
    case zk::TY_FLAG: return "flag";
    case zk::TY_INTEGER: return "integer";
    case zk::TY_CHAR: return "char";
    case zk::TY_STRING:
      // 255 is the usual capacity; smaller result buffers are worth knowing.
      return capacity == 255 ? "string" : "string(" + std::to_string(capacity) + ")";
  }
  throw TableSurprise{"result type " + std::to_string(type)};
}

std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text ? text : "");
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// "str:tmp255 int:word?" with one optional argument -> "string, [integer?]".
std::string ArgumentList(const BuiltinEntry& e) {
  std::vector<std::string> words = SplitWords(e.signature);
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    std::string kind = words[i].substr(0, words[i].find(':'));
    bool mayBeEmpty = !words[i].empty() && words[i].back() == '?';
    auto found = kArgumentKinds.find(kind);
    if (found == kArgumentKinds.end())
      throw TableSurprise{std::string("argument kind '") + kind + "' of " + e.name};
    std::string arg = found->second + (mayBeEmpty ? "?" : "");
    if (i + e.optionalCount >= words.size()) arg = "[" + arg + "]";
    if (!out.empty()) out += ", ";
    out += arg;
  }
  return out;
}

struct Row {
  std::string arguments;
  std::string result;
  std::vector<std::string> notes;
};

Row DescribeBuiltin(const BuiltinEntry& e, const BuiltinEntry* next) {
  Row row;
  row.result = ResultName(e.resultType, e.resultCapacity);
  const uint8_t kind = e.kind & 0x1f;
  using namespace zk::codegen;
  switch (kind) {
    case BK_PLAIN:
    case BK_HAS_PLUS:
      if (e.signature) {
        row.arguments = ArgumentList(e);
      } else if (e.kind & BK_REPEAT) {
        row.arguments = "[integer]";
        row.notes.push_back("the argument is a repeat count");
      } else {
        row.arguments = "";
      }
      break;
    case BK_QUERY:
      row.arguments = "setting";
      row.result = "setting's type";
      break;
    case BK_TOGGLE: row.arguments = "setting"; break;
    case BK_SET:
      row.arguments = "setting, value";
      row.result = "setting's type";
      break;
    case BK_QUERYINT: row.arguments = "integer"; row.result = "integer"; break;
    case BK_QUERYSTR: row.arguments = "integer"; row.result = "string"; break;
    case BK_SETINT: row.arguments = "integer, integer"; row.result = "integer"; break;
    case BK_SETSTR: row.arguments = "integer, string"; row.result = "string"; break;
    case BK_TOGGLEINT: row.arguments = "integer"; row.result = "integer"; break;
    case BK_FORMAT: row.arguments = "format list"; break;
    default: throw TableSurprise{std::string("command kind of ") + e.name};
  }
  if (kind == BK_HAS_PLUS) {
    if (!next) throw TableSurprise{std::string("no argument form after ") + e.name};
    row.notes.push_back(std::string("called with arguments it is `") + next->name + "`");
  }
  std::string name = e.name;
  if (!name.empty() && name.back() == '+')
    row.notes.push_back("the form of `" + name.substr(0, name.size() - 1) +
                        "(...)` with arguments");
  if (e.id == -1) row.notes.push_back("compiles to the load of the variable's address only");
  if (e.internalOnly) row.notes.push_back("internal mode only");
  if (e.advice) {
    std::string note = "not on this platform (error 2227)";
    if (*e.advice) note += ": " + std::string(e.advice);
    row.notes.push_back(note);
  }
  return row;
}

std::string BuiltinsDocument() {
  std::ostringstream out;
  out << "# Built-in commands\n"
         "\n"
         "<!-- Generated by zkdoc from the compiler's built-in command table; do not\n"
         "     edit by hand. After changing the table run\n"
         "     `cmake --build build --target update-docs`. -->\n"
         "\n"
         "The compiler knows "
      << kBuiltinCount
      << " built-in commands of the editor. A macro calls one like a\n"
         "procedure, always with parentheses: `Message(\"hi\")`, `BegLine()`. Names are\n"
         "found without regard to letter case, and a built-in command's name cannot be\n"
         "declared as a name of your own (message 2342).\n"
         "\n"
         "Columns:\n"
         "\n"
         "- **Result**: `none` (a statement only), `flag` (0 or 1), `integer`, `char`,\n"
         "  `string` (a string of up to 255 characters; `string(N)` holds at most N).\n"
         "- **Arguments**, left to right, by kind:\n"
         "  - `integer`, `char`, `string`: an expression of that type;\n"
         "  - `var`: the name of an integer or string variable, `var integer` and\n"
         "    `var string` the name of a variable of that type: the command can write\n"
         "    into it;\n"
         "  - `proc`, `menu`, `keydef`, `cmdmap`, `datadef`, `helpdef`: the name of a\n"
         "    procedure, menu, key definition, command map, data or help definition;\n"
         "    `menu or integer` the name of a menu or of an integer variable;\n"
         "  - `register`: the name of a `register` variable;\n"
         "  - `setting`: the name of an editor setting (as in a `config` section);\n"
         "  - `format list`: items separated by `,` or `;` (see the guide, \"Format\n"
         "    lists\").\n"
         "\n"
         "  An argument in brackets, `[integer]`, may be left out at the end of the\n"
         "  list (an integer then counts as 0, a string as empty, a procedure as\n"
         "  none; `SubStr` takes 255 for its length). A `?` after a kind marks an argument that may be left\n"
         "  empty between commas.\n"
         "- **Id**: the instruction number the command compiles to: 1 to 143 is a\n"
         "  one-byte instruction, 256 and above a two-byte one; 0 and -1 mark the few\n"
         "  rows that the compiler expands itself.\n"
         "- **Notes**: a command that has a second row named with `+` takes its\n"
         "  arguments from that row (`AbandonFile()` is id 328, `AbandonFile(1)` is\n"
         "  `AbandonFile+`, id 345); a command with a repeat count runs that many\n"
         "  times (`Left(3)`); *internal mode only* commands exist only in `.si`\n"
         "  sources or with option `-i`; commands *not on this platform* are reported\n"
         "  as error 2227 but still compiled.\n"
         "\n";
  // Letter index.
  std::vector<char> letters;
  for (int i = 0; i < kBuiltinCount; ++i) {
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(kBuiltins[i].name[0])));
    if (letters.empty() || letters.back() != l) letters.push_back(l);
  }
  for (size_t i = 0; i < letters.size(); ++i)
    out << (i ? " · " : "") << "[" << letters[i] << "](#" << static_cast<char>(std::tolower(letters[i]))
        << ")";
  out << "\n";
  char current = 0;
  for (int i = 0; i < kBuiltinCount; ++i) {
    const BuiltinEntry& e = kBuiltins[i];
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(e.name[0])));
    if (l != current) {
      current = l;
      out << "\n## " << l << "\n\n"
          << "| Command | Result | Arguments | Id | Notes |\n"
          << "|---|---|---|---|---|\n";
    }
    Row row = DescribeBuiltin(e, i + 1 < kBuiltinCount ? &kBuiltins[i + 1] : nullptr);
    std::string notes;
    for (const std::string& n : row.notes) notes += (notes.empty() ? "" : "; ") + n;
    out << "| `" << e.name << "` | " << row.result << " | "
        << (row.arguments.empty() ? "—" : "`" + row.arguments + "`") << " | " << e.id << " | "
        << notes << " |\n";
  }
  return out.str();
}

// ---------------------------------------------------------------------------
// The vim syntax file.

// The directive names, in the order of the compiler's directive table.
// (That table is private to the directive reader. The guide has an example
// of every directive, which the guide-example test compiles, so a name the
// compiler does not know fails the tests.)
const char* const kDirectiveNames[] = {"include", "define", "ifdef", "ifndef",  "ifexist",
                                       "ifnexist", "if",    "else",  "endif",   "error",
                                       "warning",  "warn",  "message"};

// Highlight groups of the reserved words. A word of the table that no list
// names is a plain keyword; a listed word that the table lacks is an error.
struct WordGroup {
  const char* group;
  const char* words;
};
const WordGroup kWordGroups[] = {
    {"zkConditional", "if elseif else endif case when otherwise endcase"},
    {"zkRepeat", "while endwhile repeat until loop endloop for endfor by do enddo"},
    {"zkStatement", "goto halt break continue return"},
    {"zkType", "integer string var constant register"},
    {"zkFunction",
     "abs asc chr iif max min str color length sizeof chrset tabset keyname cfgint cfgstr"},
    {"zkStructure",
     "proc end dll binary menu menubar keydef cmdmap helpdef datadef config endconfig "
     "public protected forward"},
};
// Reserved words whose token kind is below this are operators (`and`,
// `mod`, `in` ...): the expression parser's operator table is indexed by
// those kinds.
constexpr int kFirstNonOperatorKind = 27;

// Words that the statements read by their text, not as reserved words.
const char* const kContextualWords = "to downto times";

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Writes `syn keyword GROUP w1 w2 ...`, wrapped at about 78 columns.
void KeywordLines(std::ostringstream& out, const std::string& group,
                  const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty() && line.size() + 1 + w.size() > 78) {
      out << line << "\n";
      line.clear();
    }
    if (line.empty()) line = "syn keyword " + group;
    line += " " + w;
  }
  if (!line.empty()) out << line << "\n";
}

// A constant name may be written with underscores anywhere (`_INSERT_`,
// `_IN_SERT_`): the lexer drops them all before the look-up.
std::string UnderscoreTolerant(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i) out += "_*";
    out += name[i];
  }
  return out;
}

std::string VimDocument() {
  std::ostringstream out;
  out << "\" Vim syntax file\n"
         "\" Language:    Corvath editor macro language (zk32 sources: .s .si .ui .inc)\n"
         "\" Generated by zkdoc from the compiler's tables; do not edit by hand.\n"
         "\" After changing a table run `cmake --build build --target update-docs`.\n"
         "\n"
         "if exists(\"b:current_syntax\")\n"
         "  finish\n"
         "endif\n"
         "let s:cpo_save = &cpo\n"
         "set cpo&vim\n"
         "\n"
         "\" Every name of the language is found without regard to letter case.\n"
         "syn case ignore\n"
         "\n";

  // Reserved words.
  std::set<std::string> tableWords;
  std::map<std::string, std::vector<std::string>> byGroup;
  std::map<std::string, std::string> groupOf;
  for (const WordGroup& g : kWordGroups)
    for (const std::string& w : SplitWords(g.words)) groupOf[w] = g.group;
  for (int i = 0; i < zk::frontend::kReservedWordCount; ++i) {
    const auto& r = zk::frontend::kReservedWords[i];
    std::string w = Lower(r.word);
    tableWords.insert(w);
    std::string group;
    if (r.kind < kFirstNonOperatorKind) {
      group = "zkOperator";
    } else {
      auto found = groupOf.find(w);
      group = found == groupOf.end() ? "zkKeyword" : found->second;
    }
    byGroup[group].push_back(w);
  }
  for (const auto& [w, g] : groupOf)
    if (!tableWords.count(w)) throw TableSurprise{"'" + w + "' is no reserved word"};
  out << "\" Reserved words.\n";
  for (auto& [group, words] : byGroup) KeywordLines(out, group, words);
  KeywordLines(out, "zkRepeat", SplitWords(kContextualWords));
  out << "\n";

  // Built-in commands. The rows named with "+" are argument forms of the
  // row before them, not names a source writes.
  std::vector<std::string> builtins;
  for (int i = 0; i < kBuiltinCount; ++i) {
    std::string name = kBuiltins[i].name;
    if (name.back() == '+') continue;
    for (char ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        throw TableSurprise{"built-in name '" + name + "'"};
    builtins.push_back(name);
  }
  out << "\" Built-in commands.\n";
  KeywordLines(out, "zkBuiltin", builtins);
  out << "\n";

  // Predefined symbols; a name written between underscores is read as a
  // predefined constant instead (below), so such a symbol is not listed.
  std::vector<std::string> predefined;
  for (int i = 0; i < zk::frontend::kPredefinedCount; ++i) {
    std::string name = zk::frontend::kPredefinedSymbols[i].name;
    if (name.front() == '_' && name.back() == '_') continue;
    predefined.push_back(name);
  }
  out << "\" Predefined symbols.\n";
  KeywordLines(out, "zkPredefined", predefined);
  out << "\n";

  // Predefined constants: first every underscore-enclosed name as unknown,
  // then the known ones, which win because they are defined later.
  out << "\" Names between underscores are predefined constants; unknown ones are\n"
         "\" errors of the compiler (2203).\n"
         "syn match zkBadConstant \"\\<_\\%(\\w*_\\)\\=\\>\"\n";
  std::map<char, std::vector<std::string>> byFirst;
  for (int i = 0; i < zk::frontend::kConstantCount; ++i) {
    std::string name = Lower(zk::frontend::kConstants[i].name);
    for (char ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)))
        throw TableSurprise{"constant name '" + name + "'"};
    byFirst[name[0]].push_back(name);
  }
  for (auto& [first, names] : byFirst) {
    out << "syn match zkConstant \"\\<_\\+\\%(";
    for (size_t i = 0; i < names.size(); ++i)
      out << (i ? "\\|" : "") << UnderscoreTolerant(names[i]);
    out << "\\)_\\+\\>\"\n";
  }
  out << "\n";

  // Directives: the name follows the `#` directly.
  out << "\" Compiler directives.\n"
         "syn match zkPreProc \"#\\%(";
  bool firstName = true;
  for (const char* d : kDirectiveNames) {
    if (std::strcmp(d, "include") == 0) continue;
    out << (firstName ? "" : "\\|") << d;
    firstName = false;
  }
  out << "\\)\\>\"\n"
         "syn match zkInclude \"#include\\>\"\n"
         "syn keyword zkPreProc defined\n"
         "\n";

  out << R"(" Numbers: decimal, 0x hexadecimal, h hexadecimal and b binary suffixes.
syn match zkNumber "\<\d\+\>"
syn match zkNumber "\<0x\x*\>"
syn match zkNumber "\<\d\x*h\>"
syn match zkNumber "\<[01]\+b\>"

" Key literals: a < that starts a line opens one (a second key of a
" two-key assignment may follow), and so does one that starts an operand;
" a > in first place belongs to the key (<>> is the key >).
syn match zkKey "^\s*\zs<\%(>[^>]*\|[^>]\+\)>" nextgroup=zkSecondKey skipwhite
syn match zkSecondKey contained "<\%(>[^>]*\|[^>]\+\)>"
syn match zkKey "\%([=(,]\s*\)\@<=<\a[^<>]*>"

" Strings have no escapes and end at the line end.
syn region zkString start=+"+ end=+"+ end=+$+ oneline
syn region zkString start=+'+ end=+'+ end=+$+ oneline

" Description lines of the compiled macro.
syn match zkDescription "^\s*\$.*$"

" Comments; block comments do not nest.
syn keyword zkTodo contained TODO FIXME XXX
syn region zkComment start="//" end="$" contains=zkTodo,@Spell
syn region zkComment start="/\*" end="\*/" contains=zkTodo,@Spell
syn sync ccomment zkComment minlines=50

hi def link zkComment      Comment
hi def link zkTodo         Todo
hi def link zkDescription  SpecialComment
hi def link zkString       String
hi def link zkNumber       Number
hi def link zkKey          Special
hi def link zkSecondKey    Special
hi def link zkConstant     Constant
hi def link zkPredefined   Constant
hi def link zkBadConstant  Error
hi def link zkPreProc      PreProc
hi def link zkInclude      Include
hi def link zkConditional  Conditional
hi def link zkRepeat       Repeat
hi def link zkStatement    Statement
hi def link zkKeyword      Keyword
hi def link zkOperator     Operator
hi def link zkType         Type
hi def link zkStructure    Structure
hi def link zkFunction     Function
hi def link zkBuiltin      Function

let b:current_syntax = "zk"
let &cpo = s:cpo_save
unlet s:cpo_save
)";
  return out.str();
}

// ---------------------------------------------------------------------------
// The word lists of the playground's highlighter (web/src/words.json).

// A JSON array of names, which are letters, digits and underscores only, so
// that they need no escapes; 78 columns a line.
void JsonWords(std::ostringstream& out, const std::string& key, const std::vector<std::string>& words,
               bool last) {
  out << "  \"" << key << "\": [";
  std::string line = "\n   ";
  for (size_t i = 0; i < words.size(); ++i) {
    for (char ch : words[i])
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
        throw TableSurprise{"name '" + words[i] + "' for the playground"};
    std::string item = " \"" + words[i] + "\"" + (i + 1 < words.size() ? "," : "");
    if (line.size() + item.size() > 78) {
      out << line;
      line = "\n   ";
    }
    line += item;
  }
  if (!words.empty()) out << line << "\n  ";
  out << "]" << (last ? "\n" : ",\n");
}

std::string WebWordsDocument() {
  // The reserved words by the groups of the vim syntax file, named without
  // its prefix: "zkConditional" is "conditional".
  std::map<std::string, std::string> groupOf;
  for (const WordGroup& g : kWordGroups)
    for (const std::string& w : SplitWords(g.words)) groupOf[w] = Lower(g.group + 2);
  std::map<std::string, std::vector<std::string>> byGroup;
  std::set<std::string> tableWords;
  for (int i = 0; i < zk::frontend::kReservedWordCount; ++i) {
    const auto& r = zk::frontend::kReservedWords[i];
    std::string w = Lower(r.word);
    tableWords.insert(w);
    auto found = groupOf.find(w);
    byGroup[r.kind < kFirstNonOperatorKind ? "operator"
            : found == groupOf.end()       ? "keyword"
                                           : found->second]
        .push_back(w);
  }
  for (const auto& [w, g] : groupOf)
    if (!tableWords.count(w)) throw TableSurprise{"'" + w + "' is no reserved word"};
  for (const std::string& w : SplitWords(kContextualWords)) byGroup["repeat"].push_back(w);

  // The commands whose first argument names a setting.
  std::vector<std::string> builtins, settingCommands;
  for (int i = 0; i < kBuiltinCount; ++i) {
    std::string name = kBuiltins[i].name;
    if (name.back() != '+') builtins.push_back(Lower(name));
    uint8_t kind = kBuiltins[i].kind & 0x1f;
    if (kind == zk::codegen::BK_QUERY || kind == zk::codegen::BK_TOGGLE || kind == zk::codegen::BK_SET)
      settingCommands.push_back(Lower(name));
  }
  std::vector<std::string> predefined;
  for (int i = 0; i < zk::frontend::kPredefinedCount; ++i) {
    std::string name = zk::frontend::kPredefinedSymbols[i].name;
    if (name.front() == '_' && name.back() == '_') continue;
    predefined.push_back(Lower(name));
  }
  // Constants are written between underscores, with underscores anywhere
  // inside; the lexer drops them all before the look-up, and so does the
  // highlighter.
  std::vector<std::string> constants;
  for (int i = 0; i < zk::frontend::kConstantCount; ++i)
    constants.push_back(Lower(zk::frontend::kConstants[i].name));
  std::vector<std::string> directives(std::begin(kDirectiveNames), std::end(kDirectiveNames));
  std::vector<std::string> settings;
  for (int i = 0; i < zk::decls::kEditorVariableCount; ++i)
    settings.push_back(Lower(zk::decls::kEditorVariables[i].name));

  std::ostringstream out;
  out << "{\n"
         "  \"about\": \"Generated by zkdoc from the compiler's tables; do not edit by hand. After "
         "changing a table run `cmake --build build --target update-docs`. Words are in lower "
         "case: the language finds names without regard to case.\",\n";
  for (const auto& [group, words] : byGroup) JsonWords(out, "reserved." + group, words, false);
  JsonWords(out, "builtins", builtins, false);
  JsonWords(out, "predefined", predefined, false);
  JsonWords(out, "constants", constants, false);
  JsonWords(out, "directives", directives, false);
  JsonWords(out, "settings", settings, false);
  JsonWords(out, "settingCommands", settingCommands, true);
  out << "}\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// The messages document check.

std::string ReadFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The number a message shows: notes as they are, warnings + 1000, errors
// + 2000, always four digits.
std::string ShownNumber(int number) {
  int shown = number < 100 ? number : number < 200 ? number + 1000 : number + 2000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", shown);
  return buf;
}

// Undoes the C escapes that a catalogue text uses and drops its line ends,
// which the document does not show.
std::string PlainText(const std::string& escaped) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 1 < escaped.size()) {
      char ch = escaped[++i];
      if (ch == 'n') continue;
      out += ch;
      continue;
    }
    out += escaped[i];
  }
  return out;
}

// Every numbered message of the catalogue must have a section "### NNNN"
// in the document that quotes its text in backticks; every section must
// belong to a catalogue number.
int CheckMessages(const std::string& cataloguePath, const std::string& docPath) {
  bool ok1 = false, ok2 = false;
  std::string catalogue = ReadFile(cataloguePath, ok1);
  std::string doc = ReadFile(docPath, ok2);
  if (!ok1 || !ok2) {
    std::fprintf(stderr, "zkdoc: cannot read '%s'\n", (!ok1 ? cataloguePath : docPath).c_str());
    return 2;
  }
  std::map<std::string, std::string> sections;  // shown number -> body
  {
    std::istringstream in(doc);
    std::string line, current;
    while (std::getline(in, line)) {
      if (line.rfind("### ", 0) == 0) {
        current = line.substr(4, 4);
        if (sections.count(current)) {
          std::fprintf(stderr, "%s: two sections for %s\n", docPath.c_str(), current.c_str());
          return 1;
        }
        sections[current] = "";
        continue;
      }
      if (line.rfind("## ", 0) == 0) current.clear();
      if (!current.empty()) sections[current] += line + "\n";
    }
  }
  std::regex entry(R"re(\{\s*(\d+)\s*,\s*"((?:[^"\\]|\\.)*)"\s*\})re");
  int failures = 0, count = 0;
  std::set<std::string> numbers;
  for (std::sregex_iterator it(catalogue.begin(), catalogue.end(), entry), end; it != end; ++it) {
    ++count;
    std::string shown = ShownNumber(std::stoi((*it)[1]));
    std::string text = PlainText((*it)[2]);
    numbers.insert(shown);
    auto found = sections.find(shown);
    if (found == sections.end()) {
      std::fprintf(stderr, "%s: no section \"### %s\" for \"%s\"\n", docPath.c_str(),
                   shown.c_str(), text.c_str());
      ++failures;
    } else if (found->second.find("`" + text + "`") == std::string::npos) {
      std::fprintf(stderr, "%s: section %s does not quote `%s`\n", docPath.c_str(),
                   shown.c_str(), text.c_str());
      ++failures;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "zkdoc: no messages found in '%s'\n", cataloguePath.c_str());
    return 2;
  }
  for (const auto& [number, body] : sections)
    if (!numbers.count(number)) {
      std::fprintf(stderr, "%s: section %s belongs to no message\n", docPath.c_str(),
                   number.c_str());
      ++failures;
    }
  return failures ? 1 : 0;
}

// ---------------------------------------------------------------------------

int Usage() {
  std::fprintf(stderr,
               "usage: zkdoc builtins|vim|weblang\n"
               "       zkdoc write|check builtins|vim|weblang FILE\n"
               "       zkdoc messages CATALOGUE.h MESSAGES.md\n");
  return 2;
}

bool Generate(const std::string& what, std::string& text) {
  if (what == "builtins") text = BuiltinsDocument();
  else if (what == "vim") text = VimDocument();
  else if (what == "weblang") text = WebWordsDocument();
  else return false;
  return true;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string text;
  if (args.size() == 1) {
    if (!Generate(args[0], text)) return Usage();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (args.size() == 3 && args[0] == "messages") return CheckMessages(args[1], args[2]);
  if (args.size() != 3 || !Generate(args[1], text)) return Usage();
  const std::string& path = args[2];
  if (args[0] == "write") {
    // Written beside the target and renamed, so that a failed write never
    // leaves half a document behind.
    std::string work = path + ".new";
    {
      std::ofstream out(work, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) {
        std::fprintf(stderr, "zkdoc: cannot write '%s'\n", work.c_str());
        std::remove(work.c_str());
        return 2;
      }
    }
    if (std::rename(work.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "zkdoc: cannot rename '%s' to '%s'\n", work.c_str(), path.c_str());
      std::remove(work.c_str());
      return 2;
    }
    return 0;
  }
  if (args[0] == "check") {
    bool ok = false;
    std::string committed = ReadFile(path, ok);
    if (!ok) {
      std::fprintf(stderr, "zkdoc: cannot read '%s'\n", path.c_str());
      return 2;
    }
    if (committed == text) return 0;
    // Point at the first line that differs.
    std::istringstream a(committed), b(text);
    std::string la, lb;
    int line = 0;
    while (true) {
      ++line;
      bool ga = static_cast<bool>(std::getline(a, la));
      bool gb = static_cast<bool>(std::getline(b, lb));
      if (!ga || !gb || la != lb) break;
    }
    std::fprintf(stderr,
                 "%s:%d: differs from the compiler's tables; run "
                 "`cmake --build build --target update-docs`\n",
                 path.c_str(), line);
    return 1;
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const TableSurprise& s) {
    std::fprintf(stderr, "zkdoc: the tables hold something new: %s\n", s.what.c_str());
    return 2;
  }
}
