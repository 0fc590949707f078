#include "decls/config.h"

#include <cstdio>
#include <iterator>

#include "base/text.h"
#include "codegen/directives.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/scoped.h"
#include "codegen/settings_access.h"
#include "decls/data.h"
#include "decls/state.h"
#include "format/settings.h"
#include "frontend/constants.h"

namespace zk::decls {

using namespace format;
using namespace base;
using namespace frontend;
using frontend::ReportAtToken;

namespace {

// Settings that a configuration section treats in a way of their own.
constexpr const char* kMouseBlockType = "MouseBlockType";
constexpr const char* kKbdPath = "KbdPath";
constexpr const char* kDefaultExt = "DefaultExt";

// The constants MouseBlockType must be written with (without their
// underscores, as the lexer leaves them); the slot stores the position of
// the constant's value here.
const char* const kBlockTypeConstants[] = {"inclusive", "noninclusive", "line", "column"};

// The separator appended to a KbdPath that lacks one: the editor's own.
constexpr char kKbdPathSeparator = '\\';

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

void AssignStartupVideoMode(DeclState& c) {
  int32_t value = codegen::ParseConstant(c);
  int slot = FindIntSlot(kStartupVideoMode)->slot;
  c.settings.SetSlot(slot, static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16));
  c.settings.SetSlot(slot + 1, static_cast<uint16_t>(value & 0xFFFF));
}

void AssignNumber(DeclState& c, const EditorVariable& v) {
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

void AssignString(DeclState& c, const EditorVariable& v) {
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
void CompileSetting(DeclState& c) {
  const EditorVariable* v = codegen::LookupConfigVariable(c);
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

void CompileConfig(DeclState& c) {
  frontend::OpenBlock open(c, "config");
  if (!(c.internalMode && c.options.configAsMacro)) {
    if (c.code.length != 0) ReportAtToken(c, msg::kDeclarationsBeforeConfig);
    c.results.interfaceMode = true;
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
      case TK_CONSTANT: DeclareConstants(c, false); break;
      case TK_HASH: codegen::CompileDirective(c); break;
      case TK_EOF: ReportUnexpected(c); return;
      default: CompileSetting(c); break;
    }
  }
}

}  // namespace zk::decls
