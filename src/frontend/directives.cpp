#include "frontend/directives.h"

#include "base/text.h"
#include "frontend/lexer.h"
#include "frontend/state.h"
#include "frontend/symbols.h"

namespace zk::frontend {

using base::ReportAt;

namespace {

int FindDirective(std::string_view name) {
  for (int i = 0; i < kDirectiveCount; ++i)
    if (base::EqualsNoCase(name, kDirectiveNames[i])) return i;
  return -1;
}

void Include(FrontState& c) {
  NextToken(c);
  Position at = TokenPosition(c);
  std::string name;
  ReadFileName(c, true, name);
  OpenSource(c, &at, name);
  NextToken(c);
}

// A conditional section being compiled, and where it began.
void BeginSection(FrontState& c, const Position& hash) {
  ++c.lex.conditionalDepth;
  c.lex.sections.push_back(hash);
}

void CloseSection(FrontState& c) {
  --c.lex.conditionalDepth;
  if (!c.lex.sections.empty()) c.lex.sections.pop_back();
}

void UserMessage(FrontState& c, const Msg& m) {
  NextToken(c);
  ReportAtToken(c, m, {std::string(c.lex.token.text)});
  NextToken(c);
}

}  // namespace

int ReadDirectiveWord(FrontState& c) {
  CollectWord(c, kIdentifierMax);
  return FindDirective(c.lex.token.text);
}

void HandleDirective(FrontState& c, int directive, const Position& hash) {
  switch (directive) {
    case D_INCLUDE: Include(c); break;
    case D_IFDEF:
    case D_IFNDEF: {
      NextToken(c);
      bool found = FindTokenSymbol(c, true) != nullptr;
      OpenSection(c, directive == D_IFDEF ? found : !found, true, hash);
      break;
    }
    case D_IFEXIST:
    case D_IFNEXIST: {
      NextToken(c);
      std::string name;
      ReadFileName(c, true, name);
      bool exists = !c.sources->FindEntries(name, &c.files.searches).empty();
      OpenSection(c, directive == D_IFEXIST ? exists : !exists, true, hash);
      break;
    }
    case D_ELSE: {
      // The branch after #else is a false branch like any other: an
      // unknown name between underscores there is never compiled, so it
      // must not stop the compile.
      bool reporting = c.lex.lexReporting;
      c.lex.lexReporting = false;
      SkipConditional(c, false, hash);
      c.lex.lexReporting = reporting;
      if (c.lex.conditionalDepth > 0)
        CloseSection(c);
      else
        ReportAt(c, msg::kNoIfDirective, hash);
      break;
    }
    case D_ENDIF:
      if (c.lex.conditionalDepth > 0) {
        CloseSection(c);
        NextToken(c);
      } else {
        ReportAt(c, msg::kUnmatchedIf, hash);
      }
      break;
    case D_ERROR: UserMessage(c, msg::kErrorDirective); break;
    case D_WARN: UserMessage(c, msg::kWarnDirective); break;
    case D_MESSAGE: UserMessage(c, msg::kMessageDirective); break;
    default:
      ReportAt(c, msg::kUnknownDirectiveNote, hash, {std::string(c.lex.token.text)});
      break;
  }
}

// Opens the section of a conditional directive whose condition is known.
void OpenSection(FrontState& c, bool condition, bool skipName, const Position& hash) {
  bool reporting = c.lex.lexReporting;
  c.lex.lexReporting = false;
  if (condition) {
    if (skipName) NextToken(c);
    BeginSection(c, hash);
  } else {
    SkipConditional(c, true, hash);
  }
  c.lex.lexReporting = reporting;
}

void SkipConditional(FrontState& c, bool stopAtElse, const Position& hash) {
  bool skipping = c.lex.skipping;
  c.lex.skipping = true;
  // The section is recorded in the file of the token the skipping starts
  // from, at the directive's line and column.
  BeginSection(c, {c.lex.token.file, hash.line, hash.column});
  int nesting = 1;
  for (;;) {
    int kind = c.lex.token.kind;
    if (kind == TK_HASH) {
      NextToken(c);
      switch (FindDirective(c.lex.token.text)) {
        case D_IFDEF:
        case D_IFNDEF:
        case D_IFEXIST:
        case D_IFNEXIST:
        case D_IF:
          ++nesting;
          break;
        case D_ELSE:
          if (stopAtElse && nesting == 1) {
            NextToken(c);
            c.lex.skipping = skipping;
            return;
          }
          break;
        case D_ENDIF:
          if (nesting-- == 1) {
            CloseSection(c);
            NextToken(c);
            c.lex.skipping = skipping;
            return;
          }
          break;
        case D_INCLUDE:
        case D_DEFINE:
        case D_ERROR:
        case D_WARNING:
        case D_WARN:
        case D_MESSAGE:
          break;
        default:
          ReportAtToken(c, msg::kUnknownDirective, {std::string(c.lex.token.text)});
          break;
      }
      continue;
    }
    if (kind == TK_EOF) {
      ReportEofIn(c, "'#if'", hash);
      c.lex.skipping = skipping;
      return;
    }
    NextToken(c);
  }
}

bool ReadFileName(FrontState& c, bool required, std::string& name) {
  bool bracket = false;
  if (c.lex.token.kind == TK_LBRACKET) {
    bracket = true;
    NextToken(c);
  }
  if (c.lex.token.kind != TK_STRING) {
    if (required) ReportAtToken(c, msg::kFilenameExpected);
    return false;
  }
  name = c.lex.token.text;
  if (bracket) {
    name = base::DirectoryOf(c.names.sourceName) + name;
    // The `]` is checked but stays the current token, like the string in
    // the plain form: an #include must not read beyond its operand before
    // the included file is opened.
    NextToken(c);
    if (c.lex.token.kind != TK_RBRACKET) ExpectToken(c, TK_RBRACKET);
  }
  return true;
}

}  // namespace zk::frontend
