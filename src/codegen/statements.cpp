#include "codegen/statements.h"

#include "codegen/emit.h"
#include "driver/context.h"

namespace zk::codegen {

using namespace frontend;

bool IsTerminator(Context& c) {
  int k = c.lex.token.kind;
  switch (k) {
    case TK_ELSE: case TK_ELSEIF: case TK_WHEN: case TK_OTHERWISE: case TK_UNTIL:
    case TK_ENDIF: case TK_ENDDO: case TK_ENDFOR: case TK_ENDCASE: case TK_ENDLOOP:
    case TK_ENDWHILE: case TK_DLL: case TK_BINARY: case TK_RPAREN: case TK_EOF:
      return true;
    default:
      break;
  }
  int ctx = c.unit.declContext;
  if (k == TK_END) return ctx == CTX_PROC || ctx == CTX_KEYS || ctx == CTX_CMDMAP;
  if (k == TK_LBRACKET) return ctx == CTX_CMDMAP;
  if (ctx == CTX_KEYS) {
    switch (k) {
      case TK_MENU: case TK_PROC: case TK_CONFIG: case TK_KEYDEF: case TK_PUBLIC:
      case TK_KW_STRING: case TK_DATADEF: case TK_FORWARD: case TK_HELPDEF: case TK_INTEGER:
      case TK_MENUBAR: case TK_CONSTANT: case TK_PROTECTED: case TK_KEY:
        return true;
      default:
        break;
    }
  }
  return false;
}

int CompileStatements(Context& c) {
  while (!IsTerminator(c)) {
    StatementStart(c);
    driver::ReportUnexpected(c);
  }
  return c.lex.token.kind;
}

void CompileLocalDeclarations(Context&) {}

}  // namespace zk::codegen
