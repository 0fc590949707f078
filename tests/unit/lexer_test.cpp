/*
 * Tests the frontend lexer through the test Harness, which opens a source in a compile context,
 * reads tokens with Next, and collects message output and a fatal flag. The cases pin token kinds,
 * texts, values and positions, error numbers and their quiet forms under lexReporting or skipping,
 * key literal and rest-of-line reading, and the replay of a token. Others check reading near the
 * end of the reader's block and across include files. The last tests cover StrToInt and the base
 * text helpers.
 */
#include "frontend/lexer.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "test_util.h"

namespace zk {
namespace {

using namespace base;
using namespace frontend;
using test::Harness;

// An owned copy of one token. The token's own text views the read block, so it is copied into a
// std::string.
struct Tok {
  int kind;
  std::string text;
  int value;
};

// Stops after 50 tokens, so a lexer that never reaches TK_EOF cannot hang a test. A fatal error
// ends the list without the failing token, and TK_EOF is kept as the last entry.
std::vector<Tok> Lex(Harness& h, const std::string& src) {
  h.Open(src);
  std::vector<Tok> out;
  for (int i = 0; i < 50; ++i) {
    int k = h.Next();
    if (h.fatal) break;
    out.push_back({k, std::string(h.tok().text), h.tok().value});
    if (k == TK_EOF) break;
  }
  return out;
}

// Uses a fresh Harness for each call, so cases cannot see each other's state.
std::vector<int> Kinds(const std::string& src) {
  Harness h;
  std::vector<int> kinds;
  for (const Tok& t : Lex(h, src)) kinds.push_back(t.kind);
  return kinds;
}

TEST(Lexer, OperatorsAndKeyOpener) {
  struct Case {
    const char* src;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"a<b", {TK_IDENT, TK_LT, TK_IDENT, TK_EOF}},
      {"<F1>", {TK_KEY, TK_IDENT, TK_GT, TK_EOF}},
      {"  /* c */ <", {TK_KEY, TK_EOF}},
      {"x\n  <a", {TK_IDENT, TK_KEY, TK_IDENT, TK_EOF}},
      {"x<=y", {TK_IDENT, TK_LE, TK_IDENT, TK_EOF}},
      {"x<>y", {TK_IDENT, TK_NE, TK_IDENT, TK_EOF}},
      {"a==b", {TK_IDENT, TK_EQEQ, TK_IDENT, TK_EOF}},
      {"a=b", {TK_IDENT, TK_EQUALS, TK_IDENT, TK_EOF}},
      {"a>=b>c", {TK_IDENT, TK_GE, TK_IDENT, TK_GT, TK_IDENT, TK_EOF}},
      {"1..5", {TK_NUMBER, TK_DOTDOT, TK_NUMBER, TK_EOF}},
      {"a.b", {TK_IDENT, TK_DOT, TK_IDENT, TK_EOF}},
      {"&^,#$:[(-+]);~|*/",
       {TK_AMP, TK_CARET, TK_COMMA, TK_HASH, TK_DOLLAR, TK_COLON, TK_LBRACKET, TK_LPAREN,
        TK_MINUS, TK_PLUS, TK_RBRACKET, TK_RPAREN, TK_SEMICOLON, TK_TILDE, TK_BAR, TK_STAR,
        TK_SLASH, TK_EOF}},
      {"/* a /* b */ c */", {TK_IDENT, TK_STAR, TK_SLASH, TK_EOF}},
      {"// all of it\nx", {TK_IDENT, TK_EOF}},
      {"PROC EndWhile and Or nOt", {TK_PROC, TK_ENDWHILE, TK_AND, TK_OR, TK_NOT, TK_EOF}},
      {"defined", {TK_IDENT, TK_EOF}},
      {"string integer", {TK_KW_STRING, TK_INTEGER, TK_EOF}},
  };
  for (const Case& tc : cases) EXPECT_EQ(Kinds(tc.src), tc.kinds) << tc.src;
}

TEST(Lexer, TwoCharacterOperatorsKeepOnlyTheFirstCharacter) {
  Harness h;
  // In 'x<=y a==b' the tokens are x, <=, y, a, ==, so index 1 is the TK_LE and index 4 the
  // TK_EQEQ.
  auto toks = Lex(h, "x<=y a==b");
  EXPECT_EQ(toks[1].text, "<");
  EXPECT_EQ(toks[4].text, "=");
}

TEST(Lexer, IdentifiersAreCutAt64) {
  Harness h;
  // 70 'a's plus 'Z' make 71 characters. Only the first 64 are kept, and the rest is not read as a
  // second token, since the next token is TK_EOF.
  std::string name(70, 'a');
  auto toks = Lex(h, name + "Z");
  ASSERT_EQ(toks[0].kind, TK_IDENT);
  EXPECT_EQ(toks[0].text, std::string(64, 'a'));
  EXPECT_EQ(h.tok().kind, TK_EOF);
}

TEST(Lexer, UnderscoreNamesArePredefinedConstants) {
  struct Case {
    const char* src;
    int value;
  };
  // Names between underscores become silent number tokens. Matching ignores letter case and inner
  // underscores: '_IN_SERT_' and '_Insert_' both give 8.
  const Case cases[] = {{"_QUIET_", 1},       {"_25LINES_", 1},         {"_ATEOL_", -1},
                        {"_EXCLUSIVE_", 536870912}, {"_ZK32_", 1},      {"_Insert_", 8},
                        {"_IN_SERT_", 8},     {"_yellow_", 14}};
  for (const Case& tc : cases) {
    Harness h;
    auto toks = Lex(h, tc.src);
    EXPECT_EQ(toks[0].kind, TK_NUMBER) << tc.src;
    EXPECT_EQ(toks[0].value, tc.value) << tc.src;
    EXPECT_EQ(h.out(), "") << tc.src;
  }
}

TEST(Lexer, UnknownConstantIsReportedAndGivesZero) {
  Harness h;
  // '_' alone also counts as such a name. Each unknown one reports 2203 at its own column, 1 and
  // 12, and still gives a TK_NUMBER of 0.
  auto toks = Lex(h, "_Nonsense_ _");
  EXPECT_EQ(toks[0].kind, TK_NUMBER);
  EXPECT_EQ(toks[0].value, 0);
  EXPECT_EQ(toks[1].kind, TK_NUMBER);
  EXPECT_NE(h.out().find("Error   2203  (1,1)      Unknown keyword '_Nonsense_'\n"),
            std::string::npos)
      << h.out();
  EXPECT_NE(h.out().find("Error   2203  (1,12)     Unknown keyword '_'\n"), std::string::npos)
      << h.out();
}

TEST(Lexer, UnknownConstantIsSilentWithoutLexicalReporting) {
  Harness h;
  h.Open("_Nonsense_");
  // lexReporting must be switched off after Open and before the first Next to silence the 2203.
  h.c->lex.lexReporting = false;
  h.Next();
  EXPECT_EQ(h.out(), "");
}

TEST(Lexer, StringLiterals) {
  Harness h;
  // Single quotes may hold double quotes. A backslash is no escape, so "C:\dir\" ends at the next
  // double quote. After the three strings the lexer's current token is TK_EOF.
  auto toks = Lex(h, "'He said \"hi\"' \"C:\\dir\\\" \"\"");
  EXPECT_EQ(toks[0].kind, TK_STRING);
  EXPECT_EQ(toks[0].text, "He said \"hi\"");
  EXPECT_EQ(h.c->lex.token.kind, TK_EOF);
  EXPECT_EQ(toks[1].text, "C:\\dir\\");
  EXPECT_EQ(toks[2].text, "");
  EXPECT_EQ(toks[2].kind, TK_STRING);
}

TEST(Lexer, StringOf1023IsTheLongest) {
  {
    Harness h;
    // 1023 characters fit. 1024 is fatal with 2330 at the opening quote, the same error that a
    // line end inside a string gives, there at (1,5) where that quote stands.
    auto toks = Lex(h, "\"" + std::string(1023, 'x') + "\"");
    EXPECT_EQ(toks[0].text.size(), 1023u);
    EXPECT_FALSE(h.fatal);
  }
  {
    Harness h;
    Lex(h, "\"" + std::string(1024, 'x') + "\"");
    EXPECT_TRUE(h.fatal);
    EXPECT_NE(h.out().find("Error   2330  (1,1)      String not terminated"), std::string::npos);
  }
  {
    Harness h;
    Lex(h, "x = \"abc\ny");
    EXPECT_TRUE(h.fatal);
    EXPECT_NE(h.out().find("2330  (1,5)"), std::string::npos) << h.out();
  }
}

TEST(Lexer, UnclosedStringIsSilentWhileSkipping) {
  Harness h;
  h.Open("\"abc\nx");
  // While skipping, a line end closes the string quietly. Its text is what came before, and
  // reading goes on at the next line.
  h.c->lex.skipping = true;
  EXPECT_EQ(h.Next(), TK_STRING);
  EXPECT_EQ(h.tok().text, "abc");
  EXPECT_EQ(h.Next(), TK_IDENT);
  EXPECT_EQ(h.out(), "");
}

TEST(Lexer, BlockCommentToEndOfFileNamesItsStart) {
  Harness h;
  Lex(h, "x\n  /* never\nclosed");
  EXPECT_TRUE(h.fatal);
  // The message gives the position where the comment started, not where the file ended.
  EXPECT_NE(h.out().find("Unexpected end of file in comment started at (2,4)"),
            std::string::npos)
      << h.out();
}

TEST(Lexer, InvalidCharacterIsFatal) {
  Harness h;
  Lex(h, "a ! b");
  EXPECT_TRUE(h.fatal);
  // The message carries the column and the hex code of the character, and the error is fatal.
  EXPECT_NE(h.out().find("Error   2346  (1,3)      Invalid character '!' (0x21)\n"),
            std::string::npos)
      << h.out();
}

TEST(Lexer, InvalidCharacterIsDeliveredWhenNotReporting) {
  Harness h;
  h.Open("@x");
  // With lexReporting off, the same kind of character comes back as TK_BADCHAR and reading goes
  // on.
  h.c->lex.lexReporting = false;
  EXPECT_EQ(h.Next(), TK_BADCHAR);
  EXPECT_EQ(h.Next(), TK_IDENT);
}

TEST(Lexer, PositionsAndLineEnds) {
  Harness h;
  h.Open("ab  cd\r\n\tef\r\rgh\n\rij");
  struct Pos {
    int line, column;
  };
  const Pos expected[] = {{1, 1}, {1, 5}, {2, 2}, {4, 1}, {6, 1}};
  for (const Pos& p : expected) {
    h.Next();
    EXPECT_EQ(h.tok().line, p.line) << h.tok().text;
    EXPECT_EQ(h.tok().column, p.column) << h.tok().text;
  }
}

TEST(Lexer, EndOfFileRepeats) {
  Harness h;
  h.Open("x");
  h.Next();
  EXPECT_EQ(h.Next(), TK_EOF);
  EXPECT_EQ(h.Next(), TK_EOF);
  EXPECT_EQ(h.Next(), TK_EOF);
  EXPECT_FALSE(h.fatal);
}

TEST(Lexer, KeyText) {
  struct Case {
    const char* src;
    const char* text;
  };
  // ReadKeyText runs after '<' was read as TK_KEY and takes the text up to '>'. '<>>' and '<=>'
  // give '>' and '=', so the first character after '<' is kept even when it is '>' or '='.
  const Case cases[] = {{"<CtrlAlt F1>", "CtrlAlt F1"}, {"<>>", ">"}, {"<=>", "="}};
  for (const Case& tc : cases) {
    Harness h;
    h.Open(tc.src);
    h.Next();
    h.Guard([&] { ReadKeyText(*h.c); });
    EXPECT_EQ(h.tok().kind, TK_KEY) << tc.src;
    EXPECT_EQ(h.tok().text, tc.text) << tc.src;
  }
  Harness h;
  // A line end before the closing '>' is fatal with 2331.
  h.Open("<Ctrl\nx");
  h.Next();
  h.Guard([&] { ReadKeyText(*h.c); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("2331"), std::string::npos);
}

TEST(Lexer, RestOfLineSkipsOneCharacter) {
  Harness h;
  h.Open("$  My title\nnext");
  EXPECT_EQ(h.Next(), TK_DOLLAR);
  ReadRestOfLine(*h.c);
  EXPECT_EQ(h.tok().text, " My title");
  EXPECT_EQ(h.Next(), TK_IDENT);
  EXPECT_EQ(h.tok().line, 2);
}

TEST(Lexer, RestOfLineKeepsAnImmediateLineEnd) {
  Harness h;
  h.Open("$\nnext");
  h.Next();
  // A line end right after '$' is not taken as the skipped character: the text is empty and the
  // line end still counts.
  ReadRestOfLine(*h.c);
  EXPECT_EQ(h.tok().text, "");
  h.Next();
  EXPECT_EQ(h.tok().line, 2);
}

TEST(Lexer, ReplayDeliversOneThenTheSavedToken) {
  Harness h;
  h.Open("s[i] x");
  h.Next();
  h.Next();
  h.Next();
  h.Next();
  ASSERT_EQ(h.tok().kind, TK_RBRACKET);
  // After the ']' of 's[i]', ArmReplay makes TK_COLON current. The next Next gives a number with
  // value 1, then the saved ']' comes back, and reading then goes on with 'x'.
  ArmReplay(*h.c, TK_COLON);
  EXPECT_EQ(h.tok().kind, TK_COLON);
  EXPECT_EQ(h.Next(), TK_NUMBER);
  EXPECT_EQ(h.tok().value, 1);
  EXPECT_EQ(h.Next(), TK_RBRACKET);
  EXPECT_EQ(h.Next(), TK_IDENT);
}

// A token's text views the read block where it can. Tokens that meet the
// end of a block, and texts the reader keeps while it refills the block or
// leaves an include file, must read the same as anywhere else.
TEST(Lexer, TokenTextsAcrossTheEndOfABlock) {
  // The pad moves the line's start from a few bytes before offset 4095 to a few bytes after it, so
  // each token in turn meets that offset. The expected list ends with the empty TK_EOF text, and
  // '_INSERT_' keeps only 'INSERT' as its text.
  const std::string line = "alpha 'two words' <= _INSERT_ 0x1F beta12 \"\" x\n";
  for (int pad = 4095 - static_cast<int>(line.size()) - 2; pad <= 4095 + 2; ++pad) {
    Harness h;
    auto toks = Lex(h, std::string(static_cast<size_t>(pad), ' ') + line);
    const std::vector<std::string> texts = {"alpha", "two words", "<", "INSERT", "0x1F",
                                            "beta12", "", "x", ""};
    ASSERT_EQ(toks.size(), texts.size()) << pad;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(toks[i].text, texts[i]) << pad;
    EXPECT_EQ(toks[4].value, 31) << pad;
  }
}

// The same text read at every offset from the end of a block gives the same
// tokens at the same places: the block's end must not show through.
TEST(Lexer, TokensDoNotDependOnWhereTheBlockEnds) {
  // Mixes token kinds, quote forms, number forms and every line-end form. Shifting it by whole
  // lines must change nothing once the pad is taken off each line number.
  const std::string text =
      "proc Main() <F1> x<=y a<>b c==d e>=f 1..5 .x\r\n"
      "<=> \"two words\" 'it''s' _INSERT_ _In_Sert_ 0x1F 1Fh 101b 12b\r"
      "/* a\r\n * b **/ // line\n"
      "\t@%?{} \x81 $ title\n\n\r\r\n"
      "ident_with_64_or_more_characters_abcdefghijklmnopqrstuvwxyz_0123456789 "
      "123456789012345678901234567890123456789 /* last */ z/y\n";
  Harness h;  // one context for all the reads: each opens a new main source
  auto lexAt = [&](int pad, std::vector<std::string>& out) {
    h.Open(std::string(static_cast<size_t>(pad), '\n') + text, "pad" + std::to_string(pad));
    h.c->lex.lexReporting = false;
    h.c->lex.skipping = true;  // silent about the invalid number
    for (int i = 0; i < 200; ++i) {
      int k = h.Next();
      const Token& t = h.tok();
      out.push_back(std::to_string(k) + " " + std::string(t.text) + " " +
                    std::to_string(t.value) + " " + std::to_string(t.line - pad) + "," +
                    std::to_string(t.column));
      if (k == TK_EOF || h.fatal) break;
    }
  };
  std::vector<std::string> reference;
  lexAt(0, reference);
  ASSERT_GT(reference.size(), 40u);
  // The text slides from ending just before offset 4095 to starting after it, so every character
  // of it meets that offset once.
  for (int pad = 4095 - static_cast<int>(text.size()) - 1; pad <= 4096; ++pad) {
    std::vector<std::string> got;
    lexAt(pad, got);
    ASSERT_EQ(got, reference) << pad;
  }
}

TEST(Lexer, KeptTokensSurviveARefill) {
  // The current and the saved token stay while the reader moves on into
  // the next block.
  for (int pad : {4000, 4080, 4088}) {
    Harness h;
    // ReadLineInto reads past the block end while the current 'alpha' and the replay's saved token
    // must keep their texts. After the replayed number the saved 'alpha' returns, then 'omega'
    // from the next line.
    h.Open(std::string(static_cast<size_t>(pad), ' ') + "alpha" + std::string(20, ' ') +
           "rest of the line\nomega" + std::string(5000, '-'));
    ASSERT_EQ(h.Next(), TK_IDENT);
    ArmReplay(*h.c, TK_COLON);
    std::string rest;
    h.Guard([&] { rest = ReadLineInto(*h.c, 254); });
    EXPECT_EQ(rest, std::string(20, ' ') + "rest of the line");
    EXPECT_EQ(h.tok().text, "alpha") << pad;
    EXPECT_EQ(h.Next(), TK_NUMBER);
    EXPECT_EQ(h.Next(), TK_IDENT);
    EXPECT_EQ(h.tok().text, "alpha") << pad;
    EXPECT_EQ(h.Next(), TK_IDENT);
    EXPECT_EQ(h.tok().text, "omega") << pad;
  }
}

TEST(Lexer, TokenOfAnIncludeFileOutlivesItsBlock) {
  // The include file's block is freed when its end is read; the token read
  // last from it keeps its text (the sanitizer build checks the reading).
  for (const char* inc : {"omega ", "'omega' ", "omega+", "omega"}) {
    Harness h;
    h.Open("\nfirst");
    std::string path = h.dir.Write("inc.s", inc);
    // The include is opened while 'first' is still unread in the main source, so reading moves
    // into the include, then back to 'first'.
    h.Guard([&] { OpenSource(*h.c, nullptr, path); });
    h.Next();
    ASSERT_EQ(h.tok().text, "omega") << inc;
    h.Guard([&] { ReadLineInto(*h.c, 254); });
    EXPECT_EQ(h.tok().text, "omega") << inc;
    EXPECT_EQ(h.Next(), TK_IDENT);
    EXPECT_EQ(h.tok().text, "first") << inc;
  }
}

// The line end that closes an include file belongs to it: the including
// file goes on where it was, on the same line and column, not at a line
// start, and its own line end after a lone CR of the include still counts.
TEST(Lexer, IncludeEndingInALineEndLeavesTheIncluderWhereItWas) {
  for (const char* inc : {"a\n", "a\r\n", "a\r"}) {
    Harness h;
    h.Open("ab   <y\nz");
    ASSERT_EQ(h.Next(), TK_IDENT);
    std::string path = h.dir.Write("inc.s", inc);
    h.Guard([&] { OpenSource(*h.c, nullptr, path); });
    ASSERT_EQ(h.Next(), TK_IDENT);
    EXPECT_EQ(h.tok().text, "a");
    EXPECT_EQ(h.Next(), TK_LT) << inc;
    EXPECT_EQ(h.tok().line, 1) << inc;
    EXPECT_EQ(h.tok().column, 6) << inc;
    h.Next();
    EXPECT_EQ(h.Next(), TK_IDENT);
    EXPECT_EQ(h.tok().text, "z");
    EXPECT_EQ(h.tok().line, 2) << inc;
  }
  Harness h;
  h.Open("ab\nz");
  h.Next();
  std::string path = h.dir.Write("inc.s", "a\r");
  h.Guard([&] { OpenSource(*h.c, nullptr, path); });
  h.Next();
  EXPECT_EQ(h.Next(), TK_IDENT);
  EXPECT_EQ(h.tok().line, 2);
  EXPECT_EQ(h.tok().column, 1);
}

TEST(Lexer, ExpectHelpers) {
  Harness h;
  h.Open("x y");
  h.Next();
  // 2336 quotes the wanted token. ExpectIdentifier's message starts with the word it is given.
  // ExpectKeyword names the keyword it found when the token is one, and says only 'Unknown
  // keyword' when it is not.
  h.Guard([&] { ExpectToken(*h.c, TK_LPAREN); });
  EXPECT_NE(h.out().find("Error   2336  (1,1)      '(' expected"), std::string::npos)
      << h.out();
  Harness h2;
  h2.Open("x");
  h2.Next();
  h2.Guard([&] { ExpectIdentifier(*h2.c, "variable"); });
  EXPECT_FALSE(h2.fatal);
  Harness h3;
  h3.Open("1");
  h3.Next();
  h3.Guard([&] { ExpectIdentifier(*h3.c, "variable"); });
  EXPECT_NE(h3.out().find("variable identifier expected"), std::string::npos);
  Harness h4;
  h4.Open("while");
  h4.Next();
  h4.Guard([&] { ExpectKeyword(*h4.c, TK_ENDIF); });
  EXPECT_NE(h4.out().find("'while' keyword expected"), std::string::npos);
  Harness h5;
  h5.Open("foo");
  h5.Next();
  h5.Guard([&] { ExpectKeyword(*h5.c, TK_ENDIF); });
  EXPECT_NE(h5.out().find("Error   2347  (1,1)      Unknown keyword\n"), std::string::npos);
}

TEST(Lexer, WordHelpers) {
  // FindWord gives the index of the current token in the list ending in nullptr, ignoring case.
  // FindWord and a failed MatchWord leave the token in place; a match moves on. So ExpectWord
  // meets 'gamma', returns 0, and is fatal with an undefined-symbol message.
  static const char* const words[] = {"alpha", "beta", nullptr};
  Harness h;
  h.Open("BETA gamma alpha");
  h.Next();
  EXPECT_EQ(FindWord(*h.c, words), 1);
  EXPECT_FALSE(MatchWord(*h.c, "alpha"));
  EXPECT_TRUE(MatchWord(*h.c, "Beta"));
  h.Guard([&] { EXPECT_EQ(ExpectWord(*h.c, words), 0); });
  EXPECT_TRUE(h.fatal);
  EXPECT_NE(h.out().find("Undefined symbol 'gamma' encountered"), std::string::npos);
}

TEST(Lexer, NumberTokens) {
  struct Case {
    const char* src;
    int value;
    bool valid;
  };
  // Hex takes 0x or an h suffix, binary a b suffix, and values wrap to 32 bits: 4294967295 and
  // 0xFFFFFFFF both give -1. '0x' alone gives 0 without error. Invalid forms still give a
  // TK_NUMBER and report 2205, and the text is the source as written.
  const Case cases[] = {
      {"0x10", 16, true},  {"10h", 16, true},         {"16", 16, true},
      {"1Bh", 27, true},   {"101b", 5, true},         {"0x", 0, true},
      {"1Fh", 31, true},   {"0x1F", 31, true},        {"255", 255, true},
      {"4294967295", -1, true}, {"0xFFFFFFFF", -1, true}, {"0b101", 0, false},
      {"12b", 0, false},   {"0FFb", 0, false},        {"1_000", 0, false},
      {"0x1Fh", 0, false}, {"12abc", 0, false},
  };
  for (const Case& tc : cases) {
    Harness h;
    auto toks = Lex(h, tc.src);
    EXPECT_EQ(toks[0].kind, TK_NUMBER) << tc.src;
    bool reported = h.out().find("2205") != std::string::npos;
    EXPECT_EQ(reported, !tc.valid) << tc.src;
    if (tc.valid) {
      EXPECT_EQ(toks[0].value, tc.value) << tc.src;
    }
    EXPECT_EQ(toks[0].text, tc.src);
  }
}

TEST(StrToInt, WidthLimitAndConsumedCount) {
  int used = 0;
  // The fourth argument caps how many characters are read, and used counts them, leading blanks
  // and sign included. '065x' with 3 reads '065' as 65. '  9' with 2 reaches only blanks, giving 0
  // with used 2.
  EXPECT_EQ(StrToInt(10, "065x", &used, 3), 65);
  EXPECT_EQ(used, 3);
  EXPECT_EQ(StrToInt(16, "41z", &used, 2), 0x41);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(StrToInt(10, "65", &used, 3), 65);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(StrToInt(10, "  -12", &used), -12);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(StrToInt(10, "  9", &used, 2), 0);
  EXPECT_EQ(used, 2);
}

TEST(Text, Comparisons) {
  // CompareNoCase takes its sign from the second minus the first, so a shorter first string
  // compares greater; CompareCounted uses the usual order. FindByte and FindText give 1-based
  // positions and 0 when not found. UpperCase leaves the byte \xe4 as it is.
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_GT(CompareNoCase("abc", "abd"), 0);  // second minus first
  EXPECT_LT(CompareNoCase("abd", "abc"), 0);
  EXPECT_GT(CompareNoCase("ab", "abc"), 0);
  EXPECT_LT(CompareCounted("ab", "abc"), 0);
  EXPECT_GT(CompareCounted("abd", "abc"), 0);
  EXPECT_EQ(CompareCountedNoCase("Count", "count"), 0);
  EXPECT_EQ(FindByte("hello", 'l'), 3);
  EXPECT_EQ(FindByte("hello", 'z'), 0);
  EXPECT_EQ(FindText("xxQuorxyy", "Quorx"), 3);
  EXPECT_EQ(FindText("xxQuor", "Quorx"), 0);
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(255, 16), "ff");
  EXPECT_EQ(UpperCase("a\xe4z"), "A\xe4Z");
}

}  // namespace
}  // namespace zk
