/*
 * Answers editor requests for the zk language (hover, go to definition, references, highlights,
 * rename, completion, signature help, workspace symbols and formatting) from the workspace `w_`,
 * which supplies each file's source text, tokens and outline and the unit that holds its last
 * compile. `At` turns a position into a `Target`, and hover, definition, references, highlights
 * and rename all build on it. For names, the unit's symbol index is the shared state: `UsesOf`
 * walks its recorded uses, and `Definition` and `Highlights` step through the same uses in the
 * same order. Completion and signature help work from tokens and the outline around the cursor,
 * while completion entries carry a `kind:name` tag that `Documentation` later resolves. Formatting
 * turns the layout module's whole-line edits into edits of blank runs alone.
 */
#include "lsp/features.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "base/codes.h"
#include "codegen/settings_access.h"
#include "format/builtin_text.h"
#include "format/editor_var_table.h"
#include "format/editor_vars.h"
#include "codegen/builtins.h"
#include "format/keys.h"
#include "format/settings.h"
#include "frontend/constants.h"
#include "frontend/directives.h"
#include "frontend/predefined.h"

namespace zk::lsp {

using format::BuiltinEntry;
using format::EditorVariable;
using frontend::IndexedName;
using frontend::NameKind;
using frontend::NameUse;

namespace {

// ---- words of the language ---------------------------------------------------

constexpr const char* kTopLevelWords[] = {
    "proc",   "integer", "string",  "constant", "register", "public",  "protected", "forward",
    "dll",    "binary",  "menu",    "menubar",  "keydef",   "cmdmap",  "helpdef",   "datadef",
    "config"};
// Offered inside procedure bodies, which is the default case of `Complete`; it holds the
// declaration words as well because locals are declared within a body.
constexpr const char* kStatementWords[] = {
    "if",     "elseif",  "else",   "endif",   "while",    "endwhile", "for",   "to",
    "downto", "by",      "endfor", "repeat",  "until",    "loop",     "endloop", "do",
    "times",  "enddo",   "case",   "when",    "otherwise", "endcase", "break", "continue",
    "goto",   "halt",    "return", "integer", "string",   "constant", "register", "end"};
// Added for every item with a body except help, data, dll and binary definitions, which return
// before reaching this list.
constexpr const char* kExpressionWords[] = {
    "and", "or",  "not", "in",     "mod",    "shl",    "shr",     "abs",   "asc",   "chr",
    "iif", "min", "max", "str",    "length", "sizeof", "keyname", "color", "chrset", "tabset"};
// Offered only when the unit compiles in internal mode.
constexpr const char* kInternalExpressionWords[] = {"cfgint", "cfgstr"};
// Offered inside both `menu` and `menubar` items, followed by the expression words and the
// built-ins.
constexpr const char* kMenuWords[] = {
    "title",       "x",          "y",           "width",         "history",  "command",
    "keydef",      "noescape",   "nokeys",      "checkboxes",    "closebefore",
    "closeallbefore", "closeafter", "closeallafter", "dontclose", "skip", "divide", "end"};
// Offered inside `cmdmap` items, followed by the expression words and the built-ins.
constexpr const char* kCmdMapWords[] = {"default", "prologue", "epilogue", "startup",
                                        "cleanup", "flags",    "keydef",   "end"};
// Help definitions get these words alone: `Complete` returns before any expression words or names.
constexpr const char* kHelpWords[] = {"title", "x", "y", "width", "height", "end"};
// Offered after any `.`; in the symbol index a name holding a dot is such a member, which is why
// rename and completion skip dotted names.
constexpr const char* kRegisterMembers[] = {"flags", "ax", "bx", "cx", "dx",
                                            "si",    "di", "bp", "es", "ds"};

// Pairs a directive name, lowercase and without `#`, with the markdown text that `Hover` and
// `Documentation` show after adding a closing full stop.
struct DirectiveHelp {
  const char* name;
  const char* text;
};
// Searched by exact match against the lowercased word from `At`, so a directive missing from this
// table gets no hover at all.
constexpr DirectiveHelp kDirectiveHelp[] = {
    {"include", "`#include \"file\"` reads another source here, the name taken from the main "
                "source's directory; `#include [\"file\"]` as well"},
    {"define", "`#define Name value` makes an integer constant"},
    {"ifdef", "`#ifdef Name` compiles what follows when the name is declared"},
    {"ifndef", "`#ifndef Name` compiles what follows when the name is not declared"},
    {"ifexist", "`#ifexist \"file\"` compiles what follows when the file exists"},
    {"ifnexist", "`#ifnexist \"file\"` compiles what follows when the file does not exist"},
    {"if", "`#if expression` compiles what follows when the constant expression is not 0; "
           "`defined(Name)` tells whether a name is declared"},
    {"else", "`#else` begins the other branch of a conditional section"},
    {"endif", "`#endif` ends a conditional section"},
    {"error", "`#error \"text\"` reports an error and stops the compile"},
    {"warning", "`#warning Name 0` switches a note or warning off, `1` on again"},
    {"warn", "`#warn \"text\"` reports a warning"},
    {"message", "`#message \"text\"` reports a note"},
};

// ---- names and types -----------------------------------------------------------

std::string TypeWord(int32_t type) {
  // The bits under 0xf000 pick a definition argument type first, so these four kinds show no `var`
  // prefix and no family word.
  switch (type & 0xf000) {
    case ARG_KEYDEF: return "keydef";
    case ARG_CMDMAP: return "cmdmap";
    case ARG_DATADEF: return "datadef";
    case ARG_HELPDEF: return "helpdef";
    default: break;
  }
  // Past that, register outranks the integer and string families, and only those two families take
  // the `var ` prefix; a type in no family gives "", which is how a procedure without a result
  // shows no result word.
  std::string var = (type & TYM_VAR) ? "var " : "";
  if (type & TY_REGISTER) return "register";
  if (type & TY_INT_FAMILY) return var + "integer";
  if (type & TY_STR_FAMILY) return var + "string";
  return "";
}

// Takes the text after the last dot, so "r.ax" gives "ax" and a name without a dot comes back
// whole.
std::string LastComponent(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Values 0 to 9 are shown in decimal alone; anything else gets its 32-bit pattern in hex as well,
// so 255 gives "255 (0xff)" and -1 gives "-1 (0xffffffff)".
std::string Number(int32_t v) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<uint32_t>(v));
  if (v >= 0 && v < 10) return std::to_string(v);
  return std::to_string(v) + " (" + hex + ")";
}

// Uses double quotes unless the text itself contains one, in which case it uses single quotes: he
// said "x" comes back as 'he said "x"'.
std::string Quoted(const std::string& text) {
  return text.find('"') == std::string::npos ? "\"" + text + "\"" : "'" + text + "'";
}

// A fenced markdown block tagged zk; the trailing newline lets the next piece of text start on a
// line of its own.
std::string Code(const std::string& text) { return "```zk\n" + text + "\n```\n"; }

// The declaration of a name as a source writes it.
std::string Declaration(const frontend::SymbolIndex& x, const IndexedName& n) {
  // Builds the text shown in hovers, completion details and symbol lists from the indexed kind,
  // type and parameters.
  std::string name = n.name;
  switch (n.kind) {
    case NameKind::Procedure: {
      std::string out;
      std::string result = TypeWord(n.type);
      if (!result.empty()) out += result + " ";
      out += "proc " + name + "(";
      for (size_t i = 0; i < n.parameters.size(); ++i) {
        int p = n.parameters[i];
        // Parameters are indices into `x.names`, and an index outside it is dropped from the list.
        if (p < 0 || static_cast<size_t>(p) >= x.names.size()) continue;
        if (i) out += ", ";
        out += TypeWord(x.names[static_cast<size_t>(p)].type) + " " + x.names[static_cast<size_t>(p)].name;
      }
      return out + ")";
    }
    case NameKind::Variable:
    case NameKind::Parameter: {
      std::string out = TypeWord(n.type) + " " + name;
      // An array shows its element count; any other string variable shows its size, but a string
      // parameter never does.
      if ((n.type & TYM_ARRAY) && n.count > 0) out += "[" + std::to_string(n.count) + "]";
      else if ((n.type & TY_BASE_MASK) == TY_STRING && n.kind == NameKind::Variable && n.size > 0)
        out += "[" + std::to_string(n.size) + "]";
      return out;
    }
    case NameKind::Constant:
      // A string constant shows its text quoted, and every other constant shows its value through
      // `Number`.
      if ((n.type & TY_STR_FAMILY) && (n.type & TY_BASE_MASK) == TY_STRING)
        return "constant " + name + " = " + Quoted(n.text);
      return "constant " + name + " = " + Number(n.value);
    case NameKind::Label: return name + ":";
    case NameKind::Menu: return "menu " + name + "()";
    case NameKind::KeyDef: return "keydef " + name;
    case NameKind::CmdMap: return "cmdmap " + name;
    case NameKind::HelpDef: return "helpdef " + name;
    case NameKind::DataDef: return "datadef " + name;
  }
  // Reached only for a kind that the switch does not list; it shows the bare name.
  return name;
}

// Supplies the kind words used both in hovers and in rename's name-clash messages.
const char* KindWord(NameKind k) {
  switch (k) {
    case NameKind::Procedure: return "procedure";
    case NameKind::Variable: return "variable";
    case NameKind::Parameter: return "parameter";
    case NameKind::Constant: return "constant";
    case NameKind::Label: return "label";
    case NameKind::Menu: return "menu";
    case NameKind::KeyDef: return "key definition";
    case NameKind::CmdMap: return "command map";
    case NameKind::HelpDef: return "help definition";
    case NameKind::DataDef: return "data definition";
  }
  return "name";
}

// Drops the main source's directory and the slash after it, so with the main file in /a/b, the
// path /a/b/inc/x.zk shows as inc/x.zk.
std::string ShownPath(const Unit& u, const std::string& path) {
  std::string dir = DirectoryOf(u.main);
  // The length test keeps at least one character after the slash; a path outside the directory, or
  // equal to it, is shown unchanged.
  if (path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/')
    return path.substr(dir.size() + 1);
  return path;
}

// ---- built-in commands -----------------------------------------------------------

const BuiltinEntry* FindCommand(bool internal, std::string_view name) {
  const BuiltinEntry* e = codegen::FindBuiltin(internal, name);
  // Entries whose name ends in '+' count as not found by name; here they are reached through
  // `format::CallForm`, as in `BuiltinDoc` and `Signature`.
  if (e && std::string_view(e->name).back() == '+') return nullptr;
  return e;
}

// Name(arguments): result, with the offsets of each argument.
std::string BuiltinLabel(const BuiltinEntry& e, const format::BuiltinDescription& t,
                         std::vector<std::pair<int, int>>* offsets) {
  std::string name = e.name;
  // Drops the '+' so the label shows the name as source code writes it.
  if (!name.empty() && name.back() == '+') name.pop_back();
  std::string out = name + "(";
  for (size_t i = 0; i < t.arguments.size(); ++i) {
    if (i) out += ", ";
    // Records each argument's start and end offsets in the label: "Find(text, [flags])" gives 5..9
    // for text and 11..18 for [flags].
    if (offsets) offsets->push_back({static_cast<int>(out.size()), static_cast<int>(out.size() + t.arguments[i].size())});
    out += t.arguments[i];
  }
  out += ")";
  // A result of "none" means the label ends at the closing parenthesis.
  if (t.result != "none") out += ": " + t.result;
  return out;
}

format::BuiltinDescription Describe(const BuiltinEntry& e) {
  // Hands the entry after this one to `DescribeBuiltin`, or null for the last entry; the pointer
  // test requires `e` to lie inside `format::kBuiltins`.
  const BuiltinEntry* next = &e + 1 < format::kBuiltins + format::kBuiltinCount ? &e + 1 : nullptr;
  return format::DescribeBuiltin(e, next);
}

// Used as the completion detail, where it is always given the call form of an entry.
std::string BuiltinSignature(const BuiltinEntry& e) { return BuiltinLabel(e, Describe(e), nullptr); }

std::string BuiltinDoc(const BuiltinEntry& e) {
  format::BuiltinDescription t = Describe(e);
  std::string out = Code(BuiltinLabel(e, t, nullptr));
  // When the call form is a different entry, both labels and both ids are shown.
  const BuiltinEntry& call = format::CallForm(e);
  if (&call != &e) out += Code(BuiltinLabel(call, Describe(call), nullptr));
  out += "\nBuilt-in command, id " + std::to_string(e.id);
  if (&call != &e) out += " (" + std::to_string(call.id) + " with arguments)";
  out += ".";
  bool optional = false;
  // An optional argument is recognised by a leading '[' in the call form's description.
  for (const std::string& a : Describe(call).arguments) optional |= !a.empty() && a[0] == '[';
  if (optional) out += " An argument in brackets may be left out at the end.";
  // Merges notes: the plain form's notes come first, then those of the call form except the ones
  // beginning "the form of".
  std::vector<std::string> notes = t.notes;
  if (&call != &e) {
    // The argument form's own note says what the first line shows already.
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [](const std::string& n) { return n.rfind("called with", 0) == 0; }),
                notes.end());
    for (const std::string& n : Describe(call).notes)
      if (n.rfind("the form of", 0) != 0) notes.push_back(n);
  }
  // Each note becomes a markdown list item below the summary.
  for (const std::string& n : notes) out += "\n\n- " + n;
  return out + "\n";
}

// ---- settings ----------------------------------------------------------------------

std::string SettingType(const EditorVariable& v) {
  // Only exact flag and string types get their own word, and every other type is reported as
  // integer.
  if (v.type == TY_FLAG) return "flag";
  if (v.type == TY_STRING) return "string";
  return "integer";
}

std::string SettingDoc(const EditorVariable& v) {
  std::string out = Code(std::string(v.name) + ": " + SettingType(v));
  out += "\nEditor setting";
  if (v.internalOnly) out += " (internal mode only)";
  out += ".";
  // A setting that a command sets or queries gets no storage details, and the text says instead
  // that the editor computes it.
  bool byCommand = v.access & (format::VA_SET_BY_CMD | format::VA_QUERY_BY_CMD);
  if (!byCommand && v.where != format::kNoStorage) {
    if (v.type == TY_STRING) {
      if (const format::StringSetting* s = format::StringSettingAt(v.where)) {
        // A string setting shows its capacity, its default (wrapped as `chrset(...)` or
        // `tabset(...)` when its kind is one of those) and its `cfgstr` index.
        out += " At most " + std::to_string(s->capacity) + " characters; default " +
               (s->kind == format::SETTING_CHAR_SET  ? "chrset(" + Quoted(s->defaultText) + ")"
                : s->kind == format::SETTING_TAB_SET ? "tabset(" + Quoted(s->defaultText) + ")"
                                                    : Quoted(s->defaultText)) +
               "; `cfgstr` " + std::to_string(s->index) + ".";
      }
    } else if (const format::IntSlot* s = format::IntSlotAt(v.where)) {
      std::string def = std::to_string(s->defaultValue);
      // A flag's default is shown as on or off rather than as a number.
      if (v.type == TY_FLAG) def = s->defaultValue ? "on" : "off";
      // A long setting joins this slot, as the high 16 bits, with the slot two places on, as the
      // low bits: a high of 1 and a low of 0x10 give 65552 (0x10010); a missing low slot counts as
      // 0.
      if (s->kind == format::SETTING_LONG_HIGH) {
        const format::IntSlot* low = format::IntSlotAt(v.where + 2);
        uint32_t value = (static_cast<uint32_t>(s->defaultValue) << 16) | (low ? low->defaultValue : 0u);
        def = Number(static_cast<int32_t>(value));
      }
      std::optional<format::SettingRange> r = format::SlotRange(s->slot);
      // A range is shown only for integer settings that have one, never for flags.
      if (r && v.type != TY_FLAG)
        out += " Range " + std::to_string(r->min) + " to " + std::to_string(r->max) + ";";
      out += " default " + def + "; `cfgint` " + std::to_string(s->slot) + ".";
    }
  }
  std::vector<std::string> ways;
  if (format::ConfigAssigns(v)) ways.push_back("`config`");
  if (format::QueryReaches(v)) ways.push_back("`Query`");
  if (format::SetReaches(v)) ways.push_back("`Set`");
  if (format::ToggleReaches(v)) ways.push_back("`Toggle`");
  if (!ways.empty()) {
    out += "\n\nReached by ";
    for (size_t i = 0; i < ways.size(); ++i)
      out += (i == 0 ? "" : i + 1 == ways.size() ? " and " : ", ") + ways[i];
    out += ".";
  } else {
    out += "\n\nNeither `config` nor `Query` or `Set` reaches it here.";
  }
  if (byCommand) out += " The editor computes it when the macro runs.";
  // A note pointer that is set marks warning 1108; an empty note ends the sentence there, while
  // any other note is added after a colon.
  if (v.note) {
    out += "\n\nNot used in the Win32 version (warning 1108)";
    out += *v.note ? std::string(": ") + v.note : std::string(".");
  }
  return out + "\n";
}

// Picks which reach test filters setting completions; `Index` is used for `cfgint` and `cfgstr`,
// which accept any setting that has storage.
enum class SettingUse { Config, Query, Set, Toggle, Index };

bool SettingFits(const EditorVariable& v, SettingUse use) {
  switch (use) {
    case SettingUse::Config: return format::ConfigAssigns(v);
    case SettingUse::Query: return format::QueryReaches(v);
    case SettingUse::Set: return format::SetReaches(v);
    case SettingUse::Toggle: return format::ToggleReaches(v);
    case SettingUse::Index: return format::HasStorage(v);
  }
  return false;
}

// ---- keys and constants --------------------------------------------------------------

std::string KeyDoc(const std::string& text) {
  // An unknown key yields only the error text; otherwise the key is shown under its canonical name
  // when one exists, or else as it was typed.
  format::KeyParse k = format::ParseKeyText(text);
  if (k.status & format::kKeyUnknown) return "Unknown key `<" + text + ">` (error 2213).\n";
  std::string name;
  bool named = format::KeyNameOf(k.code, name);
  char hex[16];
  // The code is shown as four hex digits followed by the decimal value, as in "0x001b (27)".
  std::snprintf(hex, sizeof hex, "0x%04x", k.code);
  std::string out = Code("<" + (named ? name : text) + ">");
  out += "\nKey code " + std::string(hex) + " (" + std::to_string(k.code) + ")";
  // Key text given as a number that turns out to be a named key also gets that key's name.
  if ((k.status & format::kKeyNumeric) && named) out += ", the key `<" + name + ">`";
  return out + ".\n";
}

// True for any word that starts and ends with '_', including "_" alone; `At` checks this before
// every other word test, and rename refuses such a new name.
bool IsConstantWord(std::string_view w) { return w.size() >= 1 && w.front() == '_' && w.back() == '_'; }

std::string ConstantDoc(std::string_view word) {
  int32_t value = 0;
  std::string name(word);
  // Looks the word up exactly as written, underscores included.
  if (!frontend::FindConstant(name, value)) return "Unknown predefined constant (error 2203).\n";
  return Code(std::string(word) + " = " + Number(value)) + "\nPredefined constant.\n";
}

// Case-insensitive search; entries that look like constant words are skipped, since those go
// through `ConstantDoc` instead.
const frontend::PredefinedSymbol* FindPredefined(std::string_view word) {
  for (const frontend::PredefinedSymbol& p : frontend::kPredefinedSymbols)
    if (EqualsNoCase(p.name, word) && !IsConstantWord(p.name)) return &p;
  return nullptr;
}

// Case-insensitive match against the names the editor calls; rename refuses to change such a
// procedure or menu and refuses any of them as a new name.
bool IsSpecialName(std::string_view word) {
  for (const frontend::SpecialNameEntry& s : frontend::kSpecialNames)
    if (EqualsNoCase(s.name, word)) return true;
  return false;
}

// ---- places in the text --------------------------------------------------------------

// The name of the procedure (or key assignment) whose body holds p: the
// container of its local names.
std::string ContainerAt(const Source& s, Pos p) {
  // Returns an empty string outside a procedure item; callers compare the result
  // case-insensitively with `IndexedName::container`, where an empty container means a global.
  const OutlineItem* item = ItemAt(s.outline, p);
  return item && item->kind == ItemKind::Procedure ? item->name : "";
}

// The index of the first code token before `index` (comments skipped), or -1.
int PreviousCode(const std::vector<Token>& tokens, int index) {
  // Returns -1 when only comments, or nothing at all, come before `index`.
  for (int i = index - 1; i >= 0; --i)
    if (tokens[static_cast<size_t>(i)].kind != TokenKind::Comment) return i;
  return -1;
}

// The call whose argument list holds the offset: the index of its `(` and
// the number of the argument (commas before the offset at its level).
struct Call {
  // -1 means the offset is inside no call; otherwise this is the token index of the unmatched `(`.
  int open = -1;
  // Counts the commas met at bracket depth 0, so it is 0 for the first argument.
  int argument = 0;
};

// Whether a line that ends with this token goes on on the next line.
bool Continues(std::string_view text, const Token& t) {
  // Any operator except a closing bracket leaves the expression open, so a line that ends in "+",
  // "(" or "," carries on onto the next line.
  if (t.kind == TokenKind::Operator) {
    std::string_view op = TokenText(text, t);
    return op != ")" && op != "]";
  }
  if (t.kind != TokenKind::Word) return false;
  // The word operators count as open too; the comparison ignores case.
  for (std::string_view w : {"and", "or", "not", "in", "mod", "shl", "shr"})
    if (EqualsNoCase(TokenText(text, t), w)) return true;
  return false;
}

// Walks back from the token before the offset while tracking bracket depth: the first unmatched
// "(" is the call, and an unmatched "[" means the offset is in an index, not a call. For `Find(a,
// b|` the walk passes "b", counts the comma, passes "a" and returns the "(" with argument 1.
Call CallAt(const Source& s, uint32_t offset) {
  const std::vector<Token>& t = s.tokens;
  std::string_view text = s.text.Bytes();
  int depth = 0;
  int commas = 0;
  int steps = 0;
  int i = TokenBefore(t, offset);
  while (i >= 0 && t[static_cast<size_t>(i)].kind == TokenKind::Comment) --i;
  // A statement that begins at the cursor is in no call, unless the line
  // before it goes on.
  int line = s.text.PositionOf(offset).line;
  // The nearest code token ending on an earlier line that leaves nothing open means a fresh
  // statement begins at the cursor.
  if (i < 0 || (t[static_cast<size_t>(i)].endLine < line && !Continues(text, t[static_cast<size_t>(i)])))
    return {};
  // The 2000-token limit bounds the walk in a long file; running out of tokens or hitting the
  // limit gives no call.
  for (; i >= 0 && steps < 2000; --i, ++steps) {
    const Token& k = t[static_cast<size_t>(i)];
    if (k.kind == TokenKind::Comment) continue;
    if (k.kind == TokenKind::Operator) {
      std::string_view op = TokenText(text, k);
      if (op == ")" || op == "]") {
        ++depth;
      } else if (op == "(" || op == "[") {
        if (depth == 0) {
          if (op == "[") return {};
          return {i, commas};
        }
        --depth;
      } else if (op == "," && depth == 0) {
        ++commas;
      }
    }
    // Crossing the start of a line at depth 0 ends the search unless the line before ends in a
    // token that carries on.
    if (k.lineStart && depth == 0) {
      int j = PreviousCode(t, i);
      if (j < 0 || !Continues(text, t[static_cast<size_t>(j)])) return {};
    }
  }
  return {};
}

}  // namespace

// ---- what stands at a place ------------------------------------------------------------

struct Features::Target {
  // Which of the other fields are set depends on the kind: `name` indexes the unit's
  // `symbols.names` for Name, and the three pointers point into static tables.
  enum Kind { None, Name, Builtin, Setting, Key, Constant, Predefined, Include, Directive };
  Kind kind = None;
  Range range;
  // Holds the token's text, except that it is the inner key text for Key, the lowercased directive
  // without its `#` for Directive, and the included file's name for Include.
  std::string word;
  std::string path;
  Unit* unit = nullptr;
  int name = -1;
  const BuiltinEntry* builtin = nullptr;
  const EditorVariable* setting = nullptr;
  const frontend::PredefinedSymbol* predefined = nullptr;
};

// The order of the tests decides which meaning wins: string, key and directive tokens first, then
// for words a constant word, a setting in a setting position, a use the compile recorded, a name
// found by scope, a built-in command and finally a predefined symbol.
Features::Target Features::At(const std::string& path, Pos p) {
  Target out;
  out.path = path;
  std::shared_ptr<const Source> s = w_.SourceOf(path);
  if (!s) return out;
  std::string_view text = s->text.Bytes();
  uint32_t offset = static_cast<uint32_t>(s->text.Offset(p));
  // A position on no token at all yields a None target with no range.
  int ti = TokenAt(s->tokens, offset);
  if (ti < 0) return out;
  const Token& tok = s->tokens[static_cast<size_t>(ti)];
  out.range = {tok.Start(), s->text.PositionOf(tok.End())};
  out.word = std::string(TokenText(text, tok));
  out.unit = w_.UnitOf(path);
  bool internal = out.unit && out.unit->internal;
  switch (tok.kind) {
    case TokenKind::String:
      // A string token counts as an include only when its range equals an include line's range in
      // the outline; any other string yields None.
      for (const IncludeLine& inc : s->outline.includes) {
        if (inc.range == out.range) {
          out.kind = Target::Include;
          out.word = inc.name;
        }
      }
      return out;
    case TokenKind::Key:
      out.kind = Target::Key;
      out.word = std::string(Inner(text, tok));
      return out;
    case TokenKind::Directive:
      out.kind = Target::Directive;
      // The token text starts with `#`; "#IfDef" becomes "ifdef" to match `kDirectiveHelp`.
      out.word = Lower(out.word.substr(1));
      return out;
    case TokenKind::Word: break;
    default: return out;
  }
  if (IsConstantWord(out.word)) {
    out.kind = Target::Constant;
    return out;
  }
  // A setting named where a setting is read or written.
  int prev = PreviousCode(s->tokens, ti);
  int before = prev >= 0 ? PreviousCode(s->tokens, prev) : -1;
  bool settingPlace = false;
  // A setting position is the first argument only: the token right before the word must be "(",
  // and the one before that a Query, Set or Toggle command or `cfgint` or `cfgstr`.
  if (prev >= 0 && before >= 0 && IsOperator(text, s->tokens[static_cast<size_t>(prev)], "(")) {
    std::string_view callee = TokenText(text, s->tokens[static_cast<size_t>(before)]);
    const BuiltinEntry* e = FindCommand(internal, callee);
    uint8_t k = e ? e->kind & format::BK_KIND_MASK : 0;
    settingPlace = k == format::BK_QUERY || k == format::BK_SET || k == format::BK_TOGGLE ||
                   EqualsNoCase(callee, "cfgint") || EqualsNoCase(callee, "cfgstr");
  }
  const OutlineItem* item = ItemAt(s->outline, p);
  // Inside a config item, a word followed by "=" is a setting being assigned.
  if (item && item->kind == ItemKind::Config && static_cast<size_t>(ti) + 1 < s->tokens.size() &&
      IsOperator(text, s->tokens[static_cast<size_t>(ti) + 1], "="))
    settingPlace = true;
  if (settingPlace) {
    // A word in a setting position that is no setting falls through to the name lookups below.
    if (const EditorVariable* v = codegen::FindEditorVariable(internal, out.word)) {
      out.kind = Target::Setting;
      out.setting = v;
      return out;
    }
  }
  if (out.unit) {
    const frontend::SymbolIndex& x = out.unit->result.symbols;
    int file = out.unit->FileIndex(PathKey(path));
    if (file >= 0) {
      for (const NameUse& u : x.uses) {
        // Recorded uses hold 1-based lines and columns while `Pos` is 0-based, hence the +1 on
        // both sides of the comparison.
        if (u.file == file && u.line == p.line + 1 && u.column == tok.column + 1) {
          out.kind = Target::Name;
          out.name = u.name;
          return out;
        }
      }
    }
    // Not where the compile saw it (it stopped before, or the name is in a
    // branch of an #if left out): the name of the procedure or the unit.
    std::string container = ContainerAt(*s, p);
    int global = -1;
    for (size_t i = 0; i < x.names.size(); ++i) {
      const IndexedName& n = x.names[i];
      // Names with no source line are skipped here; they are matched by their last component, so
      // "ax" can find "r.ax".
      if (n.line <= 0 || !EqualsNoCase(LastComponent(n.name), out.word)) continue;
      // A local of the procedure around the cursor wins at once; only the first global is kept, as
      // a fallback.
      if (!n.container.empty() && EqualsNoCase(n.container, container)) {
        out.kind = Target::Name;
        out.name = static_cast<int>(i);
        return out;
      }
      if (n.container.empty() && global < 0) global = static_cast<int>(i);
    }
    // In this fallback a built-in command of the same name wins over a global.
    if (global >= 0 && !FindCommand(internal, out.word)) {
      out.kind = Target::Name;
      out.name = global;
      return out;
    }
  }
  if (const BuiltinEntry* e = FindCommand(internal, out.word)) {
    out.kind = Target::Builtin;
    out.builtin = e;
    return out;
  }
  if (const frontend::PredefinedSymbol* pd = FindPredefined(out.word)) {
    out.kind = Target::Predefined;
    out.predefined = pd;
    return out;
  }
  return out;
}

std::optional<HoverInfo> Features::Hover(const std::string& path, Pos p) {
  Target t = At(path, p);
  std::string md;
  switch (t.kind) {
    case Target::None: return std::nullopt;
    case Target::Name: {
      const frontend::SymbolIndex& x = t.unit->result.symbols;
      const IndexedName& n = x.names[static_cast<size_t>(t.name)];
      md = Code(Declaration(x, n));
      std::string kind = KindWord(n.kind);
      // A procedure marked external is described as a dll function instead of a procedure.
      if (n.kind == NameKind::Procedure && (n.flags & SF_EXTERNAL)) kind = "function of a dll";
      // Protected outranks public, and public is mentioned only for procedures.
      if (n.flags & SF_PROTECTED) kind = "protected " + kind;
      else if ((n.flags & SF_PUBLIC) && n.kind == NameKind::Procedure) kind = "public " + kind;
      // Capitalises the first letter, so "protected variable" becomes "Protected variable".
      md += "\n" + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])))) +
            kind.substr(1);
      if (!n.container.empty()) md += " of `" + n.container + "`";
      // The place of declaration appears only when the file index is valid; a line of 0 or less
      // reads as predefined, and a valid line with a bad file index adds nothing.
      if (n.line > 0 && n.file >= 0 && static_cast<size_t>(n.file) < t.unit->files.size())
        md += ", declared in " + ShownPath(*t.unit, t.unit->files[static_cast<size_t>(n.file)]) +
              " at line " + std::to_string(n.line);
      else if (n.line <= 0)
        md += ", predefined";
      md += ".\n";
      break;
    }
    case Target::Builtin: md = BuiltinDoc(*t.builtin); break;
    case Target::Setting: md = SettingDoc(*t.setting); break;
    case Target::Key: md = KeyDoc(t.word); break;
    case Target::Constant: md = ConstantDoc(t.word); break;
    case Target::Predefined:
      md = Code(std::string(t.predefined->name) + " = " + Number(t.predefined->value)) +
           "\nPredefined symbol.\n";
      break;
    case Target::Include: {
      // The include name is resolved from the directory of the main source that owns this file,
      // not from the including file's own directory.
      std::string main = w_.OwnerOf(path);
      std::string file = AbsolutePathFrom(DirectoryOf(main), t.word);
      md = "Includes `" + file + "`" + (w_.SourceOf(file) ? "" : ", which cannot be read") + ".\n";
      break;
    }
    case Target::Directive:
      for (const DirectiveHelp& d : kDirectiveHelp)
        if (t.word == d.name) md = std::string(d.text) + ".\n";
      // A directive missing from the help table gets no hover.
      if (md.empty()) return std::nullopt;
      break;
  }
  return HoverInfo{md, t.range};
}

// ---- definition, references, highlights, rename -------------------------------------------

std::vector<Location> Features::UsesOf(const Target& t, bool withDeclarations) {
  // Returns each recorded use of the target's name index, converted from 1-based to 0-based, with
  // a range as long as the name's last component; uses with a bad file index or no line are
  // dropped.
  std::vector<Location> out;
  if (t.kind != Target::Name) return out;
  const Unit& u = *t.unit;
  const IndexedName& n = u.result.symbols.names[static_cast<size_t>(t.name)];
  int length = static_cast<int>(LastComponent(n.name).size());
  for (const NameUse& use : u.result.symbols.uses) {
    // Declarations are left out unless they are asked for.
    if (use.name != t.name || (use.declaration && !withDeclarations)) continue;
    if (use.file < 0 || static_cast<size_t>(use.file) >= u.files.size() || use.line <= 0) continue;
    Pos start{use.line - 1, use.column - 1};
    out.push_back({u.files[static_cast<size_t>(use.file)], {start, {start.line, start.column + length}}});
  }
  return out;
}

std::vector<Location> Features::Definition(const std::string& path, Pos p) {
  Target t = At(path, p);
  if (t.kind == Target::Include) {
    std::string main = w_.OwnerOf(path);
    std::shared_ptr<const Source> s = w_.SourceOf(AbsolutePathFrom(DirectoryOf(main), t.word));
    if (!s) return {};
    // An include leads to the start of the included file, given as an empty range.
    return {{s->path, {}}};
  }
  if (t.kind != Target::Name) return {};
  // The definition, not a forward declaration: the last place the name is
  // declared.
  std::vector<Location> declared = UsesOf(t, true);
  const frontend::SymbolIndex& x = t.unit->result.symbols;
  std::vector<Location> out;
  size_t k = 0;
  for (const NameUse& use : x.uses) {
    if (use.name != t.name || use.file < 0 || static_cast<size_t>(use.file) >= t.unit->files.size() ||
        use.line <= 0)
      continue;
    // Each later declaration replaces the one kept so far, so the last declaration in index order
    // is the result.
    if (use.declaration) out = {declared[k]};
    ++k;
  }
  // With no declaration among the uses, the name's own recorded position is used, if it has one.
  if (out.empty()) {
    const IndexedName& n = x.names[static_cast<size_t>(t.name)];
    if (n.line > 0 && n.file >= 0 && static_cast<size_t>(n.file) < t.unit->files.size()) {
      Pos start{n.line - 1, n.column - 1};
      out.push_back({t.unit->files[static_cast<size_t>(n.file)],
                     {start, {start.line, start.column + static_cast<int>(LastComponent(n.name).size())}}});
    }
  }
  return out;
}

std::vector<Location> Features::References(const std::string& path, Pos p, bool withDeclarations) {
  return UsesOf(At(path, p), withDeclarations);
}

// Walks the uses in step with `UsesOf`, as `Definition` does, and keeps those in this file; the
// second value marks declarations.
std::vector<Highlight> Features::Highlights(const std::string& path, Pos p) {
  Target t = At(path, p);
  std::vector<Highlight> out;
  if (t.kind != Target::Name) return out;
  std::string key = PathKey(path);
  const frontend::SymbolIndex& x = t.unit->result.symbols;
  std::vector<Location> all = UsesOf(t, true);
  size_t k = 0;
  for (const NameUse& use : x.uses) {
    if (use.name != t.name || use.file < 0 || static_cast<size_t>(use.file) >= t.unit->files.size() ||
        use.line <= 0)
      continue;
    if (PathKey(all[k].path) == key) out.push_back({all[k].range, use.declaration});
    ++k;
  }
  return out;
}

// Refuses every target that is not a name from the sources, and then names that rename cannot
// change; on success it returns the range of the token under the cursor.
std::optional<Range> Features::PrepareRename(const std::string& path, Pos p, std::string& error) {
  Target t = At(path, p);
  switch (t.kind) {
    case Target::Name: break;
    case Target::Builtin: error = "'" + t.word + "' is a built-in command"; return std::nullopt;
    case Target::Setting: error = "'" + t.word + "' is an editor setting"; return std::nullopt;
    case Target::Constant:
    case Target::Predefined: error = "'" + t.word + "' is predefined"; return std::nullopt;
    default: error = "no name of the sources is here"; return std::nullopt;
  }
  const IndexedName& n = t.unit->result.symbols.names[static_cast<size_t>(t.name)];
  // A name with no source line is predefined and cannot be renamed.
  if (n.line <= 0) {
    error = "'" + n.name + "' is predefined";
    return std::nullopt;
  }
  if (n.kind == NameKind::Procedure || n.kind == NameKind::Menu) {
    // Only procedures and menus are checked against the names the editor calls.
    if (IsSpecialName(n.name)) {
      error = "the editor calls '" + n.name + "' by this name";
      return std::nullopt;
    }
  }
  // A dotted name is a register member, shared by every register.
  if (n.name.find('.') != std::string::npos) {
    error = "'" + LastComponent(n.name) + "' is a member of every register";
    return std::nullopt;
  }
  return t.range;
}

RenameResult Features::Rename(const std::string& path, Pos p, const std::string& newName) {
  RenameResult r;
  // `PrepareRename` fills `r.error` on refusal, and `At` is then asked again for the same target,
  // since only the range came back.
  std::optional<Range> range = PrepareRename(path, p, r.error);
  if (!range) return r;
  Target t = At(path, p);
  const frontend::SymbolIndex& x = t.unit->result.symbols;
  const IndexedName& n = x.names[static_cast<size_t>(t.name)];
  // A name of the language: letters, digits and `_`, not a digit first, at
  // most the 64 characters that count, and not between underscores (that
  // is a predefined constant).
  bool valid = !newName.empty() && newName.size() <= 64 && IsNameStart(static_cast<unsigned char>(newName[0])) &&
               !IsConstantWord(newName);
  for (char ch : newName) valid &= IsNameChar(static_cast<unsigned char>(ch));
  if (!valid) {
    r.error = "'" + newName + "' is not a name";
    return r;
  }
  // `defined` is refused as well because `#if` expressions use it.
  if (IsReservedWord(newName) || EqualsNoCase(newName, "defined")) {
    r.error = "'" + newName + "' is a reserved word";
    return r;
  }
  // Looks in the internal table as well, so a built-in name is refused even in a unit that does
  // not compile in internal mode.
  if (codegen::FindBuiltin(true, newName)) {
    r.error = "'" + newName + "' is a built-in command";
    return r;
  }
  if (FindPredefined(newName) || IsSpecialName(newName)) {
    r.error = "'" + newName + "' is predefined";
    return r;
  }
  // A change of case alone skips the clash check; the same name exactly returns an empty result
  // with no error and no edits.
  if (EqualsNoCase(newName, n.name)) {
    if (newName == n.name) return r;  // nothing to change
  } else {
    // A name the new one would meet: any other of the same scope, and, as a
    // global and a local of one procedure hide one another, a local
    // against a global either way.
    for (size_t i = 0; i < x.names.size(); ++i) {
      const IndexedName& m = x.names[i];
      // A clash is any other name with the same last component, compared without case.
      if (static_cast<int>(i) == t.name || !EqualsNoCase(LastComponent(m.name), newName)) continue;
      // Two locals of different procedures do not clash; a global meets every local and every
      // local meets every global.
      if (!m.container.empty() && !n.container.empty() && !EqualsNoCase(m.container, n.container))
        continue;
      r.error = "'" + newName + "' is already the name of a " + KindWord(m.kind);
      if (!m.container.empty()) r.error += " of " + m.container;
      return r;
    }
  }
  // Edits use the uses of the last compile, including declarations.
  for (const Location& l : UsesOf(t, true)) {
    // Only where the text still says the old name (the index is of the last
    // compile; a key literal that names a constant is left alone).
    std::shared_ptr<const Source> s = w_.SourceOf(l.path);
    if (!s) continue;
    size_t a = s->text.Offset(l.range.start);
    size_t b = s->text.Offset(l.range.end);
    // Compares the text at the recorded place with the old name; text changed since the compile,
    // or a key literal standing at that place, fails and is skipped.
    if (!EqualsNoCase(std::string_view(s->text.Bytes()).substr(a, b - a), LastComponent(n.name))) continue;
    // Edits are grouped by the path they apply to.
    r.edits[l.path].push_back({l.range, newName});
  }
  return r;
}

// ---- completion and signature help ------------------------------------------------------

namespace {

// Sort prefixes order the list: 0 for names and shift states, 1 for settings and keys, 2 for
// built-ins, 3 for keywords, 4 for predefined symbols, 8 for built-ins with advice and 9 for
// settings with a note.
void AddWords(std::vector<Completion>& out, const char* const* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    Completion c;
    c.label = words[i];
    c.kind = CompletionKind::Keyword;
    c.sortText = "3" + c.label;
    out.push_back(std::move(c));
  }
}

// Deduces the count from a named array or a braced list such as {"end"}.
template <size_t N>
void AddWords(std::vector<Completion>& out, const char* const (&words)[N]) {
  AddWords(out, words, N);
}

// Internal-only settings are left out unless the unit is internal; `data` carries "setting:name"
// for `Documentation`.
void AddSettings(std::vector<Completion>& out, bool internal, SettingUse use) {
  for (const EditorVariable& v : format::kEditorVariables) {
    if ((v.internalOnly && !internal) || !SettingFits(v, use)) continue;
    Completion c;
    c.label = v.name;
    c.kind = CompletionKind::Setting;
    c.detail = SettingType(v);
    c.data = std::string("setting:") + v.name;
    // Settings with a note (warning 1108) sort last.
    c.sortText = std::string(v.note ? "9" : "1") + c.label;
    out.push_back(std::move(c));
  }
}

void AddBuiltins(std::vector<Completion>& out, bool internal) {
  for (const BuiltinEntry& e : format::kBuiltins) {
    // Skips entries ending in '+' and internal-only commands outside internal mode; the detail
    // shows the call form's signature.
    if ((e.internalOnly && !internal) || std::string_view(e.name).back() == '+') continue;
    Completion c;
    c.label = e.name;
    c.kind = CompletionKind::Builtin;
    c.detail = BuiltinSignature(format::CallForm(e));
    c.data = std::string("builtin:") + e.name;
    c.sortText = (e.advice ? "8" : "2") + c.label;
    out.push_back(std::move(c));
  }
}

// Shift states are offered only while the key text has no space yet, with a space added after each
// so that the key name can follow.
void AddKeys(std::vector<Completion>& out, bool afterShift) {
  if (!afterShift) {
    for (int i = 1; i <= format::kShiftStateCount; ++i) {
      Completion c;
      c.label = format::ShiftStateName(i);
      c.kind = CompletionKind::Keyword;
      c.detail = "shift state";
      c.insertText = c.label + " ";
      c.sortText = "0" + c.label;
      out.push_back(std::move(c));
    }
  }
  for (const format::NamedKey& k : format::NamedKeys()) {
    auto add = [&](const std::string& name) {
      Completion c;
      c.label = name;
      c.kind = CompletionKind::Key;
      c.detail = "key";
      c.data = "key:" + name;
      c.sortText = "1" + name;
      out.push_back(std::move(c));
    };
    // A character is written as itself; its grey and keypad forms by name.
    if (std::string_view(k.name).size() > 1) add(k.name);
    if (k.grey) add(std::string("Grey") + k.name);
    if (k.keypad) add(std::string("KeyPad") + k.name);
  }
}

// Labels are offered as variables, and menus and definitions fall under Definition.
CompletionKind KindOfName(NameKind k) {
  switch (k) {
    case NameKind::Procedure: return CompletionKind::Procedure;
    case NameKind::Constant: return CompletionKind::Constant;
    case NameKind::Variable:
    case NameKind::Parameter:
    case NameKind::Label: return CompletionKind::Variable;
    default: return CompletionKind::Definition;
  }
}

CompletionKind KindOfItem(ItemKind k) {
  switch (k) {
    case ItemKind::Procedure: return CompletionKind::Procedure;
    case ItemKind::Constant: return CompletionKind::Constant;
    case ItemKind::Variable:
    case ItemKind::Register: return CompletionKind::Variable;
    default: return CompletionKind::Definition;
  }
}

}  // namespace

// Returns early, in this order, for comments, strings, descriptions and key text, then a '#' or
// '_' or '.' before the word, then a setting argument and the kind of item around the cursor; only
// in the last case are the unit's names added.
std::vector<Completion> Features::Complete(const std::string& path, Pos p) {
  std::vector<Completion> out;
  std::shared_ptr<const Source> s = w_.SourceOf(path);
  if (!s) return out;
  std::string_view text = s->text.Bytes();
  uint32_t offset = static_cast<uint32_t>(s->text.Offset(p));
  std::string_view line = s->text.Line(p.line);
  std::string_view before = line.substr(0, std::min(line.size(), static_cast<size_t>(std::max(p.column, 0))));
  Unit* unit = w_.UnitOf(path);
  bool internal = unit && unit->internal;

  // The token the cursor stands in or just after.
  int ti = TokenBefore(s->tokens, offset);
  if (ti >= 0) {
    const Token& t = s->tokens[static_cast<size_t>(ti)];
    // The cursor is inside when it lies after the token's first character and before its end, or
    // anywhere after the start of a token that was never closed.
    bool inside = offset > t.offset && (offset < t.End() || !t.closed);
    // Right at the end of a `//` comment on its own line the cursor is still in the comment, since
    // such a comment runs to the line end.
    if (t.kind == TokenKind::Comment && (inside || (offset == t.End() && t.endLine == t.line &&
                                                    TokenText(text, t).substr(0, 2) == "//")))
      return out;
    if (t.kind == TokenKind::String && inside) return out;
    if (t.kind == TokenKind::Description) return out;
    if (t.kind == TokenKind::Key && inside) {
      // The text from just after '<' up to the cursor; a space in it means a shift state has
      // already been written.
      std::string_view inner = text.substr(t.offset + 1, offset - t.offset - 1);
      AddKeys(out, inner.find(' ') != std::string_view::npos);
      return out;
    }
  }
  // A key begun in an expression: `= <Ctrl`.
  {
    // Text such as `x = <Ctrl` has no key token yet: the last '<' before the cursor counts when
    // only name characters and spaces follow it and, past any blanks, '=', '(' or ',' precedes it.
    size_t lt = before.rfind('<');
    if (lt != std::string_view::npos) {
      std::string_view inner = before.substr(lt + 1);
      bool keyText = inner.find('>') == std::string_view::npos;
      for (char ch : inner) keyText &= IsNameChar(static_cast<unsigned char>(ch)) || ch == ' ';
      size_t k = lt;
      while (k > 0 && (before[k - 1] == ' ' || before[k - 1] == '\t')) --k;
      char prev = k > 0 ? before[k - 1] : '\0';
      if (keyText && (prev == '=' || prev == '(' || prev == ',')) {
        AddKeys(out, inner.find(' ') != std::string_view::npos);
        return out;
      }
    }
  }
  // The word being typed.
  size_t wordStart = before.size();
  while (wordStart > 0 && IsNameChar(static_cast<unsigned char>(before[wordStart - 1]))) --wordStart;
  // The word is the run of name characters just before the cursor, and is empty when the cursor
  // follows any other character.
  std::string_view word = before.substr(wordStart);
  // After '#' only directive names are offered, with `data` for `Documentation`.
  if (wordStart > 0 && before[wordStart - 1] == '#') {
    for (const char* d : frontend::kDirectiveNames) {
      Completion c;
      c.label = d;
      c.kind = CompletionKind::Directive;
      c.data = std::string("directive:") + d;
      out.push_back(std::move(c));
    }
    return out;
  }
  if (!word.empty() && word.front() == '_') {
    for (const frontend::ConstantEntry& e : frontend::kConstants) {
      Completion c;
      std::string upper(e.name);
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // A constant named "foo" in the table is offered as "_FOO_".
      c.label = "_" + upper + "_";
      c.kind = CompletionKind::Constant;
      c.detail = std::to_string(e.value);
      out.push_back(std::move(c));
    }
    return out;
  }
  // A register's members after `r.`.
  if (wordStart > 0 && before[wordStart - 1] == '.') {
    for (const char* m : kRegisterMembers) {
      Completion c;
      c.label = m;
      c.kind = CompletionKind::Member;
      c.detail = "integer";
      out.push_back(std::move(c));
    }
    return out;
  }

  // A setting where Query, Set, Toggle, cfgint or cfgstr take one.
  Call call = CallAt(*s, static_cast<uint32_t>(s->text.Offset({p.line, static_cast<int>(wordStart)})));
  // `open > 0` makes sure a callee token stands at `open - 1`; settings are offered for the first
  // argument only.
  if (call.open > 0 && call.argument == 0) {
    const Token& callee = s->tokens[static_cast<size_t>(call.open) - 1];
    std::string_view name = TokenText(text, callee);
    if (const BuiltinEntry* e = FindCommand(internal, name)) {
      uint8_t k = e->kind & format::BK_KIND_MASK;
      if (k == format::BK_QUERY || k == format::BK_SET || k == format::BK_TOGGLE) {
        AddSettings(out, internal,
                    k == format::BK_QUERY ? SettingUse::Query
                    : k == format::BK_SET ? SettingUse::Set
                                           : SettingUse::Toggle);
        return out;
      }
    } else if (EqualsNoCase(name, "cfgint") || EqualsNoCase(name, "cfgstr")) {
      AddSettings(out, internal, SettingUse::Index);
      return out;
    }
  }

  const OutlineItem* item = ItemAt(s->outline, p);
  // At the top level between items (an item's range ends with its last
  // token, so the cursor after it stands outside).
  ItemKind where = item ? item->kind : ItemKind::Variable;
  // Outside any item, or in an item with no body other than a key assignment, only the top-level
  // words apply.
  bool topLevel = !item || (!item->hasBody && item->kind != ItemKind::KeyAssignment);
  // A cursor exactly at the end of an item with a body counts as inside it.
  if (item && item->hasBody && p == item->range.end) topLevel = false;
  int prev = PreviousCode(s->tokens, TokenBefore(s->tokens, static_cast<uint32_t>(
                                                                  s->text.Offset({p.line, static_cast<int>(wordStart)}))) + 1);
  // A statement starts at the word when the last code token before it sits on an earlier line, or
  // when no code token comes before it.
  bool statementStart = prev < 0 || s->tokens[static_cast<size_t>(prev)].line < p.line;

  // In a config item a new statement takes a setting name, `constant` or `endconfig`; after that
  // it is a value, which falls through to constants and expressions.
  if (!topLevel && where == ItemKind::Config) {
    if (statementStart) {
      AddSettings(out, internal, SettingUse::Config);
      AddWords(out, {"constant", "endconfig"});
      return out;
    }
    // A value: constants.
  }
  if (topLevel) {
    AddWords(out, kTopLevelWords);
    return out;
  }
  switch (where) {
    case ItemKind::Menu:
    case ItemKind::MenuBar: AddWords(out, kMenuWords); break;
    case ItemKind::CmdMap: AddWords(out, kCmdMapWords); break;
    // Help, data, dll and binary definitions get their own words and nothing else.
    case ItemKind::HelpDef: AddWords(out, kHelpWords); return out;
    case ItemKind::DataDef: AddWords(out, {"end"}); return out;
    case ItemKind::Dll:
    case ItemKind::Binary: AddWords(out, {"integer", "string", "proc", "end"}); return out;
    case ItemKind::Config: break;
    default:
      AddWords(out, kStatementWords);
      break;
  }
  AddWords(out, kExpressionWords);
  if (internal) AddWords(out, kInternalExpressionWords);
  AddBuiltins(out, internal);
  // Predefined symbols, leaving out the constant words that the '_' case offers.
  for (const frontend::PredefinedSymbol& pd : frontend::kPredefinedSymbols) {
    if (IsConstantWord(pd.name)) continue;
    Completion c;
    c.label = pd.name;
    c.kind = CompletionKind::Constant;
    c.detail = std::to_string(pd.value);
    c.sortText = "4" + c.label;
    out.push_back(std::move(c));
  }
  // The names of the unit: its globals and the locals of this procedure.
  std::set<std::string> seen;
  std::string container = ContainerAt(*s, p);
  if (unit) {
    const frontend::SymbolIndex& x = unit->result.symbols;
    for (const IndexedName& n : x.names) {
      // Names with no source line and register members are skipped, as are locals of every
      // procedure other than the one around the cursor.
      if (n.line <= 0 || n.name.find('.') != std::string::npos) continue;
      if (!n.container.empty() && !EqualsNoCase(n.container, container)) continue;
      if (!seen.insert(Lower(n.name)).second) continue;
      Completion c;
      c.label = n.name;
      c.kind = KindOfName(n.kind);
      c.detail = Declaration(x, n);
      c.sortText = "0" + c.label;
      out.push_back(std::move(c));
    }
  }
  // And those of this file the compile did not reach.
  for (const OutlineItem& i : s->outline.items) {
    // Adds outline items the compile did not index, such as those after it stopped; key
    // assignments, config, dll and binary items have no name worth offering.
    if (i.name.empty() || i.kind == ItemKind::KeyAssignment || i.kind == ItemKind::Config ||
        i.kind == ItemKind::Dll || i.kind == ItemKind::Binary)
      continue;
    if (!seen.insert(Lower(i.name)).second) continue;
    Completion c;
    c.label = i.name;
    c.kind = KindOfItem(i.kind);
    c.detail = i.detail;
    c.sortText = "0" + c.label;
    out.push_back(std::move(c));
  }
  // A typed prefix narrows the list to what can match it.
  if (!word.empty()) {
    char first = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Completion& c) { return Lower(c.label).find(first) == std::string::npos; }),
              out.end());
  }
  return out;
}

// Resolves the `kind:name` tag that completion entries carry in `data`; built-ins and settings are
// looked up in internal mode so that any entry is found, and an unknown tag gives "".
std::string Features::Documentation(const std::string& data) {
  size_t colon = data.find(':');
  if (colon == std::string::npos) return "";
  std::string kind = data.substr(0, colon);
  std::string name = data.substr(colon + 1);
  if (kind == "builtin") {
    if (const BuiltinEntry* e = codegen::FindBuiltin(true, name)) return BuiltinDoc(*e);
  } else if (kind == "setting") {
    if (const EditorVariable* v = codegen::FindEditorVariable(true, name)) return SettingDoc(*v);
  } else if (kind == "key") {
    return KeyDoc(name);
  } else if (kind == "directive") {
    for (const DirectiveHelp& d : kDirectiveHelp)
      if (name == d.name) return std::string(d.text) + ".\n";
  }
  return "";
}

std::optional<SignatureInfo> Features::Signature(const std::string& path, Pos p) {
  std::shared_ptr<const Source> s = w_.SourceOf(path);
  if (!s) return std::nullopt;
  uint32_t offset = static_cast<uint32_t>(s->text.Offset(p));
  Call call = CallAt(*s, offset);
  // `open <= 0` covers both "no call" and "no token before the parenthesis".
  if (call.open <= 0) return std::nullopt;
  const Token& callee = s->tokens[static_cast<size_t>(call.open) - 1];
  // Only a word before "(" is a callee; a parenthesised expression gets no signature.
  if (callee.kind != TokenKind::Word) return std::nullopt;
  std::string name(TokenText(s->text.Bytes(), callee));
  Unit* unit = w_.UnitOf(path);
  bool internal = unit && unit->internal;
  SignatureInfo sig;
  sig.activeParameter = call.argument;
  // A global procedure or menu of the unit, matched without case, wins over a built-in of the same
  // name.
  if (unit) {
    const frontend::SymbolIndex& x = unit->result.symbols;
    for (const IndexedName& n : x.names) {
      if (n.kind != NameKind::Procedure && n.kind != NameKind::Menu) continue;
      if (!n.container.empty() || !EqualsNoCase(n.name, name)) continue;
      sig.label = n.name + "(";
      for (size_t i = 0; i < n.parameters.size(); ++i) {
        int k = n.parameters[i];
        if (k < 0 || static_cast<size_t>(k) >= x.names.size()) continue;
        if (i) sig.label += ", ";
        std::string param = TypeWord(x.names[static_cast<size_t>(k)].type) + " " +
                            x.names[static_cast<size_t>(k)].name;
        // Parameter offsets are recorded in the label, as `BuiltinLabel` records them for
        // built-ins.
        sig.parameters.push_back({static_cast<int>(sig.label.size()),
                                  static_cast<int>(sig.label.size() + param.size())});
        sig.label += param;
      }
      sig.label += ")";
      std::string result = TypeWord(n.type);
      // Only procedures show a result type; menus never do.
      if (!result.empty() && n.kind == NameKind::Procedure) sig.label += ": " + result;
      sig.documentation = Code(Declaration(x, n));
      return sig;
    }
  }
  const BuiltinEntry* e = FindCommand(internal, name);
  if (!e) return std::nullopt;
  const BuiltinEntry& form = format::CallForm(*e);
  format::BuiltinDescription t = Describe(form);
  sig.label = BuiltinLabel(form, t, &sig.parameters);
  // For a format command the first parameter always stays highlighted, whatever the comma count.
  if ((form.kind & format::BK_KIND_MASK) == format::BK_FORMAT) sig.activeParameter = 0;
  sig.documentation = BuiltinDoc(*e);
  return sig;
}

// Keeps a global name of any unit when the query's letters appear in it in order, without regard
// to case: "gt" matches "GetText"; an empty query matches every name.
std::vector<NameSymbol> Features::WorkspaceSymbols(const std::string& query) {
  std::vector<NameSymbol> out;
  std::set<std::string> seen;
  std::string q = Lower(query);
  for (const auto& [key, unit] : w_.Units()) {
    const frontend::SymbolIndex& x = unit.result.symbols;
    for (const IndexedName& n : x.names) {
      // Locals, labels, register members and predefined names are left out.
      if (n.line <= 0 || !n.container.empty() || n.kind == NameKind::Label ||
          n.name.find('.') != std::string::npos)
        continue;
      if (n.file < 0 || static_cast<size_t>(n.file) >= unit.files.size()) continue;
      // The letters of the query in order, anywhere in the name.
      std::string name = Lower(n.name);
      size_t at = 0;
      for (char ch : q) {
        at = name.find(ch, at);
        if (at == std::string::npos) break;
        ++at;
      }
      if (at == std::string::npos) continue;
      const std::string& file = unit.files[static_cast<size_t>(n.file)];
      // The same declaration indexed by more than one unit is listed once, keyed by file, line and
      // lowercased name.
      if (!seen.insert(PathKey(file) + ":" + std::to_string(n.line) + ":" + name).second) continue;
      Pos start{n.line - 1, n.column - 1};
      out.push_back({n.name, n.kind, Declaration(x, n),
                     {file, {start, {start.line, start.column + static_cast<int>(n.name.size())}}}});
    }
  }
  return out;
}

namespace {

// The blank set also includes form feed and the control character 26.
bool IsLayoutBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\f' || ch == 26 || ch == '\r' || ch == '\n';
}

// The layout changes blank space and line ends only, so an edit of whole
// lines is given as edits of the blank runs that differ: no other
// character of the editor's text is written back. (A character no byte of
// the source stands for is held as '?', and would come back so.)
void AddBlankEdits(const Text& text, const layout::LineEdit& e, std::vector<TextEdit>& out) {
  // Covers from the start of the first line up to the end position of the line edit.
  const size_t from = text.Offset({e.startLine, 0});
  const size_t to = text.Offset({e.endLine, e.endCharacter});
  std::string_view was = std::string_view(text.Bytes()).substr(from, to - from);
  std::string_view now = e.newText;
  std::vector<TextEdit> edits;
  size_t i = 0, j = 0;
  // Walks both texts in step: each round compares one blank run from each, then requires the next
  // non-blank characters to be equal.
  for (;;) {
    size_t wasEnd = i, nowEnd = j;
    while (wasEnd < was.size() && IsLayoutBlank(was[wasEnd])) ++wasEnd;
    while (nowEnd < now.size() && IsLayoutBlank(now[nowEnd])) ++nowEnd;
    std::string_view a = was.substr(i, wasEnd - i), b = now.substr(j, nowEnd - j);
    // Differing runs become one edit with their common head and tail kept: "  \r\n" against "\r\n"
    // shares a tail of 2, so only the two spaces are deleted.
    if (a != b) {
      // What the runs share at either end stays, but never half a CR LF.
      size_t head = 0, tail = 0;
      while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
      // If the common head stops between CR and LF, it gives the CR back so that the pair is
      // replaced as a whole.
      if (head > 0 && head < a.size() && a[head - 1] == '\r' && a[head] == '\n') --head;
      // The tail is bounded by what is left after the head, so that head and tail never overlap.
      while (tail < a.size() - head && tail < b.size() - head &&
             a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
      if (tail > 0 && tail < a.size() && a[a.size() - tail] == '\n' && a[a.size() - tail - 1] == '\r') --tail;
      edits.push_back({{text.PositionOf(from + i + head), text.PositionOf(from + wasEnd - tail)},
                       std::string(b.substr(head, b.size() - head - tail))});
    }
    const bool wasDone = wasEnd == was.size(), nowDone = nowEnd == now.size();
    // A non-blank difference, or one text ending before the other, means that more than blank
    // space changed; both ending together means the walk is done.
    if (wasDone || nowDone || was[wasEnd] != now[nowEnd]) {
      if (wasDone && nowDone) break;
      // Not blank space alone after all: the lines as a whole.
      out.push_back({{{e.startLine, 0}, {e.endLine, e.endCharacter}}, e.newText});
      return;
    }
    // Steps past the equal non-blank characters to the next pair of blank runs.
    i = wasEnd + 1;
    j = nowEnd + 1;
  }
  out.insert(out.end(), edits.begin(), edits.end());
}

}  // namespace

// Lays out the whole file with the indent the workspace chooses for this path, keeps the line
// edits within the given lines and passes each one through `AddBlankEdits`.
std::vector<TextEdit> Features::Formatting(const std::string& path, int firstLine, int lastLine) {
  std::shared_ptr<const Source> s = w_.SourceOf(path);
  if (!s) return {};
  layout::Style style;
  style.indent = w_.IndentFor(path);
  const std::string& text = s->text.Bytes();
  std::vector<TextEdit> out;
  for (const layout::LineEdit& e :
       layout::LayoutEdits(text, layout::Layout(text, style, path), firstLine, lastLine))
    AddBlankEdits(s->text, e, out);
  return out;
}

}  // namespace zk::lsp
