#include "format/editor_vars.h"

#include "base/codes.h"
#include "base/text.h"
#include "format/settings.h"

namespace zk::format {

namespace {

bool ByCommand(const EditorVariable& v) {
  return (v.access & (VA_SET_BY_CMD | VA_QUERY_BY_CMD)) != 0;
}

}  // namespace

int32_t SlotNumber(const EditorVariable& v) {
  // Reached through commands at run time, but kept in two slots (high word
  // first) for the configuration section.
  if (base::EqualsNoCase(v.name, kStartupVideoMode)) return FindIntSlot(kStartupVideoMode)->slot;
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
  return base::EqualsNoCase(v.name, kStartupVideoMode) ||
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

}  // namespace zk::format
