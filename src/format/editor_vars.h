// The editor's named settings and run-time values, as `config` sections,
// Query/Set/Toggle and cfgint/cfgstr name them, and which of those ways
// reach each one. The rows are format/editor_var_table.h, sorted by name
// without regard to case, like the built-in command table.
#pragma once

#include <cstdint>

namespace zk::format {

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

// A run-time value that Query and Set reach through commands, and that a
// configuration section sets in two slots (high word first).
constexpr const char* kStartupVideoMode = "StartupVideoMode";

// The settings-image slot of an integer variable, or -1.
int32_t SlotNumber(const EditorVariable& v);
// The index of a string setting, or -1.
int32_t StringIndex(const EditorVariable& v);

// Which ways of naming a setting reach it. The compiler's checks and the
// settings reference (docs/settings.md) both read these.
// Whether the value has a place in the settings image: a slot or a string.
bool HasStorage(const EditorVariable& v);
// Whether a `config` section may assign it (else error 319); one without
// storage is accepted and changes nothing.
bool ConfigAssigns(const EditorVariable& v);
bool QueryReaches(const EditorVariable& v);
// Set refused by the access bits, before its value is read.
bool SetRefusedByAccess(const EditorVariable& v);
bool SetReaches(const EditorVariable& v);
bool ToggleReaches(const EditorVariable& v);
// The built-in command that Query or Set compiles to, or -1 when they read
// or write the settings image.
int32_t QueryCommand(const EditorVariable& v);
int32_t SetCommand(const EditorVariable& v);

}  // namespace zk::format
