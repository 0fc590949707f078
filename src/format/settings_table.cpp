// The settings image as data: every string setting and every 16-bit slot with
// its name, place, factory default and checked range. The compile-time checks
// at the end keep the layout contiguous and every default inside its field.
#include "format/settings.h"

namespace zk::format {

namespace {

// Wraps a bound pair as the optional that an IntSlot row takes as its fifth member, so ranged rows
// can write Range(0, 3) inline while the other rows leave it empty. The minimum is a signed and
// the maximum an unsigned 16-bit number, which lets rows such as MaxHistorySize and PrintCopies
// reach 65535.
constexpr std::optional<SettingRange> Range(int16_t min, uint16_t max) {
  // The SettingRange converts implicitly into an engaged optional.
  return SettingRange{min, max};
}

}  // namespace

// The editor may hold any bytes after a string's NUL; the defaults have zeros.
constexpr StringSetting kStringSettings[kStringSettingCount] = {
    // index offset capacity name           kind              default
    {0,  0x002, 65,  "HelpFile",          SETTING_STRING,   "korhelp"},
    {1,  0x048, 255, "DosCmdLine",        SETTING_STRING,   ""},
    {2,  0x14C, 255, "MacroCmdLine",      SETTING_STRING,   ""},
    {3,  0x250, 255, "PickFilePath",      SETTING_STRING,   ""},
    {4,  0x354, 255, "StartupPath",       SETTING_STRING,   ""},
    {5,  0x458, 255, "LoadDir",           SETTING_STRING,   ""},
    {6,  0x55C, 255, "PathToExe",         SETTING_STRING,   ""},
    {7,  0x660, 255, "ListHeader",        SETTING_STRING,   ""},
    {8,  0x764, 255, "ListFooter",        SETTING_STRING,   ""},
    {9,  0x868, 80,  "PromptString",      SETTING_STRING,   ""},
    {10, 0x8BD, 80,  "ListTitle",         SETTING_STRING,   ""},
    {11, 0x912, 6,   "FindOptions",       SETTING_STRING,   "I"},
    {12, 0x91D, 6,   "ReplaceOptions",    SETTING_STRING,   ""},
    {13, 0x928, 255, "KORPath",           SETTING_STRING,   ""},
    {14, 0xA2C, 65,  "KbdPath",           SETTING_STRING,   ""},
    {15, 0xA72, 128, "DefaultExt",        SETTING_STRING,
     "ui s si c cpp h java pas inc bat prg txt doc html asm"},
    {16, 0xAF7, 32,  "VarTabs",           SETTING_TAB_SET,  "4 8 16 24 40"},
    {17, 0xB1C, 32,  "WordSet",           SETTING_CHAR_SET, "0-9A-Z_a-z"},
    {18, 0xB41, 4,   "PrintHeader",       SETTING_STRING,   ""},
    {19, 0xB4A, 4,   "PrintFooter",       SETTING_STRING,   ""},
    {20, 0xB53, 32,  "BackupExt",         SETTING_STRING,   ".bak"},
    {21, 0xB78, 255, "BackupPath",        SETTING_STRING,   ""},
    {22, 0xC7C, 7,   "PickFileSortOrder", SETTING_STRING,   "f"},
    {23, 0xC88, 32,  "FontName",          SETTING_STRING,   "Courier New"},
    {24, 0xCAD, 32,  "PrinterFontName",   SETTING_STRING,   "Courier New"},
};

// Flags anywhere are checked against 0..1 and carry no range of their own here.
constexpr IntSlot kIntSlots[kIntSlotCount] = {
    // slot names                    kind               default range
    {0,   "WinClipFormat",          SETTING_INTEGER,   7},
    {1,   "TextAttr",               SETTING_INTEGER,   240},
    {2,   "BlockAttr",              SETTING_INTEGER,   15},
    {3,   "CursorInBlockAttr",      SETTING_INTEGER,   112},
    {4,   "CursorAttr",             SETTING_INTEGER,   176},
    {5,   "HiLiteAttr",             SETTING_INTEGER,   116},
    {6,   "MenuTextAttr",           SETTING_INTEGER,   112},
    {7,   "MenuTextLtrAttr",        SETTING_INTEGER,   116},
    {8,   "MenuBorderAttr",         SETTING_INTEGER,   112},
    {9,   "MenuSelectAttr",         SETTING_INTEGER,   31},
    {10,  "MenuSelectLtrAttr",      SETTING_INTEGER,   28},
    {11,  "MenuGrayAttr",           SETTING_INTEGER,   120},
    {12,  "MenuSelectGrayAttr",     SETTING_INTEGER,   23},
    {13,  "CurrWinBorderAttr",      SETTING_INTEGER,   240},
    {14,  "OtherWinBorderAttr",     SETTING_INTEGER,   241},
    {15,  "EOFMarkerAttr",          SETTING_INTEGER,   112},
    {16,  "MsgAttr",                SETTING_INTEGER,   112},
    {17,  "StatusLineAttr",         SETTING_INTEGER,   31},
    {18,  "LineNumbersAttr",        SETTING_INTEGER,   112},
    {19,  "HelpReplaceAttr HelpSubTopicAttr HelpTextAttr HelpTopicAttr",
                                    SETTING_INTEGER,   23},
    {20,  "HelpBoldAttr",           SETTING_INTEGER,   31},
    {21,  "HelpItalicsAttr",        SETTING_INTEGER,   29},
    {22,  "HelpInfoAttr",           SETTING_INTEGER,   26},
    {23,  "HelpLinkAttr",           SETTING_INTEGER,   30},
    {24,  nullptr,                  SETTING_UNUSED,    0},
    {25,  nullptr,                  SETTING_UNUSED,    0},
    {26,  nullptr,                  SETTING_UNUSED,    0},
    {27,  "HelpSelectAttr",         SETTING_INTEGER,   113},
    {28,  "Directive1Attr",         SETTING_INTEGER,   244},
    {29,  "Directive2Attr",         SETTING_INTEGER,   244},
    {30,  "Directive3Attr",         SETTING_INTEGER,   244},
    {31,  "MultiLnDlmt1Attr",       SETTING_INTEGER,   242},
    {32,  "MultiLnDlmt2Attr",       SETTING_INTEGER,   242},
    {33,  "MultiLnDlmt3Attr",       SETTING_INTEGER,   242},
    {34,  "SingleLnDlmt1Attr",      SETTING_INTEGER,   242},
    {35,  "SingleLnDlmt2Attr",      SETTING_INTEGER,   242},
    {36,  "SingleLnDlmt3Attr",      SETTING_INTEGER,   242},
    {37,  "Quote1Attr",             SETTING_INTEGER,   245},
    {38,  "Quote2Attr",             SETTING_INTEGER,   245},
    {39,  "Quote3Attr",             SETTING_INTEGER,   245},
    {40,  "ToEOL1Attr",             SETTING_INTEGER,   242},
    {41,  "ToEOL2Attr",             SETTING_INTEGER,   242},
    {42,  "ToEOL3Attr",             SETTING_INTEGER,   242},
    {43,  "KeyWords1Attr",          SETTING_INTEGER,   249},
    {44,  "KeyWords2Attr",          SETTING_INTEGER,   246},
    {45,  "KeyWords3Attr",          SETTING_INTEGER,   253},
    {46,  "KeyWords4Attr",          SETTING_INTEGER,   252},
    {47,  "KeyWords5Attr",          SETTING_INTEGER,   243},
    {48,  "KeyWords6Attr",          SETTING_INTEGER,   243},
    {49,  "KeyWords7Attr",          SETTING_INTEGER,   249},
    {50,  "KeyWords8Attr",          SETTING_INTEGER,   249},
    {51,  "KeyWords9Attr",          SETTING_INTEGER,   249},
    {52,  "IncompleteQuoteAttr",    SETTING_INTEGER,   192},
    {53,  "NumberAttr",             SETTING_INTEGER,   245},
    {54,  "DateSeparator",          SETTING_INTEGER,   47},
    {55,  "TimeSeparator",          SETTING_INTEGER,   58},
    {56,  "MouseRepeatDelay",       SETTING_INTEGER,   0},
    {57,  "LineDrawChar",           SETTING_INTEGER,   254},
    {58,  "PickFileFlags",          SETTING_INTEGER,   7},
    {59,  "StartupFlags",           SETTING_INTEGER,   0},
    {60,  "GuiStartupFlags",        SETTING_INTEGER,   73},
    {61,  "KbdFlags",               SETTING_INTEGER,   0},
    {62,  "ConFlags",               SETTING_INTEGER,   18},
    {63,  "PriorityFlags",          SETTING_INTEGER,   1},
    {64,  "FontSize",               SETTING_INTEGER,   10},
    {65,  "FontFlags",              SETTING_INTEGER,   0},
    {66,  nullptr,                  SETTING_UNUSED,    1},
    {67,  "WinPosLeft",             SETTING_INTEGER,   0},
    {68,  "WinPosTop",              SETTING_INTEGER,   0},
    {69,  "PrinterFontSize",        SETTING_INTEGER,   10},
    {70,  "PrinterFontFlags",       SETTING_INTEGER,   0},
    {71,  "CursorTabWidth",         SETTING_INTEGER,   0},
    {72,  "StartupAnsiColor",       SETTING_INTEGER,   0},
    {73,  "StartupVideoMode",       SETTING_LONG_HIGH, 0},
    {74,  "StartupVideoMode",       SETTING_LONG_LOW,  0},
    {75,  nullptr,                  SETTING_UNUSED,    0},
    {76,  "CenterFinds",            SETTING_FLAG,      0},
    {77,  "ChangeShellPrompt",      SETTING_FLAG,      1},
    {78,  "EquateEnhancedKbd",      SETTING_FLAG,      1},
    {79,  "InsertLineBlocksAbove",  SETTING_FLAG,      0},
    {80,  "LoadWildFromDOS",        SETTING_FLAG,      1},
    {81,  "LoadWildFromInside",     SETTING_FLAG,      0},
    {82,  "MakeBackups",            SETTING_FLAG,      1},
    {83,  "PrintLineNumbers",       SETTING_FLAG,      0},
    {84,  "PrintPause",             SETTING_FLAG,      0},
    {85,  "PrintUseScreenFont",     SETTING_FLAG,      1},
    {86,  "ProtectedSaves",         SETTING_FLAG,      1},
    {87,  "QuitToPrompt",           SETTING_FLAG,      0},
    {88,  "RemoveTrailingWhite",    SETTING_FLAG,      1},
    {89,  "ReturnEqNextLine",       SETTING_FLAG,      0},
    {90,  "ShowHelpLine",           SETTING_FLAG,      1},
    {91,  "ShowStatusLine",         SETTING_FLAG,      1},
    {92,  "ShowMainMenu",           SETTING_FLAG,      1},
    {93,  "Beep",                   SETTING_FLAG,      1},
    {94,  "StatusLineAtTop",        SETTING_FLAG,      1},
    {95,  "UnMarkAfterPaste",       SETTING_FLAG,      1},
    {96,  "UseCurrLineIfNoBlock",   SETTING_FLAG,      0},
    {97,  "UseMouse",               SETTING_FLAG,      1},
    {98,  "PickFileChangesDir",     SETTING_FLAG,      0},
    {99,  "RestoreDirOnExit",       SETTING_FLAG,      1},
    {100, "StatusLineUpdating",     SETTING_FLAG,      1},
    {101, "PersistentHistory",      SETTING_FLAG,      1},
    {102, "PersistentRecentFiles",  SETTING_FLAG,      1},
    {103, "TemplateExpansion",      SETTING_FLAG,      0},
    {104, "ZeroBasedTab",           SETTING_FLAG,      0},
    {105, "ShowSyntaxHilite",       SETTING_FLAG,      1},
    {106, "DetabColumnBlocks",      SETTING_FLAG,      1},
    {107, "KeepUndoBeyondSave",     SETTING_FLAG,      0},
    {108, "UseCommonDialogs",       SETTING_FLAG,      0},
    {109, "TabShiftsBlock",         SETTING_FLAG,      0},
    {110, "DetabOnLoad",            SETTING_FLAG,      0},
    {111, "EntabOnSave",            SETTING_FLAG,      0},
    {112, "SingleInstance",         SETTING_FLAG,      0},
    {113, "SynHiInBlocks",          SETTING_FLAG,      0},
    {114, "SearchCurrentDirectory", SETTING_FLAG,      1},
    {115, nullptr,                  SETTING_UNUSED,    0},
    {116, "EOFType",                SETTING_INTEGER,   2,     Range(0, 3)},
    {117, "DateFormat",             SETTING_INTEGER,   4,     Range(1, 12)},
    {118, "DisplayBoxed",           SETTING_INTEGER,   1,     Range(0, 2)},
    {119, "EOLType",                SETTING_INTEGER,   0,     Range(0, 3)},
    {120, "KillMax",                SETTING_INTEGER,   1000,  Range(0, 1000)},
    {121, "LeftMargin",             SETTING_INTEGER,   0,     Range(0, 32000)},
    {122, "LineDrawType",           SETTING_INTEGER,   1,     Range(1, 7)},
    {123, "MaxHistorySize",         SETTING_INTEGER,   20000, Range(0, 65535)},
    {124, "MaxHistoryPerList",      SETTING_INTEGER,   500,   Range(0, 5000)},
    {125, "MaxRecentFiles",         SETTING_INTEGER,   500,   Range(0, 10000)},
    {126, "CurrHistoryList",        SETTING_INTEGER,   0,     Range(0, 255)},
    {127, "MouseHoldTime",          SETTING_INTEGER,   9,     Range(1, 36)},
    {128, "MsgLevel",               SETTING_INTEGER,   2,     Range(0, 2)},
    {129, "PrintBotMargin",         SETTING_INTEGER,   0,     Range(0, 255)},
    {130, "PrintCopies",            SETTING_INTEGER,   1,     Range(1, 65535)},
    {131, "PrintFirstPage",         SETTING_INTEGER,   0,     Range(0, 65535)},
    {132, "PrintLastPage",          SETTING_INTEGER,   0,     Range(0, 65535)},
    {133, "PrintLeftMargin",        SETTING_INTEGER,   0,     Range(0, 255)},
    {134, "PrintLineSpacing",       SETTING_INTEGER,   1,     Range(1, 256)},
    {135, "PrintLinesPerPage",      SETTING_INTEGER,   0,     Range(0, 255)},
    {136, "PrintRightMargin",       SETTING_INTEGER,   0,     Range(0, 255)},
    {137, "PrintTopMargin",         SETTING_INTEGER,   0,     Range(0, 255)},
    {138, "RightMargin",            SETTING_INTEGER,   72,    Range(0, 32000)},
    {139, "SaveState",              SETTING_INTEGER,   0,     Range(0, 2)},
    {140, "TabType",                SETTING_INTEGER,   1,     Range(0, 3)},
    {141, "TimeFormat",             SETTING_INTEGER,   2,     Range(1, 4)},
    {142, "ParaEndStyle",           SETTING_INTEGER,   0,     Range(0, 1)},
    {143, "FileLocking",            SETTING_INTEGER,   0,     Range(0, 2)},
    {144, "HelpLineDelay",          SETTING_INTEGER,   6,     Range(0, 18)},
    {145, "MouseBlockType",         SETTING_INTEGER,   0,     Range(0, 3)},
    {146, nullptr,                  SETTING_UNUSED,    0},
    {147, "AutoIndent",             SETTING_INTEGER,   1,     Range(0, 2)},
    {148, "CurrWinBorderType",      SETTING_INTEGER,   2,     Range(1, 8)},
    {149, "Cursor",                 SETTING_FLAG,      1},
    {150, "ExpandTabs",             SETTING_FLAG,      1},
    {151, "InsertCursorSize",       SETTING_INTEGER,   4,     Range(0, 9)},
    {152, "Insert",                 SETTING_FLAG,      1},
    {153, "LineDrawing",            SETTING_FLAG,      0},
    {154, "OverwriteCursorSize",    SETTING_INTEGER,   2,     Range(0, 9)},
    {155, "ShowEofMarker",          SETTING_FLAG,      1},
    {156, "ShowLineNumbers",        SETTING_FLAG,      0},
    {157, "StatusLineFillChar",     SETTING_INTEGER,   32,    Range(0, 255)},
    {158, "TabWidth",               SETTING_INTEGER,   8,     Range(1, 255)},
    {159, "SpecialEffects",         SETTING_INTEGER,   74,    Range(0, 246)},
    {160, "OtherWinBorderType",     SETTING_INTEGER,   2,     Range(1, 8)},
    {161, "WordWrap",               SETTING_INTEGER,   0,     Range(0, 2)},
    {162, "Transparency",           SETTING_INTEGER,   0,     Range(0, 80)},
    {163, "KeepWinOnTop",           SETTING_FLAG,      0},
    {164, "SaveSettingsEnd",        SETTING_INTEGER,   0},
    {165, "X1",                     SETTING_INTEGER,   0},
    {166, "Y1",                     SETTING_INTEGER,   0},
    {167, "MouseKey",               SETTING_INTEGER,   0},
    {168, "MouseX",                 SETTING_INTEGER,   0},
    {169, "MouseY",                 SETTING_INTEGER,   0},
    {170, "LastMouseKey",           SETTING_INTEGER,   0},
    {171, "LastMouseX",             SETTING_INTEGER,   0},
    {172, "LastMouseY",             SETTING_INTEGER,   0},
    {173, "MouseEnabled",           SETTING_INTEGER,   0},
    {174, "LastKey",                SETTING_INTEGER,   0},
    {175, "Key",                    SETTING_INTEGER,   0},
    {176, nullptr,                  SETTING_UNUSED,    0},
    {177, nullptr,                  SETTING_UNUSED,    0},
    {178, "ReadFlags",              SETTING_INTEGER,   0},
    {179, "Break",                  SETTING_FLAG,      0},
    {180, nullptr,                  SETTING_UNUSED,    0},
    {181, nullptr,                  SETTING_UNUSED,    0},
    {182, "QuittingFile",           SETTING_FLAG,      0},
    {183, "MenuBarY",               SETTING_INTEGER,   0},
    {184, "HiFind",                 SETTING_INTEGER,   0},
    {185, "ReadInUse",              SETTING_INTEGER,   0},
    {186, "Redrawn",                SETTING_INTEGER,   0},
    {187, "StatusLineRow",          SETTING_INTEGER,   1},
    {188, "HelpLevel",              SETTING_INTEGER,   0},
    {189, "FooterLen",              SETTING_INTEGER,   0},
    {190, "BorderFlags",            SETTING_INTEGER,   0},
    {191, "CodePage",               SETTING_INTEGER,   0},
    {192, "ThousandsSeparator",     SETTING_INTEGER,   44},
};

namespace {

// Counts the bytes before the terminating NUL inside the constant expressions below, where
// std::strlen cannot be used; it expects a non-null pointer, as every string default in the table
// is. For FindOptions' "I" it returns 1.
constexpr int TextLength(const char* s) {
  int n = 0;
  while (s[n]) ++n;
  // The result is compared against a 16-bit capacity, so an int is wide enough for any default
  // text here.
  return n;
}

// Walks the string settings in table order, advancing by each one's capacity plus the five
// overhead bytes, and requires each row's offset to be where the previous one ended and its index
// to match its position. The first step: HelpFile at 0x002 with capacity 65 takes 70 bytes, so
// DosCmdLine must sit at 0x048.
constexpr bool StringsAreContiguous() {
  // Starts after the leading zero word that DefaultSettingsImage writes first.
  int32_t next = kStringSettingBase;
  for (int i = 0; i < kStringSettingCount; ++i) {
    const StringSetting& s = kStringSettings[i];
    // The index must equal the array position because SettingsImage::Text and SetText reach a
    // setting by indexing kStringSettings with it, and the offset must match because
    // DefaultSettingsImage writes the fields back to back without ever consulting the offsets.
    if (s.index != i || s.offset != next) return false;
    // The last step is PrinterFontName at 0xCAD: 32 plus 5 is 0x25, which lands on 0xCD2.
    next += StringSettingSize(s);
  }
  // The strings must end exactly where the slots begin, so that the writer's position after the
  // last string is the offset of slot 0; a gap or an overlap would shift every slot default
  // written after it.
  return next == kIntSlotBase;
}

// Checks that each plain string default, together with the NUL that padding gives it, fits the
// capacity + 1 text bytes of its field, and that each set setting has room for exactly 32 bytes. A
// set's default text is never measured, since only its 32 converted bytes are stored.
constexpr bool StringDefaultsFit() {
  for (const StringSetting& s : kStringSettings) {
    // Demanding exactly kSetBytes keeps a set's stored length word, 32, equal to its capacity, so
    // Text returns the whole set and the padding after it is a single zero.
    if (s.kind == SETTING_STRING ? TextLength(s.defaultText) > s.capacity
                                 : s.capacity != kSetBytes)
      return false;
  }
  // Every row passed, including DefaultExt with its long list of extensions against capacity 128.
  return true;
}

// Requires row i to describe slot i, because IntSlotAt and SlotRange index kIntSlots directly by
// slot number.
constexpr bool SlotsAreInOrder() {
  for (int i = 0; i < kIntSlotCount; ++i)
    if (kIntSlots[i].slot != i) return false;
  // Slots step by 2 from 0xCD2, so SlotOffset(193) is 0xCD2 + 386 = 3668; with the strings
  // contiguous, this fixes the image at exactly kSettingsImageSize bytes, the last slot ending on
  // its last byte.
  return SlotOffset(kIntSlotCount) == kSettingsImageSize;
}

// A range only on named integer slots, the default inside it, flags 0 or 1,
// and a 32-bit value as a high-word slot followed by its low-word slot.
constexpr bool SlotDefaultsFit() {
  // Each row is judged on its own, plus one neighbour for the two halves of a 32-bit value; the
  // first failing row makes the whole check false.
  for (int i = 0; i < kIntSlotCount; ++i) {
    const IntSlot& s = kIntSlots[i];
    // Only unused rows have null names, so a name lookup can never land on an unused slot, and
    // every slot that has a kind also has a name.
    if ((s.kind == SETTING_UNUSED) != (s.names == nullptr)) return false;
    // Ranges are allowed only on integer slots 115 through 163; a flag inside that block, such as
    // Cursor at 149, must leave its range empty, since SlotRange hands every flag kFlagRange
    // anyway.
    if (s.range && (s.kind != SETTING_INTEGER || i < kFirstRangedSlot || i > kLastRangedSlot))
      return false;
    // The default must pass the same InRange test a config assignment faces, such as KillMax's
    // 1000 against 0..1000; the int64 comparison keeps an unsigned default above 32767 from being
    // read as negative against the signed minimum.
    if (s.range && !InRange(*s.range, s.defaultValue)) return false;
    // Flag defaults must be 0 or 1, the kFlagRange that SlotRange reports for every flag.
    if (s.kind == SETTING_FLAG && !InRange(kFlagRange, s.defaultValue)) return false;
    // A high word needs a low-word row right after it, and the bound test keeps the last row from
    // reading past the array; StartupVideoMode at 73 and 74 is such a pair, named alike, so
    // FindIntSlot returns 73.
    if (s.kind == SETTING_LONG_HIGH &&
        (i + 1 == kIntSlotCount || kIntSlots[i + 1].kind != SETTING_LONG_LOW))
      return false;
    // In the same way a low word needs its high word just before it, and i == 0 is rejected first
    // so that no element before the array is ever read.
    if (s.kind == SETTING_LONG_LOW && (i == 0 || kIntSlots[i - 1].kind != SETTING_LONG_HIGH))
      return false;
  }
  // Every row passed, so the slot part of the image matches its description.
  return true;
}

// Each check runs at compile time, so a mistyped offset, capacity, default or slot number stops
// the build instead of producing a misplaced image; ImageWriter writes without bounds checks and
// depends on these facts.
static_assert(StringsAreContiguous(), "string settings must follow each other up to the slots");
// Guards the writer's padding step, which needs each text no longer than the field it fills.
static_assert(StringDefaultsFit(), "a string default exceeds its capacity");
// Guards the direct indexing by slot number in IntSlotAt and SlotRange, and the image's total
// size.
static_assert(SlotsAreInOrder(), "slot rows must be numbered 0 to 192 in order");
// Guards the ranges that config assignments are checked against, the flag defaults and the pairing
// of 32-bit values.
static_assert(SlotDefaultsFit(), "a slot row is inconsistent");

}  // namespace

}  // namespace zk::format
