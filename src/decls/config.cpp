#include "decls/config.h"

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/state.h"
#include "decls/editor_vars.h"

namespace zk::decls {

using namespace base;
using namespace frontend;
using frontend::ReportAtToken;

namespace {

// Offsets of the 25 string settings, in the order of their indexes.
const int32_t kStringOffsets[kStringSettingCount] = {
    0x002, 0x048, 0x14C, 0x250, 0x354, 0x458, 0x55C, 0x660, 0x764, 0x868, 0x8BD, 0x912, 0x91D,
    0x928, 0xA2C, 0xA72, 0xAF7, 0xB1C, 0xB41, 0xB4A, 0xB53, 0xB78, 0xC7C, 0xC88, 0xCAD};

constexpr int32_t kStartupVideoModeSlot = 73;

bool ByCommand(const EditorVariable& v) {
  return (v.access & (VA_SET_BY_CMD | VA_QUERY_BY_CMD)) != 0;
}

void Refuse(frontend::FrontState& c, const char* what, const EditorVariable& v) {
  ReportAtToken(c, msg::kCannotDo, {what, v.name});
}

}  // namespace

const EditorVariable* FindEditorVariable(const frontend::FrontState& c, std::string_view name) {
  return FindEditorVariable(c.internalMode, name);
}

int32_t SlotNumber(const EditorVariable& v) {
  if (EqualsNoCase(v.name, "StartupVideoMode")) return kStartupVideoModeSlot;
  if (ByCommand(v) || v.where < kIntSlotBase || v.type == TY_STRING) return -1;
  return (v.where - kIntSlotBase) / 2;
}

int32_t StringIndex(const EditorVariable& v) {
  if (v.type != TY_STRING || ByCommand(v)) return -1;
  for (int i = 0; i < kStringSettingCount; ++i)
    if (kStringOffsets[i] == v.where) return i;
  return -1;
}

const EditorVariable* LookupConfigVariable(frontend::FrontState& c) {
  const EditorVariable* v = FindEditorVariable(c, c.lex.token.text);
  if (!v) {
    ReportAtToken(c, msg::kConfigVariableExpected);
    return nullptr;
  }
  if (v->note) ReportAtToken(c, msg::kNotUsedWin32, {v->name, v->note});
  return v;
}

int32_t CompileSettingAccess(ParseState& c, int kind) {
  using namespace codegen;
  const EditorVariable* v = LookupConfigVariable(c);
  if (!v) return TY_INTEGER;
  bool setByCmd = (v->access & VA_SET_BY_CMD) != 0;
  bool queryByCmd = (v->access & VA_QUERY_BY_CMD) != 0;
  int32_t slot = SlotNumber(*v);
  int32_t index = StringIndex(*v);
  bool stored = v->type == TY_STRING ? index >= 0 : slot >= 0;
  NextToken(c);
  switch (kind) {
    case BK_QUERY:
      if ((v->access & VA_NO_QUERY) || (setByCmd && !queryByCmd)) {
        Refuse(c, "Query", *v);
      } else if (queryByCmd) {
        EmitExtOpcode(c, v->where + (setByCmd ? 1 : 0));
      } else if (!stored) {
        Refuse(c, "Query", *v);
      } else if (v->type == TY_STRING) {
        EmitOpcode(c, OP_GETVARSTR);
        EmitByte(c, index);
        if (c.inArgumentList) {
          PushAccumulator(c);
          LoadTempAddress(c, kStringMax);
          EmitOpcode(c, OP_SWAP);
          StoreString(c, kStringMax, TY_STRING);
        }
      } else {
        EmitOpcode(c, OP_GETVARINT);
        EmitByte(c, slot);
      }
      return v->type;
    case BK_TOGGLE:
      if (v->type != TY_FLAG || !stored || ByCommand(*v)) {
        Refuse(c, "Toggle", *v);
      } else {
        EmitOpcode(c, OP_TOGGLEVAR);
        EmitByte(c, slot);
      }
      return v->type;
    default:
      if ((v->access & VA_NO_SET) || (queryByCmd && !setByCmd)) {
        Refuse(c, "Set", *v);
        return v->type;
      }
      ExpectToken(c, TK_COMMA);
      if (setByCmd) {
        CompileNumeric(c);
        EmitOpcode(c, OP_PUSHLONG);
        EmitExtOpcode(c, v->where);
      } else if (!stored) {
        Refuse(c, "Set", *v);
      } else if (v->type == TY_STRING) {
        CompileString(c);
        EmitOpcode(c, OP_SETVARSTR);
        EmitByte(c, index);
      } else {
        CompileNumeric(c);
        EmitOpcode(c, OP_SETVARINT);
        EmitByte(c, slot);
      }
      return v->type;
  }
}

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
  NextToken(c);
  ExpectToken(c, TK_RPAREN);
  return value;
}

}  // namespace zk::decls
