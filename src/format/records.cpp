/*
 * Defines the words of an item's closing field, each paired with its closing flag value, and the
 * command-map option names in the record's order, ended by a null entry.
 */
#include "format/records.h"

namespace zk::format {

const CloseKeyword kCloseKeywords[] = {
    {"closebefore", MI_CLOSE_BEFORE},     {"closeallbefore", MI_CLOSE_ALL_BEFORE},
    {"closeafter", MI_CLOSE_AFTER},       {"closeallafter", MI_CLOSE_ALL_AFTER},
    {"dontclose", MI_DONT_CLOSE},         {"skip", MI_SKIP},
    {"divide", MI_DIVIDE},
};
const int kCloseKeywordCount = sizeof kCloseKeywords / sizeof kCloseKeywords[0];

const char* const kCmdMapOptionNames[kCmdMapOptionCount + 1] = {
    "default", "prologue", "epilogue", "startup", "cleanup", "flags", "keydef", nullptr};

}  // namespace zk::format
