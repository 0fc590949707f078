#include "frontend/directives.h"

#include "codegen/expr.h"
#include "codegen/statements.h"
#include "decls/unit.h"
#include "driver/context.h"
#include "frontend/lexer.h"
#include "frontend/symbols.h"
#include "frontend/text.h"
#include "platform/platform.h"

namespace zk::frontend {

using driver::ReportAt;
using driver::ReportAtToken;

namespace {

// The first description line is kept in a field of 256 bytes.
constexpr size_t kFirstDescriptionMax = 256;

enum Directive {
  D_INCLUDE,
  D_DEFINE,
  D_IFDEF,
  D_IFNDEF,
  D_IFEXIST,
  D_IFNEXIST,
  D_IF,
  D_ELSE,
  D_ENDIF,
  D_ERROR,
  D_WARNING,
  D_WARN,
  D_MESSAGE,
};

const char* const kDirectives[] = {"include", "define", "ifdef",   "ifndef", "ifexist",
                                   "ifnexist", "if",    "else",    "endif",  "error",
                                   "warning",  "warn",  "message", nullptr};

int FindDirective(const std::string& name) {
  for (int i = 0; kDirectives[i]; ++i)
    if (EqualsNoCase(name, kDirectives[i])) return i;
  return -1;
}

// Opens the section of a conditional directive whose condition is known.
void OpenSection(Context& c, bool condition, bool skipName, const Position& hash) {
  bool reporting = c.lex.lexReporting;
  c.lex.lexReporting = false;
  if (condition) {
    if (skipName) NextToken(c);
    ++c.lex.conditionalDepth;
  } else {
    SkipConditional(c, true, hash.column, hash.line);
  }
  c.lex.lexReporting = reporting;
}

void Include(Context& c) {
  NextToken(c);
  Position at{c.lex.token.file, c.lex.token.line, c.lex.token.column};
  std::string name;
  decls::ReadFileName(c, true, name);
  driver::OpenSource(c, true, at.file, at.line, at.column, name);
  NextToken(c);
}

void UserMessage(Context& c, const Msg& m) {
  NextToken(c);
  ReportAtToken(c, m, {c.lex.token.text});
  NextToken(c);
}

void WarningSwitch(Context& c) {
  NextToken(c);
  int index = FindWarningByName(c.lex.token.text);
  if (index == 0) {
    ReportAtToken(c, msg::kUnknownWarning, {c.lex.token.text});
    return;
  }
  NextToken(c);
  int32_t value = codegen::ParseConstant(c);
  c.diag.warningSwitch[index] = value == 0 ? 1 : 0;
}

}  // namespace

void HandleDirective(Context& c) {
  Position hash{c.lex.token.file, c.lex.token.line, c.lex.token.column};
  CollectWord(c, kIdentifierMax);
  int d = FindDirective(c.lex.token.text);
  switch (d) {
    case D_INCLUDE: Include(c); break;
    case D_DEFINE:
      NextToken(c);
      codegen::DeclareConstants(c, true);
      break;
    case D_IFDEF:
    case D_IFNDEF: {
      NextToken(c);
      bool found = FindTokenSymbol(c, true) != nullptr;
      OpenSection(c, d == D_IFDEF ? found : !found, true, hash);
      break;
    }
    case D_IFEXIST:
    case D_IFNEXIST: {
      NextToken(c);
      std::string name;
      decls::ReadFileName(c, true, name);
      bool exists = !platform::FindEntries(name).empty();
      OpenSection(c, d == D_IFEXIST ? exists : !exists, true, hash);
      break;
    }
    case D_IF: {
      bool reporting = c.lex.lexReporting;
      AddDefinedWord(c);
      NextToken(c);
      c.lex.lexReporting = false;
      int32_t value = codegen::ParseConstant(c);
      RemoveDefinedWord(c);
      OpenSection(c, value != 0, false, hash);
      c.lex.lexReporting = reporting;
      break;
    }
    case D_ELSE:
      SkipConditional(c, false, hash.column, hash.line);
      if (c.lex.conditionalDepth > 0)
        --c.lex.conditionalDepth;
      else
        ReportAt(c, msg::kNoIfDirective, hash);
      break;
    case D_ENDIF:
      if (c.lex.conditionalDepth > 0) {
        --c.lex.conditionalDepth;
        NextToken(c);
      } else {
        ReportAt(c, msg::kUnmatchedIf, hash);
      }
      break;
    case D_ERROR: UserMessage(c, msg::kErrorDirective); break;
    case D_WARN: UserMessage(c, msg::kWarnDirective); break;
    case D_MESSAGE: UserMessage(c, msg::kMessageDirective); break;
    case D_WARNING: WarningSwitch(c); break;
    default:
      ReportAt(c, msg::kUnknownDirectiveNote, hash, {c.lex.token.text});
      break;
  }
}

void SkipConditional(Context& c, bool stopAtElse, int column, int line) {
  bool skipping = c.lex.skipping;
  c.lex.skipping = true;
  ++c.lex.conditionalDepth;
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
            --c.lex.conditionalDepth;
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
          ReportAtToken(c, msg::kUnknownDirective, {c.lex.token.text});
          break;
      }
      continue;
    }
    if (kind == TK_EOF) {
      driver::ReportEofIn(c, "'#if'", line, column);
      c.lex.skipping = skipping;
      return;
    }
    NextToken(c);
  }
}

void HandleDollarLine(Context& c) {
  ReadRestOfLine(c);
  UnitState& u = c.unit;
  if (!u.descriptionTaken) {
    u.firstDescription = c.lex.token.text.substr(0, kFirstDescriptionMax);
    u.descriptionTaken = true;
  } else {
    u.descriptionLines.push_back(c.lex.token.text);
  }
  NextToken(c);
}

}  // namespace zk::frontend
