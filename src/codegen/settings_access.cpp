/*
 * Compiles Query, Toggle and Set of an editor setting, and cfgint/cfgstr, by finding the named
 * variable in kEditorVariables through a hash index built at compile time. LookupConfigVariable
 * reads the current token. CompileSettingAccess then steps past it and picks the code from the
 * variable's access bits and type: an extended command, the string opcodes with a string index, or
 * the integer opcodes with a slot number. A refusal is reported at the name's position, saved
 * before the token moved on.
 */
#include "codegen/settings_access.h"

#include "base/codes.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/state.h"
#include "format/builtins.h"
#include "format/editor_var_table.h"
#include "frontend/symbols.h"

namespace zk::codegen {

using namespace format;
using namespace frontend;
using base::ReportAt;
using frontend::ReportAtToken;

namespace {

// A table that breaks the ordering the lookup relies on fails the build instead of a lookup.
static_assert(frontend::SortedNameTable(kEditorVariables),
              "names sorted without regard to case, each once, at most 31 letters");
constexpr auto kEditorVariableIndex = frontend::MakeNameHashIndex<1024>(kEditorVariables);

// Reported at the name: the token has moved on to what follows it.
void Refuse(frontend::FrontState& c, const char* what, const EditorVariable& v, const Position& at) {
  ReportAt(c, msg::kCannotDo, at, {what, v.name});
}

}  // namespace

const EditorVariable* FindEditorVariable(bool internalMode, std::string_view name) {
  int row = frontend::FindTableName(kEditorVariables, kEditorVariableIndex, name, internalMode);
  return row < 0 ? nullptr : &kEditorVariables[row];
}

const EditorVariable* FindEditorVariable(const frontend::FrontState& c, std::string_view name) {
  return FindEditorVariable(c.internalMode, name);
}

const EditorVariable* LookupConfigVariable(frontend::FrontState& c) {
  const EditorVariable* v = FindEditorVariable(c, c.lex.token.text);
  if (!v) {
    ReportAtToken(c, msg::kConfigVariableExpected);
    return nullptr;
  }
  // A variable with a note is still returned after the warning, so code is still compiled for it.
  if (v->note) ReportAtToken(c, msg::kNotUsedWin32, {v->name, v->note});
  return v;
}

namespace {

void QueryCode(ParseState& c, const EditorVariable& v, const Position& at) {
  if (!QueryReaches(v)) {
    Refuse(c, "Query", v, at);
  } else if (v.access & VA_QUERY_BY_CMD) {
    EmitExtOpcode(c, QueryCommand(v));
  } else if (v.type == TY_STRING) {
    EmitOpcode(c, OP_GETVARSTR);
    EmitByte(c, StringIndex(v));
    // Inside an argument list, the string read by GETVARSTR is stored into a temporary of
    // kStringMax bytes.
    if (c.inArgumentList) {
      PushAccumulator(c);
      LoadTempAddress(c, kStringMax);
      EmitOpcode(c, OP_SWAP);
      StoreString(c, kStringMax, TY_STRING);
    }
  } else {
    EmitOpcode(c, OP_GETVARINT);
    EmitByte(c, SlotNumber(v));
  }
}

void ToggleCode(ParseState& c, const EditorVariable& v, const Position& at) {
  if (!ToggleReaches(v)) {
    Refuse(c, "Toggle", v, at);
    return;
  }
  EmitOpcode(c, OP_TOGGLEVAR);
  EmitByte(c, SlotNumber(v));
}

// Refused by its access before the value is read; a setting with no place
// to keep the value, after it.
void SetCode(ParseState& c, const EditorVariable& v, const Position& at) {
  if (SetRefusedByAccess(v)) {
    Refuse(c, "Set", v, at);
    return;
  }
  ExpectToken(c, TK_COMMA);
  if (!SetReaches(v)) {
    Refuse(c, "Set", v, at);
  } else if (v.access & VA_SET_BY_CMD) {
    // A setting set by command takes its value as a number, pushed as a long before the extended
    // command.
    CompileNumeric(c);
    EmitOpcode(c, OP_PUSHLONG);
    EmitExtOpcode(c, SetCommand(v));
  } else if (v.type == TY_STRING) {
    CompileString(c);
    EmitOpcode(c, OP_SETVARSTR);
    EmitByte(c, StringIndex(v));
  } else {
    CompileNumeric(c);
    EmitOpcode(c, OP_SETVARINT);
    EmitByte(c, SlotNumber(v));
  }
}

}  // namespace

int32_t CompileSettingAccess(ParseState& c, int kind) {
  const EditorVariable* v = LookupConfigVariable(c);
  // With no variable found, the name is not skipped and the result counts as an integer.
  if (!v) return TY_INTEGER;
  Position at = TokenPosition(c);
  NextToken(c);
  // Any kind other than BK_QUERY and BK_TOGGLE compiles as Set.
  switch (kind) {
    case BK_QUERY: QueryCode(c, *v, at); break;
    case BK_TOGGLE: ToggleCode(c, *v, at); break;
    default: SetCode(c, *v, at); break;
  }
  // The variable's type is returned even when the access was refused.
  return v->type;
}

// The result is the string index for TK_CFGSTR and the slot number for any other token kind, or 0
// when no variable is found. A negative index or slot is reported but still returned.
int32_t CompileCfgIndex(frontend::FrontState& c, int tokenKind) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  const EditorVariable* v = LookupConfigVariable(c);
  int32_t value = 0;
  if (v) {
    if (tokenKind == TK_CFGSTR) {
      value = StringIndex(*v);
      if (value < 0) ReportAtToken(c, msg::kInvalidConfigString);
    } else {
      value = SlotNumber(*v);
      if (value < 0) ReportAtToken(c, msg::kInvalidConfigType);
    }
  }
  // This runs even when the lookup failed, stepping over the name before the ')' is expected.
  NextToken(c);
  ExpectToken(c, TK_RPAREN);
  return value;
}

}  // namespace zk::codegen
