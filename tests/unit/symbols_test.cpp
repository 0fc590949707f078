/*
 * Tests the front end's name handling: symbol tables with case-insensitive lookup, scopes and
 * their release checks, builtin and editor-variable names, reserved words, the generic hash table
 * and named constants. Most tests run against a Harness: a started compile whose console output is
 * captured, so messages can be compared by their exact text. Calls that end a compile throw
 * FatalStop. Harness::Guard turns that into the `fatal` flag, so a test can still inspect the
 * tables and output after a failing call.
 */
#include "frontend/symbols.h"

#include <gtest/gtest.h>

#include "codegen/builtins.h"
#include "format/builtin_table.h"
#include "codegen/settings_access.h"
#include "format/editor_var_table.h"
#include "frontend/constants.h"
#include "base/text.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace base;
using namespace frontend;
using test::Harness;

// Inserts into the global or local table inside Guard, so a duplicate's fatal stop is recorded in
// h.fatal and returns nullptr instead of ending the test. The last two values of the position are
// the line and column shown in messages, as "(2,1)".
Symbol* Declare(Harness& h, const std::string& name, bool global, int line = 1) {
  bool found = false;
  Symbol* s = nullptr;
  h.Guard([&] {
    s = InsertSymbol(*h.c, found, {0, line, 1}, global ? kInsertGlobal : 0,
                     global ? h.c->sym.global : h.c->sym.local, name);
  });
  return s;
}

TEST(Symbols, DuplicateKeepsTheFirstSpelling) {
  Harness h;
  h.Open("");
  Symbol* first = Declare(h, "Count", true);
  // The same name differing only in case is a duplicate, so this second declaration stops the
  // compile.
  Declare(h, "count", true, 2);
  EXPECT_TRUE(h.fatal);
  EXPECT_EQ(first->name, "Count");
  bool found = false;
  // With kExpectExisting, an existing entry found under any spelling is returned and `found` is
  // set, instead of a duplicate error.
  EXPECT_EQ(InsertSymbol(*h.c, found, {0, 3, 1}, kInsertGlobal | kExpectExisting, h.c->sym.global,
                         "COUNT"),
            first);
  EXPECT_TRUE(found);
  // The message shows the rejected spelling and its own position; the table keeps the first.
  EXPECT_NE(h.out().find("Error   2327  (2,1)      duplicate identifier 'count'"),
            std::string::npos)
      << h.out();
}

TEST(Symbols, LocalHidesGlobalUntilReleased) {
  Harness h;
  h.Open("");
  Symbol* g = Declare(h, "x", true);
  g->flags = 0x1f;
  Symbol* l = Declare(h, "X", false);
  l->kind = SK_DATA;
  l->flags = SF_USED | SF_ASSIGNED;
  // The local shadows the global even though the two were declared in different case.
  EXPECT_EQ(FindVisible(*h.c, "x"), l);
  // Drops the local table. The locals here are both used and assigned, so no release report could
  // arise.
  ReleaseScope(*h.c, false);
  EXPECT_EQ(FindVisible(*h.c, "x"), g);
  // The local table is empty afterwards, so the global is found again.
  EXPECT_EQ(h.c->sym.local.first, nullptr);
}

TEST(Symbols, FindsEveryNameInAnyOrderOfDeclaration) {
  Harness h;
  h.Open("");
  // Declared in no sorted order, with "Mm" and "mA" sharing a first letter with "m", so any
  // ordering inside the table is exercised.
  const char* names[] = {"m", "c", "x", "a", "e", "z", "b", "Mm", "mA"};
  for (const char* n : names) Declare(h, n, false);
  for (const char* n : names) {
    // Lookup keys are given in upper case, as the lookup expects.
    Symbol* s = FindSymbol(*h.c, h.c->sym.local, UpperCase(n));
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s->name, n);
  }
  // The declaration-order thread.
  int i = 0;
  // Whatever order the lookup structure uses, the first/next chain keeps the order of declaration.
  for (Symbol* s = h.c->sym.local.first; s; s = s->next) EXPECT_EQ(s->name, names[i++]);
  EXPECT_EQ(i, 9);
}

TEST(Symbols, ReleaseChecks) {
  Harness h;
  h.Open("");
  Symbol* assigned = Declare(h, "assigned", true, 2);
  assigned->kind = SK_DATA;
  assigned->flags = SF_INIT | SF_DEFINED | SF_ASSIGNED;
  Symbol* unused = Declare(h, "unused", true, 3);
  unused->kind = SK_DATA;
  Symbol* proc = Declare(h, "Later", true, 4);
  proc->kind = SK_PROC;
  proc->flags = SF_USED;
  Symbol* fine = Declare(h, "fine", true, 5);
  fine->kind = SK_DATA;
  fine->flags = SF_USED | SF_ASSIGNED;
  Symbol* reg = Declare(h, "r", true, 6);
  reg->kind = SK_DATA;
  reg->type = TY_REGISTER;
  reg->members = std::make_unique<SymbolTable>();
  bool found = false;
  Symbol* m = InsertSymbol(*h.c, found, {0, 6, 3}, 0, *reg->members, "flags");
  m->owner = reg;
  m->kind = SK_DATA;
  // Member 'flags' carries several flag bits and yields no report below, unlike 'ax', which is
  // only used.
  m->flags = 0x1e;
  Symbol* orphan = InsertSymbol(*h.c, found, {0, 7, 4}, 0, *reg->members, "ax");
  orphan->owner = reg;
  orphan->kind = SK_DATA;
  orphan->flags = SF_USED;
  // A member's name is prefixed by its owner's name and a dot.
  EXPECT_EQ(QualifiedName(*m), "r.flags");
  h.Guard([&] { ReleaseScope(*h.c, true); });
  // Reports come in declaration order, each at its symbol's own position, with members after their
  // owner. 'fine' and 'flags' produce none; a used 'Later' that is never defined and the used
  // member 'ax' are errors; the rest are notes.
  EXPECT_EQ(h.out(),
            "Note    0002  (2,1)      'assigned' is assigned a value but never used\n"
            "Note    0001  (3,1)      'unused' declared but never used\n"
            "Error   2224  (4,1)      'Later' declared but not defined\n"
            "Note    0001  (6,1)      'r' declared but never used\n"
            "Error   2224  (7,4)      'r.ax' declared but not defined\n");
}

TEST(Symbols, ReservedWordsAndBuiltinNamesCannotBeDeclared) {
  Harness h;
  // Both a keyword and a builtin command name are rejected; "_Left" is read only to show that an
  // underscore prefix is not a builtin.
  h.Open("while Left _Left");
  h.Next();
  // DeclareFromToken takes its name from the current token, which Next loaded.
  h.Guard([&] { DeclareFromToken(*h.c, kInsertGlobal); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Error   2342  (1,1)      Reserved keyword 'while'"), std::string::npos);
  Harness h2;
  h2.Open("Left");
  h2.Next();
  h2.Guard([&] { DeclareFromToken(*h2.c, kInsertGlobal); });
  EXPECT_NE(h2.out().find("Reserved keyword 'Left'"), std::string::npos);
  // A leading underscore is not stripped, so "_Left" is no builtin.
  EXPECT_EQ(FindBuiltin(*h2.c, "_Left"), nullptr);
}

TEST(Symbols, RegisterMemberAccess) {
  Harness h;
  h.Open("r.bx");
  Symbol* reg = Declare(h, "r", true);
  reg->kind = SK_DATA;
  reg->type = TY_REGISTER;
  reg->members = std::make_unique<SymbolTable>();
  bool found = false;
  Symbol* bx = InsertSymbol(*h.c, found, {0, 0, 0}, 0, *reg->members, "bx");
  h.Next();
  // After "r", the member named by the text after the dot is resolved in r's member table.
  EXPECT_EQ(FindTokenSymbol(*h.c, true), bx);
  EXPECT_EQ(h.tok().text, "bx");  // the member name is not consumed
  // Access through a member marks the register both used and assigned.
  EXPECT_EQ(reg->flags & (SF_USED | SF_ASSIGNED), SF_USED | SF_ASSIGNED);
}

TEST(Symbols, UseCounting) {
  Harness h;
  h.Open("");
  Symbol* s = Declare(h, "v", true);
  // With counting off, a lookup leaves SF_USED clear; once counting is on, the same lookup in
  // another case sets it.
  h.c->sym.useCounting = false;
  FindVisible(*h.c, "v");
  EXPECT_EQ(s->flags & SF_USED, 0u);
  h.c->sym.useCounting = true;
  FindVisible(*h.c, "V");
  EXPECT_EQ(s->flags & SF_USED, SF_USED);
}

TEST(BuiltinNames, LookupIgnoresCaseAndHonoursInternalMode) {
  Harness h;
  h.Open("");
  h.c->internalMode = false;
  const format::BuiltinEntry* e = FindBuiltin(*h.c, "gotoblockend");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "GotoBlockEnd");
  // QueryInt exists but is hidden outside internal mode; it is found once internalMode is set.
  EXPECT_EQ(FindBuiltin(*h.c, "QueryInt"), nullptr);
  EXPECT_EQ(FindBuiltin(*h.c, "NoSuchCommand"), nullptr);
  // A name that starts with a digit is never a command.
  EXPECT_EQ(FindBuiltin(*h.c, "9Left"), nullptr);
  // The trailing '+' is part of a command name here.
  ASSERT_NE(FindBuiltin(*h.c, "AbandonFile+"), nullptr);
  h.c->internalMode = true;
  // Every entry must resolve to itself, so no earlier entry may shadow a later one of the same
  // spelling.
  EXPECT_NE(FindBuiltin(*h.c, "queryint"), nullptr);
  // Every command is found by its own name, first and last of each letter too.
  for (const format::BuiltinEntry& b : format::kBuiltins)
    EXPECT_EQ(FindBuiltin(*h.c, UpperCase(b.name)), &b) << b.name;
}

TEST(BuiltinNames, EditorVariables) {
  Harness h;
  h.Open("");
  h.c->internalMode = false;
  const format::EditorVariable* v = codegen::FindEditorVariable(*h.c, "TABWIDTH");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->name, "TabWidth");
  // An integer variable's `where` maps back to its slot as (where - kIntSlotBase) / 2, giving
  // TabWidth's slot 158.
  EXPECT_EQ((v->where - format::kIntSlotBase) / 2, 158);
  // HiFind, like QueryInt, is found only in internal mode.
  EXPECT_EQ(codegen::FindEditorVariable(*h.c, "HiFind"), nullptr);
  h.c->internalMode = true;
  ASSERT_NE(codegen::FindEditorVariable(*h.c, "HiFind"), nullptr);
  for (const format::EditorVariable& e : format::kEditorVariables)
    EXPECT_EQ(codegen::FindEditorVariable(*h.c, e.name), &e) << e.name;
}

TEST(ReservedWords, DefinedComesAndGoesLeavingTheTableAsBefore) {
  Harness h;
  h.Open("");
  // The fixed words are built into zk32; the hash table holds what the
  // language adds while it runs.
  hash::Table& t = *h.c->sym.reserved;
  // The fixed words are not in the table, so it starts empty at its 32 buckets.
  EXPECT_EQ(t.entryCount, 0u);
  EXPECT_EQ(t.bucketCount, 32u);
  EXPECT_EQ(LookupReservedWord(*h.c, "DEFINED"), 0);
  // Forty add/remove cycles must leave nothing behind: no entry, no used bucket and no change in
  // bucket count.
  for (int i = 0; i < 40; ++i) {
    AddDefinedWord(*h.c);
    // Once added, any spelling of the word yields kind 87; 0 means an ordinary identifier.
    EXPECT_EQ(LookupReservedWord(*h.c, "Defined"), 87);
    EXPECT_EQ(t.entryCount, 1u);
    RemoveDefinedWord(*h.c);
    EXPECT_EQ(LookupReservedWord(*h.c, "defined"), 0);
    EXPECT_EQ(t.entryCount, 0u);
    EXPECT_EQ(t.usedBuckets, 0u);
    EXPECT_EQ(t.bucketCount, 32u);
  }
  // Each fixed word is found both in upper case and as written in the table.
  for (const ReservedWord& w : kReservedWords) {
    EXPECT_EQ(LookupReservedWord(*h.c, UpperCase(w.word)), w.kind) << w.word;
    EXPECT_EQ(LookupReservedWord(*h.c, w.word), w.kind) << w.word;
  }
  // Near misses are identifiers.
  for (const char* word : {"en", "ends", "whil", "protecte", "protectedx", "x", ""})
    EXPECT_EQ(LookupReservedWord(*h.c, word), 0) << word;
}

TEST(Hash, GrowsAndShrinksByItsCountedChecks) {
  // A requested size of 0 still gives 32 buckets.
  auto t = hash::HashCreate(0);
  EXPECT_EQ(t->bucketCount, 32u);
  // The text hash starts at 5381 and folds in each byte as h * 33 + c, so "a" gives 177573 + 97 =
  // 177670.
  EXPECT_EQ(hash::HashText("", false), 5381u);
  EXPECT_EQ(hash::HashText("a", false), 5381u * 33 + 'a');
  // With case folding, lower case hashes as upper case.
  EXPECT_EQ(hash::HashText("a", true), hash::HashText("A", false));
  // Stores the integer value i * 2 under the integer key i; 200 entries push the table past its 32
  // buckets.
  for (int i = 0; i < 200; ++i) hash::HashPut(i * 2, nullptr, hash::kInteger, i, nullptr, hash::kInteger, *t);
  EXPECT_EQ(t->entryCount, 200u);
  EXPECT_GT(t->bucketCount, 32u);
  for (int i = 0; i < 200; ++i) {
    hash::Datum probe;
    // Removing an existing key returns 1, and each key is removed once.
    EXPECT_EQ(hash::HashRemove(i, nullptr, hash::kInteger, *t), 1);
  }
  // Key 5 is already gone, so the result is 0.
  EXPECT_EQ(hash::HashRemove(5, nullptr, hash::kInteger, *t), 0);
  EXPECT_EQ(t->entryCount, 0u);
  // The value "42" is stored as text, and HashFindNumber yields 42 from it.
  hash::HashPut(0, "42", hash::kOwnedText, 0, "answer", hash::kOwnedText, *t);
  EXPECT_EQ(hash::HashFindNumber("answer", *t), 42);
  EXPECT_EQ(hash::HashFindNumber("ANSWER", *t), 0);  // case matters in this table
  // A second put under the same key replaces the value; the entry count stays at 1.
  hash::HashPut(7, nullptr, hash::kInteger, 0, "answer", hash::kOwnedText, *t);
  EXPECT_EQ(hash::HashFindNumber("answer", *t), 7);
  EXPECT_EQ(t->entryCount, 1u);
}

TEST(Constants, LookupAndColours) {
  int32_t v = 0;
  // The lookup accepts "_IN_SERT_" with its underscores and upper case, and "usedefaultwinpos" in
  // lower case.
  EXPECT_TRUE(FindConstant("_IN_SERT_", v));
  EXPECT_EQ(v, 8);
  EXPECT_TRUE(FindConstant("usedefaultwinpos", v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(FindConstant("nonsense", v));
  // Fixes the first and last rows, so the table's order and its kConstantCount must stay in step.
  EXPECT_STREQ(kConstants[0].name, "quiet");
  EXPECT_STREQ(kConstants[kConstantCount - 1].name, "usehomepath");

  struct Case {
    const char* src;
    int value;
    bool ok;
  };
  // Yellow 6 plus bright 8 gives 14, and "on blue" adds 1 * 16, so 30. Blink adds 0x80 to white 7
  // and red 4 * 16, so 199. The last source fails at 'blink'.
  const Case cases[] = {{"color(bright yellow on blue) x", 30, true},
                        {"color(blink white on red) x", 199, true},
                        {"color(blue) x", 1, true},
                        {"color(BRIGHT Yellow) x", 14, true},
                        {"color(intense blink white) x", 0x80, false}};
  for (const Case& tc : cases) {
    Harness h;
    h.Open(tc.src);
    h.Next();
    int32_t value = -1;
    h.Guard([&] { value = ReadColorAttribute(*h.c); });
    EXPECT_EQ(h.fatal, !tc.ok) << tc.src;
    if (tc.ok) {
      EXPECT_EQ(value, tc.value) << tc.src;
      // Reading stops after the closing parenthesis, which leaves "x" as the current token.
      EXPECT_EQ(h.tok().text, "x") << tc.src;
    } else {
      // On failure the message names 'blink' as an undefined symbol.
      EXPECT_NE(h.out().find("Undefined symbol 'blink' encountered"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zk
