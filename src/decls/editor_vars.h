// The editor's named settings and run-time values, as `config` sections,
// Query/Set/Toggle and cfgint/cfgstr name them. Sorted by name without regard
// to case, like the built-in command table.
#pragma once

#include <cstdint>
#include <string_view>

namespace zk::decls {

// Access bits.
constexpr uint16_t VA_NO_SET = 0x01;        // Set refused
constexpr uint16_t VA_NO_QUERY = 0x02;      // Query refused
constexpr uint16_t VA_NOT_CONFIG = 0x04;    // may not be assigned in config
constexpr uint16_t VA_SET_BY_CMD = 0x08;    // Set calls a built-in command
constexpr uint16_t VA_QUERY_BY_CMD = 0x10;  // Query calls a built-in command

constexpr int32_t kNoStorage = -1;

struct EditorVariable {
  uint8_t internalOnly;  // 1: only known in internal mode
  const char* name;
  uint16_t access;
  int32_t type;          // TY_FLAG, TY_INTEGER or TY_STRING
  // Offset of the setting in the settings image, or the built-in command id
  // for the *_BY_CMD values, or kNoStorage.
  int32_t where;
  const char* note;      // warning 108's text for names unused here, else nullptr
};

constexpr int kEditorVariableCount = 278;
extern const EditorVariable kEditorVariables[kEditorVariableCount];
// The variable named `name` without regard to case, or nullptr (also for
// internal-only names outside internal mode).
const EditorVariable* FindEditorVariable(bool internalMode, std::string_view name);

}  // namespace zk::decls
