#include "frontend/constants.h"

#include "base/text.h"
#include "frontend/lexer.h"
#include "frontend/state.h"

namespace zk::frontend {

const ReservedWord kReservedWords[kReservedWordCount] = {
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

bool FindConstant(const std::string& name, int32_t& value) {
  std::string bare;
  for (char ch : name)
    if (ch != '_') bare += ch;
  for (const ConstantEntry& e : kConstants) {
    if (std::char_traits<char>::length(e.name) == bare.size() && base::EqualsNoCase(e.name, bare)) {
      value = e.value;
      return true;
    }
  }
  return false;
}

namespace {

const char* const kColourNames[] = {"black", "blue",   "green", "cyan",  "red",
                                    "magenta", "yellow", "white", nullptr};

}  // namespace

int32_t ReadColorAttribute(FrontState& c) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  int32_t value = 0;
  if (MatchWord(c, "blink")) value |= 0x80;
  if (MatchWord(c, "intense")) value |= 0x80;
  if (MatchWord(c, "bright")) value += 8;
  value += ExpectWord(c, kColourNames);
  if (MatchWord(c, "on")) value += ExpectWord(c, kColourNames) * 16;
  ExpectToken(c, TK_RPAREN);
  return value;
}

}  // namespace zk::frontend
