/*
 * Fills the global symbol table with the names a compilation starts with: the fixed constants of
 * kPredefinedSymbols, the special routines (each also stored in c.specials under its SpecialName
 * index), and integer constants given as Name[=Value] from outside the sources. All of them are
 * entered through InsertSymbol into c.sym.global. DefineFromCommandLine checks a definition and
 * reports on it before entering it, ParseDefine reads one without messages, and EnterDefine enters
 * an already read one quietly.
 */
#include "frontend/predefined.h"

#include <optional>
#include <string>

#include "base/text.h"
#include "frontend/lexer.h"
#include "frontend/state.h"
#include "frontend/symbols.h"

namespace zk::frontend {

const PredefinedSymbol kPredefinedSymbols[kPredefinedCount] = {
    {"False", TY_FLAG, 0},
    {"Off", TY_FLAG, 0},
    {"On", TY_FLAG, 1},
    {"True", TY_FLAG, 1},
    {"MaxInt", TY_INTEGER, 2147483647},
    {"MinInt", TY_INTEGER, -2147483647 - 1},
    {"MaxLineLen", TY_INTEGER, 32000},
    {"MaxStringLen", TY_INTEGER, kStringMax},
    {"ZK_INVOKED", TY_INTEGER, 1},
    {"EDITOR_VERSION", TY_INTEGER, 0x4500},
    {"_UI_MACRO_", TY_INTEGER, 0},
    {"INTERNAL_VERSION", TY_INTEGER, kInternalVersion},
    {"WIN32", TY_INTEGER, 1},
    {"WIN32CONSOLE", TY_INTEGER, 1},
};

const SpecialNameEntry kSpecialNames[kSpecialCount] = {
    {"Main", SK_PROC, TY_NONE, 3},
    {"WhenLoaded", SK_PROC, TY_NONE, 3},
    {"WhenPurged", SK_PROC, TY_NONE, 3},
    {"MainMenu", SK_MENU, TY_INTEGER, 3},
};

void EnterPredefinedSymbols(FrontState& c) {
  for (const PredefinedSymbol& p : kPredefinedSymbols) {
    bool found = false;
    Symbol* s = InsertSymbol(c, found, {}, kInsertGlobal, c.sym.global, p.name);
    s->kind = SK_DATA;
    s->type = p.type;
    s->flags = SF_CONSTANT;
    s->value = p.value;
  }
}

void EnterSpecialNames(FrontState& c) {
  for (int i = 0; i < kSpecialCount; ++i) {
    const SpecialNameEntry& e = kSpecialNames[i];
    bool found = false;
    Symbol* s = InsertSymbol(c, found, {}, kInsertGlobal, c.sym.global, e.name);
    s->kind = e.kind;
    s->type = e.type;
    s->flags = SF_CONST;
    s->value = 0;
    s->address = -1;
    // The slot is chosen by table order, so kSpecialNames must stay in the order of the
    // SpecialName enum.
    c.specials[i] = s;
  }
}

// A name defined on the command line keeps this many characters (one
// more than a name read from a source).
constexpr size_t kCommandLineNameMax = kIdentifierMax + 1;

namespace {

Symbol* DefineSymbol(FrontState& c, const Define& d, int flags) {
  bool found = false;
  // The position has a line of -1, so such a symbol can be told from a predefined one when it is
  // looked up again.
  Symbol* s = InsertSymbol(c, found, {-1, -1, -1}, flags, c.sym.global, d.name);
  s->kind = SK_DATA;
  s->type = TY_INTEGER;
  s->flags = SF_CONSTANT;
  s->value = d.value;
  return s;
}

}  // namespace

Define DefineFromCommandLine(FrontState& c, const char* text) {
  std::string all = text;
  size_t eq = all.find('=');
  Define d;
  d.name = all.substr(0, eq);
  // A longer name is cut, not rejected: a 70-character name keeps its first 65 characters.
  if (d.name.size() > kCommandLineNameMax) d.name.resize(kCommandLineNameMax);
  // Messages here stand at no place in a source: the notes say which
  // option they are about.
  base::NoteContext option(c, {"in the option '-d" + all + "'", "", 0, 0});
  std::optional<base::NoteContext> taken;
  // A name that is already in the table adds a note to whatever is reported further on. Line -1
  // means an earlier command-line definition; any other line means a predefined name, and a data
  // symbol's note also gives its value.
  if (const Symbol* s = FindSymbol(c, c.sym.global, d.name))
    taken.emplace(c, RelatedNote{s->line < 0 ? "'" + s->name + "' is defined by an earlier option"
                                             : "'" + s->name + "' is predefined" +
                                                   (s->kind == SK_DATA
                                                        ? ", with the value " + std::to_string(s->value)
                                                        : std::string()),
                                 "", 0, 0});
  // Without '=' the value stays at 1, the default of Define.
  if (eq != std::string::npos) d.value = CheckNumber(c, all.substr(eq + 1));
  // Flags 0, unlike kQuietInsert in EnterDefine; both contexts are still open here, so any message
  // carries their notes.
  DefineSymbol(c, d, 0);
  return d;
}

bool ParseDefine(std::string_view text, Define& d) {
  size_t eq = text.find('=');
  d.name = std::string(text.substr(0, eq));
  if (d.name.size() > kCommandLineNameMax) d.name.resize(kCommandLineNameMax);
  d.value = 1;
  // For example "DEBUG" gives the value 1 and true, while "=5" gives false because the name is
  // empty.
  if (eq == std::string_view::npos) return !d.name.empty();
  std::string_view number = text.substr(eq + 1);
  int consumed = 0;
  d.value = base::StrToInt(0, number, &consumed);
  // The whole value must be used: in "X=12abc" StrToInt takes 2 of 5 characters, so the result is
  // false.
  return !d.name.empty() && consumed == static_cast<int>(number.size());
}

void EnterDefine(FrontState& c, const Define& d) { DefineSymbol(c, d, kQuietInsert); }

}  // namespace zk::frontend
