// Predefined names: the numeric constants written between underscores, the
// reserved words, and the colour attributes of `color(...)`.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/token.h"

namespace zk::frontend {

struct FrontState;

// What a predefined constant is for, as its reference groups them; in the
// order the reference shows the groups.
enum ConstantGroup : uint8_t {
  CG_SWITCH,
  CG_COLOR,
  CG_BLOCK,
  CG_HISTORY,
  CG_MENU,
  CG_HOOK,
  CG_STATE,
  CG_KEY,
  CG_KEYBOARD,
  CG_MOUSE,
  CG_DIRECTION,
  CG_FILE,
  CG_FILE_NAME,
  CG_ATTRIBUTE,
  CG_OPEN,
  CG_LOCK,
  CG_DIRECTORY,
  CG_DRIVE,
  CG_BUFFER,
  CG_SORT_SEARCH,
  CG_LIST,
  CG_DISPLAY,
  CG_VIDEO,
  CG_WINDOW,
  CG_CONSOLE,
  CG_STARTUP,
  CG_TAB_TYPE,
  CG_MESSAGE_LEVEL,
  CG_PRIORITY,
  CG_PROGRAM,
  CG_BREAK,
  CG_HELP,
  CG_SYSTEM,
  CG_OUTPUT_DRIVER,
  CG_PROCESSOR,
  CG_OTHER,
  kConstantGroupCount
};

struct ConstantEntry {
  const char* name;  // lower case, letters and digits only
  int32_t value;
  ConstantGroup group;
};

constexpr int kConstantCount = 411;
extern const ConstantEntry kConstants[kConstantCount];
// The heading of each group, by ConstantGroup.
extern const char* const kConstantGroupTitles[kConstantGroupCount];

// Looks a constant up by its name; every underscore of the name is ignored.
bool FindConstant(const std::string& name, int32_t& value);

struct ReservedWord {
  const char* word;
  int kind;
};
constexpr int kReservedWordCount = 66;
// The words with their token kinds, shortest first.
inline constexpr ReservedWord kReservedWords[kReservedWordCount] = {
    {"by", TK_BY},           {"do", TK_DO},             {"if", TK_IF},
    {"in", TK_IN},           {"or", TK_OR},             {"abs", TK_ABS},
    {"and", TK_AND},         {"asc", TK_ASC},           {"chr", TK_CHR},
    {"dll", TK_DLL},         {"end", TK_END},           {"for", TK_FOR},
    {"iif", TK_IIF},         {"max", TK_MAX},           {"min", TK_MIN},
    {"mod", TK_MOD},         {"not", TK_NOT},           {"shl", TK_SHL},
    {"shr", TK_SHR},         {"str", TK_STR},           {"var", TK_VAR},
    {"case", TK_CASE},       {"else", TK_ELSE},         {"goto", TK_GOTO},
    {"halt", TK_HALT},       {"loop", TK_LOOP},         {"menu", TK_MENU},
    {"proc", TK_PROC},       {"when", TK_WHEN},         {"break", TK_BREAK},
    {"color", TK_COLOR},     {"enddo", TK_ENDDO},       {"endif", TK_ENDIF},
    {"until", TK_UNTIL},     {"while", TK_WHILE},       {"binary", TK_BINARY},
    {"cfgint", TK_CFGINT},   {"cfgstr", TK_CFGSTR},     {"chrset", TK_CHRSET},
    {"cmdmap", TK_CMDMAP},   {"config", TK_CONFIG},     {"elseif", TK_ELSEIF},
    {"endfor", TK_ENDFOR},   {"keydef", TK_KEYDEF},     {"length", TK_LENGTH},
    {"public", TK_PUBLIC},   {"repeat", TK_REPEAT},     {"return", TK_RETURN},
    {"sizeof", TK_SIZEOF},   {"string", TK_KW_STRING},  {"tabset", TK_TABSET},
    {"datadef", TK_DATADEF}, {"endcase", TK_ENDCASE},   {"endloop", TK_ENDLOOP},
    {"forward", TK_FORWARD}, {"helpdef", TK_HELPDEF},   {"integer", TK_INTEGER},
    {"keyname", TK_KEYNAME}, {"menubar", TK_MENUBAR},   {"constant", TK_CONSTANT},
    {"continue", TK_CONTINUE}, {"endwhile", TK_ENDWHILE}, {"register", TK_REGISTER},
    {"endconfig", TK_ENDCONFIG}, {"otherwise", TK_OTHERWISE}, {"protected", TK_PROTECTED},
};

// Reads `color ( [blink] [intense] [bright] colour [on colour] )` with the
// current token at `color`; returns the attribute value.
int32_t ReadColorAttribute(FrontState& c);

}  // namespace zk::frontend
