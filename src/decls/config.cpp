#include "decls/config.h"

#include <cstdio>
#include <iterator>

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/scoped.h"
#include "codegen/state.h"
#include "codegen/statements.h"
#include "decls/editor_vars.h"
#include "format/settings.h"
#include "frontend/constants.h"

namespace zk::decls {

using namespace format;
using namespace base;
using namespace frontend;
using frontend::ReportAtToken;

namespace {

// Settings that a configuration section treats in a way of their own.
constexpr const char* kStartupVideoMode = "StartupVideoMode";
constexpr const char* kMouseBlockType = "MouseBlockType";
constexpr const char* kKbdPath = "KbdPath";
constexpr const char* kDefaultExt = "DefaultExt";

// The constants MouseBlockType must be written with (without their
// underscores, as the lexer leaves them); the slot stores the position of
// the constant's value here.
const char* const kBlockTypeConstants[] = {"inclusive", "noninclusive", "line", "column"};

// The separator appended to a KbdPath that lacks one: the editor's own.
constexpr char kKbdPathSeparator = '\\';

bool ByCommand(const EditorVariable& v) {
  return (v.access & (VA_SET_BY_CMD | VA_QUERY_BY_CMD)) != 0;
}

// Reported at the name: the token has moved on to what follows it.
void Refuse(frontend::FrontState& c, const char* what, const EditorVariable& v, const Position& at) {
  ReportAt(c, msg::kCannotDo, at, {what, v.name});
}

// `MouseBlockType = ...` must name one of the block-type constants; returns
// the position of the constant in kBlockTypeConstants, or -1.
int BlockTypeConstant(const Token& t) {
  if (t.kind != TK_NUMBER) return -1;
  for (int i = 0; i < static_cast<int>(std::size(kBlockTypeConstants)); ++i)
    if (EqualsNoCase(t.text, kBlockTypeConstants[i])) return i;
  return -1;
}

// The slot value of a block type: the position of its constant's value.
int BlockTypeSlotValue(int32_t value) {
  for (int i = 0; i < static_cast<int>(std::size(kBlockTypeConstants)); ++i) {
    int32_t constant = 0;
    if (FindConstant(kBlockTypeConstants[i], constant) && constant == value) return i;
  }
  return -1;
}

void AssignStartupVideoMode(ParseState& c) {
  int32_t value = codegen::ParseConstant(c);
  int slot = FindIntSlot(kStartupVideoMode)->slot;
  c.settings.SetSlot(slot, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16));
  c.settings.SetSlot(slot + 1, static_cast<uint16_t>(value & 0xFFFF));
}

void AssignNumber(ParseState& c, const EditorVariable& v) {
  bool blockType = EqualsNoCase(v.name, kMouseBlockType);
  if (blockType && BlockTypeConstant(c.lex.token) < 0) ReportAtToken(c, msg::kBadMouseBlockType);
  Position at = TokenPosition(c);
  int32_t value = codegen::ParseConstant(c);
  if (blockType) {
    value = BlockTypeSlotValue(value);
    if (value < 0) ReportAt(c, msg::kBadMouseBlockType, at);
  }
  const IntSlot* slot = IntSlotAt(v.where);
  std::optional<SettingRange> range;
  if (v.type == TY_FLAG)
    range = kFlagRange;
  else if (slot)
    range = SlotRange(slot->slot);
  if (range && !InRange(*range, value)) {
    ReportAt(c, msg::kValueOutOfRange, at);
    // Plain numbers: the message formatter's %d holds 16 bits only.
    char line[80];
    std::snprintf(line, sizeof line, text::kRangeLine, static_cast<int>(range->min),
                  static_cast<int>(range->max), static_cast<int>(value));
    PutText(c, line);
  }
  // Stored even when out of range: the error keeps the image from being
  // written anyway.
  if (slot) c.settings.SetSlot(slot->slot, static_cast<uint16_t>(value));
}

void AssignString(ParseState& c, const EditorVariable& v) {
  Position at = TokenPosition(c);
  codegen::Operand op;
  codegen::ParseConstString(c, op);
  std::string text = op.text;
  codegen::ReleaseOperand(op);
  const StringSetting* s = StringSettingAt(v.where);
  if (!s) return;
  bool cut = false;
  if (text.size() > s->capacity) {
    text.resize(s->capacity);
    cut = true;
  }
  if (EqualsNoCase(v.name, kKbdPath) && !text.empty() &&
      text.back() != '\\' && text.back() != '/') {
    // The editor appends file names to this directory: it must end in a
    // separator, even at the cost of the value's last character.
    if (text.size() == s->capacity) {
      text.pop_back();
      cut = true;
    }
    text += kKbdPathSeparator;
  }
  if (EqualsNoCase(v.name, kDefaultExt)) text = LowerCase(text);
  if (cut) ReportAt(c, msg::kStringTruncated, at);
  c.settings.SetText(s->index, text);
}

// `name = value` inside the configuration section.
void CompileSetting(ParseState& c) {
  const EditorVariable* v = LookupConfigVariable(c);
  if (!v) return;
  bool videoMode = EqualsNoCase(v->name, kStartupVideoMode);
  if (!ConfigAssigns(*v)) ReportAtToken(c, msg::kNotInConfig);
  NextToken(c);
  ExpectToken(c, TK_EQUALS);
  int32_t mark = c.code.length;
  if (videoMode)
    AssignStartupVideoMode(c);
  else if (v->type == TY_FLAG || v->type == TY_INTEGER)
    AssignNumber(c, *v);
  else if (v->type == TY_STRING)
    AssignString(c, *v);
  else
    ReportAtToken(c, msg::kInvalidConfigType);
  codegen::SetCodeLength(c, mark);
}

}  // namespace

const EditorVariable* FindEditorVariable(const frontend::FrontState& c, std::string_view name) {
  return FindEditorVariable(c.internalMode, name);
}

int32_t SlotNumber(const EditorVariable& v) {
  // Reached through commands at run time, but kept in two slots (high word
  // first) for the configuration section.
  if (EqualsNoCase(v.name, kStartupVideoMode)) return FindIntSlot(kStartupVideoMode)->slot;
  if (ByCommand(v) || v.type == TY_STRING) return -1;
  const IntSlot* s = IntSlotAt(v.where);
  return s ? s->slot : -1;
}

int32_t StringIndex(const EditorVariable& v) {
  if (v.type != TY_STRING || ByCommand(v)) return -1;
  const StringSetting* s = StringSettingAt(v.where);
  return s ? s->index : -1;
}

bool HasStorage(const EditorVariable& v) {
  return v.type == TY_STRING ? StringIndex(v) >= 0 : SlotNumber(v) >= 0;
}

bool ConfigAssigns(const EditorVariable& v) {
  // StartupVideoMode is a run-time value that the section sets in two slots.
  return EqualsNoCase(v.name, kStartupVideoMode) ||
         !(v.access & (VA_NOT_CONFIG | VA_SET_BY_CMD | VA_QUERY_BY_CMD));
}

bool QueryReaches(const EditorVariable& v) {
  bool setByCmd = (v.access & VA_SET_BY_CMD) != 0;
  bool queryByCmd = (v.access & VA_QUERY_BY_CMD) != 0;
  if ((v.access & VA_NO_QUERY) || (setByCmd && !queryByCmd)) return false;
  return queryByCmd || HasStorage(v);
}

bool SetRefusedByAccess(const EditorVariable& v) {
  return (v.access & VA_NO_SET) ||
         ((v.access & VA_QUERY_BY_CMD) && !(v.access & VA_SET_BY_CMD));
}

bool SetReaches(const EditorVariable& v) {
  return !SetRefusedByAccess(v) && ((v.access & VA_SET_BY_CMD) || HasStorage(v));
}

bool ToggleReaches(const EditorVariable& v) {
  return v.type == TY_FLAG && HasStorage(v) && !ByCommand(v);
}

int32_t QueryCommand(const EditorVariable& v) {
  if (!(v.access & VA_QUERY_BY_CMD)) return -1;
  // A value that both reach through commands names the Set command; its
  // Query command is the next id.
  return v.where + ((v.access & VA_SET_BY_CMD) ? 1 : 0);
}

int32_t SetCommand(const EditorVariable& v) {
  return (v.access & VA_SET_BY_CMD) ? v.where : -1;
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
  Position at = TokenPosition(c);
  NextToken(c);
  switch (kind) {
    case BK_QUERY:
      if (!QueryReaches(*v)) {
        Refuse(c, "Query", *v, at);
      } else if (queryByCmd) {
        EmitExtOpcode(c, QueryCommand(*v));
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
      if (!ToggleReaches(*v)) {
        Refuse(c, "Toggle", *v, at);
      } else {
        EmitOpcode(c, OP_TOGGLEVAR);
        EmitByte(c, slot);
      }
      return v->type;
    default:
      // Refused by its access before the value is read; a setting with no
      // place to keep the value, after it.
      if (SetRefusedByAccess(*v)) {
        Refuse(c, "Set", *v, at);
        return v->type;
      }
      ExpectToken(c, TK_COMMA);
      if (!SetReaches(*v)) {
        Refuse(c, "Set", *v, at);
      } else if (setByCmd) {
        CompileNumeric(c);
        EmitOpcode(c, OP_PUSHLONG);
        EmitExtOpcode(c, SetCommand(*v));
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

void CompileConfig(ParseState& c) {
  frontend::OpenBlock open(c, "config");
  if (!(c.internalMode && c.options.configAsMacro)) {
    if (c.code.length != 0) ReportAtToken(c, msg::kDeclarationsBeforeConfig);
    c.unit.interfaceMode = true;
  }
  NextToken(c);
  c.unit.declContext = CTX_CONFIG;
  ProgressDot(c);
  // The section's values and constants are computed now; whatever code
  // their expressions leave is not part of the unit, nor a body of it.
  int32_t mark = c.code.length;
  codegen::ScopedValue bodies(c.code.bodyStarted);
  for (;;) {
    switch (c.lex.token.kind) {
      case TK_ENDCONFIG:
        NextToken(c);
        ReleaseScope(c, false);
        codegen::SetCodeLength(c, mark);
        return;
      case TK_CONSTANT: codegen::DeclareConstants(c, false); break;
      case TK_HASH: codegen::CompileDirective(c); break;
      case TK_EOF: ReportUnexpected(c); return;
      default: CompileSetting(c); break;
    }
  }
}

}  // namespace zk::decls
