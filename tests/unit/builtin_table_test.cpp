// Checks the built-in command table against the facts the editor's
// interpreter and the rest of the compiler rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/codes.h"
#include "format/builtin_table.h"

namespace zk::format {
namespace {

// One row of the expected signature census: a signature string exactly as stored in the table, how
// many table rows must carry it, and some command names that must carry it.
// UsesEachSignatureAsOftenAsTheInterpreter builds a map from these rows and compares it with the
// counts it takes from kBuiltins.
struct SignatureUse {
  const char* signature;
  // Must equal the number of table rows whose signature compares equal to this string. Across all
  // rows of kSignatures these counts must add up to 415.
  int uses;
  // A spot check only, not a full list. Each name must be found by Find, and its signature must
  // equal this row's signature. A name missing from the table stops the test through ASSERT_NE.
  std::vector<std::string_view> examples;
};

// clang-format off
constexpr const char* kNoResultNames = R"(
    About AddHistoryStr Alarm BegLineTog BreakHookChain BufferVideo ChainCmd
    ClearBit ClearBufferDaTmAttr ClearEditWindows ClearPhysicalScreen
    ClearUndoRedoList ClosePrint ClrEol ClrScr CopyToClipboard DelAllBookMarks
    Delay DelBookMark DelHistory Disable DrawBox EditAutoLoadList EndLineTog
    EndProcess ExpandTabsToSpaces FinishEditWindows Flip FlushProfile
    FreeWorkBuffer FullWindow GenerateIndex2 GetBufferDaTmAttr
    GetCharWidthHeight GetDate GetEditFile GetFont GetMaxRowsCols
    GetWindowHandleHack GotoXoffset GotoXY HideMouse HiLiteFoundText
    HookDisplay Intr KillToEol LineDraw LineTypeMenu ListFooter ListHeader
    LoadStartupMacros Lower lVersion MakeEditWindow MarkAll MarkAll+
    MarkBlockBegin MarkBlockEnd Message Move MoveBufBack MoveBufForw NoOp
    NoSound OneWindow PopBlock PopFindContext PopLocation PopPosition
    PopUndoMark PopWinClose PurgeKeyMacro PurgeSynhi PushBlock PushFindContext
    PushLocation PushPosition PushUndoMark PutAttr PutAttrXY PutChar PutCharH
    PutCharHXY PutCharV PutCharXY PutCtrStr PutHelpLine PutLine PutLineXY
    PutNCharAttr PutOemChar PutOemCharH PutOemCharV PutOemLine PutOemStr
    PutOemStrXY PutStr PutStrAttr PutStrAttrXY PutStrEOL PutStrEOLXY PutStrXY
    Query QueryInt QueryStr RealToVirtualScreen RemoveUnloadedFiles
    RestoreMsgLevel RestoreVideoWindow SaveVideoWindow SearchHelp Set SetBit
    SetCurrFilename SetDosIOResult SetEditFile SetInt SetLastFindUnknown
    SetMsgLevel SetRandomSeed SetRefreshWorld SetStr SetUndoOff SetUndoOn
    SetWindowTitle ShowMouse SignOn Sound Suspend TerminateEvent ToggleInsert
    TrackMouseCursor TurnOnOkToEraseFlag UnBufferVideo UnHookDisplay Unknown
    UnloadAllBuffers UnlockMacroId UnMarkBlock UpdateBufferDaTmAttr
    UpdateBufferDaTmSize UpdateDisplay UpdateDisplayNoBlock Upper VGotoXY
    VGotoXYAbs VHomeCursor VirtualToRealScreen Window WindowFooter Write
    WriteLine
)";

// Rows whose resultType is TY_FLAG, 323 names. Words splits the text on any whitespace, so the
// line breaks and indentation inside the raw string do not matter. A trailing "+" is part of the
// name, so "Copy" and "Copy+" are separate rows.
constexpr const char* kFlagNames = R"(
    AbandonEditor AbandonFile AbandonFile+ AddAutoLoadMacro AddLine AddLine+
    Ask AskFilename AskNumeric AskPopWin BackSpace BegFile BegLine BegWindow
    BegWord BrowseMode BrowseMode+ BuildSynhiExtList ChangeCurrFilename
    ChangeCurrFilename+ ChangedFilesExist ChDir ChooseFont CloseWindow Copy
    Copy+ CopyAppend CopyAppendToWinClip CopyAppendToWinClip+ CopyBlock
    CopyBlock+ CopyFile CopyToWinClip CopyToWinClip+ CReturn Cut Cut+
    CutAppend CutAppendToWinClip CutToWinClip DelAnyChar DelAnyCharOrBlock
    DelAutoLoadMacro DelBlock DelChar DelCharOrBlock DelHistoryStr DelLeftWord
    DelLine DelRightWord DelToEol DelWindow Dos Dos+ Down DupLine EditPopWin
    EmptyBuffer EmptyBuffer+ Enable EnablePromptKeys EndFile EndLine EndsWith
    EndWindow EndWord EntabCurrLine EquiStr EraseDiskFile Escape ExecMacro
    ExecMacro+ ExecScrapMacro Exit FillBlock FillBlock+ Find Find+
    FindFileClose FindFirst FindNext FindNextFile FindThisFile fReadFile
    fWriteFile GetBookMarkInfo GetNextProfileItem GetNextProfileSectionName
    GetPositionInfo GetRemoteName GetSynMultiLnDlmt GetSynQuote
    GetSynSingleLnDlmt GetSynToEOL GlobalUnDelete GotoBlockBegin
    GotoBlockBeginCol GotoBlockEnd GotoBlockEndCol GotoColumn GotoColumn+
    GotoLine GotoLine+ GotoMark GotoMark+ GotoNextNonWhite GotoNextWhite
    GotoPos GotoRow GotoWindow GotoWindow+ Help Help+ HexEdit HexEdit+ HWindow
    InitSynhiCurrFile InsertData InsertFile InsertFile+ InsertFileNow
    InsertLine InsertLine+ InsertText InsertTopic isAlpha isAlpha+ isAlphaNum
    isAlphaNum+ isAutoLoaded isAutoLoaded2 isBlockDevice isBookMarkSet
    isCharDevice isDigit isDigit+ isDirSeparator isFullScreen isGUI isHexDigit
    isHexDigit+ isKeyAssigned isLower isLower+ isScrapMacro isTrailingSlash
    isUpper isUpper+ isWhite isWhite+ isWildPath isWord isWord+ isZoomed
    JoinLine KBDMacroBegin KeyPressed KillBlock KillFile KillFindContext
    KillLine KillLocation KillPosition Left lFind LinkSynFile List Literal
    lLeftBtn lList LoadKeyMacro LoadKeyMacro+ LoadMacro LoadSynhiAssoc
    LoadUserInterface LocalHelp lRepeatFind lReplace lRightBtn
    lShowEntryScreen Mark MarkChar MarkColumn MarkColumn+ MarkFoundText
    MarkLine MarkLine+ MarkStream MarkToEol MarkWord MatchFilename MkDir
    MoveBlock MoveFile MovePopWin NewFile NextChar NextDiskConnection NextFile
    NextWindow PageDown PageUp Paste Paste+ PasteFromWinClip PasteFromWinClip+
    PasteReplace PasteReplaceFromWinClip PasteUnDelete PlaceMark PlaceMark+
    PopWinOpen PrevChar PrevFile PrevHelp PrevPosition PrevWindow PrintBlock
    PrintChar PrintFile PurgeMacro PurgeMacro+ PurgeMacroAt PushKey PushKeyStr
    QuickHelp QuitFile RecordKeyMacro Redo ReinitVideo RemoveProfileItem
    RemoveProfileSection RenameAndSaveFile RenameProfileSection RepeatCmd
    RepeatCmd+ RepeatFind RepeatFind+ RepeatFindBack RepeatFindForw Replace
    Replace+ ReplaceFile ReplaceFile+ ReplaceSynFile ResizeFont ResizeWindow
    ResizeWindow+ RestoreCursorLine Right RmDir RollDown RollDown2 RollLeft
    RollRight RollUp RollUp2 SaveAllAndExit SaveAllFiles SaveAndQuitFile
    SaveAs SaveAs+ SaveBlock SaveBlock+ SaveFile SaveKeyMacro SaveKeyMacro+
    SaveSettings ScrollDown ScrollLeft ScrollRight ScrollToBottom
    ScrollToCenter ScrollToRow ScrollToTop ScrollUp SelfInsert SetBufferInt
    SetBufferStr SetDTA SetFileAttr SetFileDateTime SetFont SetFont+
    SetGlobalInt SetGlobalStr SetPrinterFont SetPrintMode SetVideoRowsCols
    SetWindowHeight SetWindowWidth ShiftText ShowEntryScreen Sort SplitLine
    StartedFromDOSPrompt StartsWith SwapLines SwapPosition SwapPosition+
    System TabLeft TabRight UnDelete Undo UndoMode UndoMode+ UnloadBuffer Up
    UserHiliteFoundText VWindow WaitForKeyPressed Warn WheelDown WheelUp
    WordLeft WordRight WrapLine WrapPara WriteFile WriteProfileInt
    WriteProfileStr ZoomWindow
)";

// Rows whose resultType is TY_INTEGER, 246 names. The word count, the number of table rows with
// that type and the type of each listed name are all checked against this list.
constexpr const char* kIntegerNames = R"(
    AddFFInfoToBuffer AddFileToRing Addr AddrPageSize AdjPtr BinaryMode
    BinaryMode+ BufferSizeK BufferType BufferType+ BuildPickBuffer
    BuildPickBufferEx Capture CfgRange CheckDefaultExt CmpiStr CompareLines
    ComputeX1 ComputeY1 CreateBuffer CreateTempBuffer CurrChar CurrChar+
    CurrCol CurrLine CurrLineLen CurrLineMultiLineDelimiterType CurrLinePtr
    CurrPos CurrRow CurrX CurrXoffset DelBufferVar DelGlobalVar
    DisablePromptKeys DisplayMode DisplayMode+ DistanceToTab DosIOResult
    EditBuffer EditDistance EditFile EditFile+ EditorType EditThisFile
    EditThisFile+ EffectiveWidth EmptyWinClip ExecCmd ExecHook ExecLoadedMacro
    ExistBufferVar ExistGlobalVar fClose fCreate fDup fDup2 FFAttribute FFDate
    FFHighDateTime FFisDir FFisLink FFLowDateTime FFSize FFSizeHigh FFTime
    FileChanged FileChanged+ FileExists FindFirstFile FindHistoryStr
    FindInfoPtr fOpen fRead fRead2 fSeek fWrite GetBit GetBufferId
    GetBufferId+ GetBufferInt GetClipBoardBlockType GetClockTicks
    GetColorTableValue GetConnectionType GetFileSize GetForcedCmd
    GetFreeHistory GetGlobalInt GetHookState GetKey GetKeyFlags
    GetLineNumberLength GetNextConnection GetOutputDriver GetProfileInt
    GetRedoInfoBuffer GetStr GetStrAttr GetStrAttrXY GetStrXY GetSystemInfo
    GetTime GetTime+ GetUndoInfoBuffer GetVideoInfo GetVolumeInfo
    GetWheelScrollLines GetWinHandle GetWorkBuffer GotoBufferId
    GotoMouseCursor HashStr HelperFunctionOffset HiByte HiWord Hook
    HookDebugger InByte InsertHelp InsertKeyAssignments Interp InWord
    is32BitApp isBlockInCurrFile isBlockMarked isCurrLineInBlock
    isCursorInBlock isDiskFileChanged isMacroLoaded isTypeableKey
    isWinClipAvailable KeyCode lCapture lDos LoadBuffer LoadHistory LoadMacro+
    LoadProfileSection LoadProfileSectionNames LoByte LoCase LockCurrentFile
    LockMacroId LogDrive LongestLineInBuffer LoWord lProcess lRead
    lReadNumeric MacroStackAvail MaxBufferId MemUsedK MenuKey MenuOption
    MouseHotSpot MouseKeyHeld MouseMarking MouseStatus MouseWindowId MsgBox
    MsgBoxBuff MsgBoxEx NumFiles NumFileTokens NumHistoryItems NumHistoryNames
    NumLines NumTokens NumWindows Ofs OutByte OutWord PBAttribute PBDate
    PBisDir PBisLink PBSize PBSizeHigh PBTime PeekByte PeekLong PeekWord
    PickDir PokeByte PokeLong PokeWord Pos PosFirstNonWhite PosLastNonWhite
    PressKey PrevUpdateDisplayFlags Process ProcessHotSpot ProcessInWindow Ptr
    QueryEditState Random Read ReadCompressedLine ReadFile ReadNumeric
    RedoCount RenameDiskFile RestoreCursorLineFlag RPos SaveHistory Seg
    SetColorTableValue SetCursorOff SetCursorOn SetHookState SetMenuBar
    SetOutputDriver SetSystemInfo SetupCompressedRead Shell Shell+ StartPgm
    StrCount StrFind Toggle ToggleInt TranslateToLiteralCh UndoCount UnHook
    UnLockCurrentFile UpCase UpdateDisplayFlags Val VerifyHelp Version
    ViewFinds VWhereX VWhereXAbs VWhereY VWhereYAbs WaitForMouseEvent WhereX
    WhereXAbs WhereY WhereYAbs WhichOS WindowId XlatHelp YesNo
)";

// Rows whose resultType is TY_STRING, 79 names. GetDrive, the only TY_CHAR row, is written inline
// in the groups array instead of in a list like this one.
constexpr const char* kStringNames = R"(
    AddTrailingSlash BrowseDir ChrSet CurrDir CurrExt CurrFilename
    CurrMacroFilename DecodeDTA DecodePickBuffer DelStr ExpandPath ExpandTilde
    FFDateStr FFName FFSizeStr FFTimeStr FixAndFindPath Flip+ Format
    GetBufferStr GetData GetDateStr GetDir GetDirSeparator GetEnvStr
    GetFilename GetFileToken GetFoundText GetGlobalStr GetHistoryStr
    GetHomePath GetMarkedText GetProfileStr GetShortPath GetStrFromClipboard
    GetStrFromWinClip GetSynFilename GetSynLanguageType GetTempPath GetText
    GetTimeStr GetToken GetWindowInfo GetWindowTitle GetWord InsStr KeyName
    LeftStr LoadDir Lower+ LTrim MakeTempName MenuStr PBDateStr PBName
    PBSizeStr PBTimeStr PickDrive PickFile QuotePath ReadLink
    RemoveTrailingSlash RightStr RootPath RTrim SearchPath
    SetOpenFilenameCustomFilter SetOpenFilenameFilter SplitPath SqueezePath
    Str StripFileToken StripToken StrReplace SubStr Trim Upper+ VersionStr
    WorkLine
)";

// The exact set of rows whose low kind is BK_HAS_PLUS, 64 names. Each must sit directly before its
// argument-taking variant in the table. That variant is named base + "+", except for isAutoLoaded.
constexpr const char* kPlusBases = R"(
    AbandonFile AddLine BinaryMode BrowseMode BufferType ChangeCurrFilename
    Copy CopyAppendToWinClip CopyBlock CopyToWinClip CurrChar Cut DisplayMode
    Dos EditFile EditThisFile EmptyBuffer ExecMacro FileChanged FillBlock Find
    Flip GetBufferId GetTime GotoColumn GotoLine GotoMark GotoWindow Help
    HexEdit InsertFile InsertLine isAlpha isAlphaNum isAutoLoaded isDigit
    isHexDigit isLower isUpper isWhite isWord LoadKeyMacro LoadMacro Lower
    MarkAll MarkColumn MarkLine Paste PasteFromWinClip PlaceMark PurgeMacro
    RepeatCmd RepeatFind Replace ReplaceFile ResizeWindow SaveAs SaveBlock
    SaveKeyMacro SetFont Shell SwapPosition UndoMode Upper
)";

// The exact set of rows with the BK_REPEAT bit set. KeyBindableCommandsAreOneByteOpcodes reuses
// this list as the start of its own name list.
constexpr const char* kRepeatCommands = R"(
    BackSpace DelAnyChar DelChar DelLeftWord DelLine DelRightWord Down DupLine
    KillLine Left NextChar PageDown PageUp PrevChar Right RollDown RollDown2
    RollLeft RollRight RollUp RollUp2 ScrollDown ScrollLeft ScrollRight
    ScrollUp SplitLine TabLeft TabRight Up WordLeft WordRight
)";

// The exact set of rows whose internalOnly field is 1. All other rows must hold a value no greater
// than 1.
constexpr const char* kInternalOnly = R"(
    AddrPageSize BuildSynhiExtList CfgRange DisablePromptKeys EditorType
    EffectiveWidth EnablePromptKeys ExecCmd FindInfoPtr fRead2 GenerateIndex2
    GetData GetFilename GetForcedCmd GetWindowHandleHack GotoNextNonWhite
    GotoNextWhite HashStr HelperFunctionOffset HookDebugger InsertFileNow
    InsertHelp InsertKeyAssignments InsertTopic Interp KBDMacroBegin lLeftBtn
    LoCase LockMacroId lProcess lRightBtn Move ProcessInWindow PurgeMacroAt
    QueryInt QueryStr ReadCompressedLine ReadFile ReinitVideo
    RestoreCursorLineFlag RestoreMsgLevel RestoreVideoWindow SaveVideoWindow
    SetCurrFilename SetDosIOResult SetInt SetLastFindUnknown SetMsgLevel
    SetPrintMode SetRefreshWorld SetStr SetupCompressedRead ToggleInt
    TranslateToLiteralCh TurnOnOkToEraseFlag UnlockMacroId UpCase
    UpdateDisplayNoBlock UserHiliteFoundText VerifyHelp WorkLine WriteFile
    XlatHelp
)";

// Rows are grouped by parameter count and then sorted. The test loads them into a map, so this
// order is not checked, but a signature listed twice fails the emplace check. There must be 109
// rows whose uses add up to 415, so 415 of the table's 801 rows carry a signature.
const SignatureUse kSignatures[] = {
    {"chr:byte",                                                              4,  {"LogDrive", "PrintChar"}},
    {"datadef:word",                                                          2,  {"InsertData", "SetupCompressedRead"}},
    {"helpdef:word",                                                          1,  {"QuickHelp"}},
    {"int:long",                                                              31, {"AbandonFile+", "Delay"}},
    {"int:push",                                                              8,  {"DelHistory", "fReadFile"}},
    {"int:word",                                                              62, {"AbandonEditor", "AskPopWin"}},
    {"keydef:word",                                                           1,  {"Disable"}},
    {"menuint:word",                                                          1,  {"SetMenuBar"}},
    {"proc:word",                                                             1,  {"UnHook"}},
    {"str:A",                                                                 6,  {"Flip+", "Lower+", "LTrim", "RTrim", "Trim", "Upper+"}},
    {"str:push",                                                              11, {"AddAutoLoadMacro", "DelAutoLoadMacro"}},
    {"str:strptr",                                                            2,  {"DecodeDTA", "DecodePickBuffer"}},
    {"str:strval",                                                            16, {"ChrSet", "CopyToWinClip+"}},
    {"str:tmp255",                                                            33, {"AddTrailingSlash", "ChDir"}},
    {"str:tmp32",                                                             5,  {"DelBookMark", "GetDir", "GotoMark+", "isBookMarkSet", "PlaceMark+"}},
    {"var:A",                                                                 1,  {"Addr"}},
    {"var:long",                                                              2,  {"Ofs", "Seg"}},
    {"varstr:strpair",                                                        1,  {"StripFileToken"}},
    {"varstr:strptr",                                                         2,  {"RestoreVideoWindow", "SaveVideoWindow"}},
    {"varstr:strref",                                                         3,  {"GetNextConnection", "SetDTA"}},
    {"chr:byte int:word",                                                     4,  {"PutCharH", "PutCharV"}},
    {"cmdmap:word int:word",                                                  2,  {"lProcess", "ProcessInWindow"}},
    {"cstr:strptr int:word",                                                  1,  {"GetBit"}},
    {"datadef:word int:long",                                                 1,  {"GetData"}},
    {"int:long int:long",                                                     6,  {"AdjPtr", "FindNextFile"}},
    {"int:long int:word",                                                     5,  {"Interp", "PokeByte"}},
    {"int:long str:strval",                                                   1,  {"AddFFInfoToBuffer"}},
    {"int:push int:push",                                                     4,  {"DelHistoryStr", "GetHistoryStr"}},
    {"int:word int:word",                                                     19, {"DrawBox", "GetColorTableValue"}},
    {"int:word proc:word",                                                    1,  {"Hook"}},
    {"int:word reg:long",                                                     1,  {"Intr"}},
    {"int:word str:strval",                                                   2,  {"fWrite", "GetWord"}},
    {"keydef:word int:long",                                                  1,  {"Enable"}},
    {"menu:word int:word",                                                    1,  {"MenuStr"}},
    {"str:push int:push",                                                     14, {"AddHistoryStr", "CopyToClipboard"}},
    {"str:push str:push",                                                     1,  {"Find+"}},
    {"str:strval int:long",                                                   3,  {"AddLine+", "InsertLine+"}},
    {"str:strval int:word",                                                   11, {"InsertText", "LeftStr"}},
    {"str:strval str:strval",                                                 9,  {"CmpiStr", "EquiStr"}},
    {"str:tmp255 int:long",                                                   8,  {"DelBufferVar", "FindFirstFile"}},
    {"str:tmp255 int:word",                                                   16, {"Capture", "EditFile+"}},
    {"str:tmp255 str:tmp255",                                                 6,  {"BrowseDir", "ExecMacro+"}},
    {"str:tmp255 str:tmp32",                                                  1,  {"MakeTempName"}},
    {"str:tmp255 varstr:strref",                                              1,  {"GetRemoteName"}},
    {"str:tmp32 int:word",                                                    1,  {"Val"}},
    {"varint:long int:word",                                                  1,  {"CreateTempBuffer"}},
    {"varint:long varint:long",                                               1,  {"GetCharWidthHeight"}},
    {"varstr:strpair int:push",                                               3,  {"NextDiskConnection", "Read"}},
    {"varstr:strptr int:word",                                                2,  {"ClearBit", "SetBit"}},
    {"varstr:strref int:word",                                                3,  {"GetStr", "GetSynQuote"}},
    {"varstr:strref varint:long",                                             1,  {"GetEditFile"}},
    {"varstr:strref varstr:strref",                                           1,  {"GetNextProfileItem"}},
    {"int:long int:long int:word",                                            1,  {"Move"}},
    {"int:word int:long int:word",                                            1,  {"fSeek"}},
    {"int:word int:word chr:byte",                                            1,  {"PutCharXY"}},
    {"int:word int:word int:long",                                            1,  {"SetColorTableValue"}},
    {"int:word int:word varint:long",                                         1,  {"XlatHelp"}},
    {"int:word str:strptr int:word",                                          1,  {"InsertHelp"}},
    {"int:word varint:long varint:long",                                      1,  {"ExecHook"}},
    {"int:word varstr:strref int:word",                                       1,  {"fRead"}},
    {"proc:word proc:word int:word",                                          1,  {"HookDebugger"}},
    {"str:push int:push int:push",                                            5,  {"DelStr", "EditBuffer"}},
    {"str:push str:push int:push",                                            3,  {"InsStr", "MsgBox"}},
    {"str:push str:push str:push",                                            2,  {"MsgBoxEx", "Replace+"}},
    {"str:push varstr:strpair int:push",                                      2,  {"Ask", "AskNumeric"}},
    {"str:strval int:word int:word",                                          3,  {"PutLine", "SubStr"}},
    {"str:strval str:strval int:word",                                        4,  {"EndsWith", "GetToken"}},
    {"str:strval str:strval str:strval",                                      1,  {"lReplace"}},
    {"str:tmp255 int:long int:long",                                          1,  {"SetBufferInt"}},
    {"str:tmp255 int:word int:word",                                          5,  {"BuildPickBufferEx", "FixAndFindPath"}},
    {"str:tmp255 str:tmp255 int:long",                                        2,  {"SetBufferStr", "System"}},
    {"str:tmp255 str:tmp255 int:word",                                        4,  {"CopyFile", "MatchFilename"}},
    {"str:tmp255 str:tmp255 str:tmp255",                                      2,  {"RemoveProfileItem", "RenameProfileSection"}},
    {"str:tmp255 str:tmp255 str:tmp32",                                       1,  {"SearchPath"}},
    {"varint:long varint:long int:word",                                      1,  {"GetMaxRowsCols"}},
    {"varstr:strpair str:push int:push",                                      1,  {"StripToken"}},
    {"varstr:strref varint:long varint:long",                                 2,  {"ChooseFont", "GetFont"}},
    {"varstr:strref varstr:strref int:word",                                  3,  {"GetStrAttr", "GetSynMultiLnDlmt"}},
    {"int:long int:long int:long int:long",                                   1,  {"SwapLines"}},
    {"int:push int:push int:push int:push",                                   1,  {"MarkColumn+"}},
    {"int:word int:long int:word int:word",                                   1,  {"fRead2"}},
    {"int:word int:word chr:byte int:word",                                   1,  {"PutCharHXY"}},
    {"int:word int:word int:word int:word",                                   2,  {"PutAttrXY", "Window"}},
    {"int:word int:word str:strval int:word",                                 1,  {"PutStrEOLXY"}},
    {"int:word int:word varstr:strref int:word",                              1,  {"GetStrXY"}},
    {"proc:word? proc:word? proc:word? proc:word?",                           1,  {"HookDisplay"}},
    {"str:push int:push int:push int:push",                                   1,  {"lList"}},
    {"str:push varstr:strpair int:push int:push",                             1,  {"AskFilename"}},
    {"str:tmp255 int:word int:word int:word",                                 2,  {"AddFileToRing", "SetFont+"}},
    {"str:tmp255 int:word varint:long int:word",                              1,  {"CreateBuffer"}},
    {"str:tmp255 str:tmp255 int:long str:tmp255",                             2,  {"GetProfileInt", "WriteProfileInt"}},
    {"str:tmp255 str:tmp255 str:tmp255 int:long",                             1,  {"StartPgm"}},
    {"str:tmp255 str:tmp255 str:tmp255 str:tmp255",                           2,  {"GetProfileStr", "WriteProfileStr"}},
    {"str:tmp255 varstr:strref varstr:strref varint:long",                    1,  {"GetVolumeInfo"}},
    {"varint:long varint:long varint:long varint:long",                       3,  {"GetBufferDaTmAttr", "GetDate"}},
    {"int:long int:long int:long int:long int:long",                          1,  {"CompareLines"}},
    {"int:word int:word int:word int:word int:word",                          1,  {"MakeEditWindow"}},
    {"int:word int:word str:strval int:word int:word",                        3,  {"PutLineXY", "PutStrXY"}},
    {"int:word int:word str:strval str:strval int:word",                      1,  {"PutStrAttrXY"}},
    {"int:word int:word varstr:strref varstr:strref int:word",                1,  {"GetStrAttrXY"}},
    {"str:strval str:strval str:strval int:long varint:long",                 1,  {"StrFind"}},
    {"str:strval str:strval str:strval str:strval int:long",                  1,  {"StrReplace"}},
    {"varstr:strpair int:push int:push int:push int:push",                    1,  {"PickDir"}},
    {"int:long int:long int:long int:long int:long str:strval",               1,  {"SetSystemInfo"}},
    {"int:word varint:long varint:long varint:long varint:long varint:long",  1,  {"GetPositionInfo"}},
    {"str:tmp32 varint:long varint:long varint:long varint:long varint:long", 1,  {"GetBookMarkInfo"}},
    {"int:word int:word int:word int:word int:word str:strval int:byte",      1,  {"PopWinOpen"}},
    {"str:strval int:word int:word int:word int:word int:word int:long",      1,  {"EditPopWin"}},
    {"str:tmp255 int:word int:word int:word int:word int:word int:word",      1,  {"SetFileDateTime"}},
};
// clang-format on

std::vector<std::string> Words(const char* text) {
  // Reading with >> skips any run of spaces, tabs and newlines. An empty or all-blank text
  // therefore gives an empty vector, and a signature of "int:word int:long" gives two words.
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Upper-cases only ASCII a to z and leaves every other byte as it is, so "+" survives. This gives
// a case-insensitive key for the sort-order test.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A linear scan with an exact, case-sensitive match that returns the first hit, or -1 when there
// is none. Duplicates are not hidden from the tests, because the sort test forbids them.
int IndexOf(std::string_view name) {
  for (int i = 0; i < kBuiltinCount; ++i)
    if (name == kBuiltins[i].name) return i;
  return -1;
}

// Returns nullptr for a name not in the table. Callers ASSERT_NE on the result before they
// dereference it, so a missing name stops the test instead of crashing it.
const BuiltinEntry* Find(std::string_view name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &kBuiltins[i];
}

// Maps a null signature, meaning a command without arguments, to an empty view. This lets it be
// compared with string literals and handed to Words.
std::string_view Sig(const BuiltinEntry& e) {
  return e.signature ? e.signature : "";
}

// Counts the whitespace-separated words of the signature. SubStr's "str:strval int:word int:word"
// gives 3, and a null signature gives 0. Sig returns either the stored C string or a literal, so
// data() points at a NUL-terminated string, as the istringstream constructor needs.
int ParamCount(const BuiltinEntry& e) {
  std::vector<std::string> words = Words(Sig(e).data());
  return static_cast<int>(words.size());
}

// The low five bits of kind hold the kind value. Higher bits are flags, and RepeatCountCommands
// allows only BK_REPEAT among them.
int LowKind(const BuiltinEntry& e) { return e.kind & 0x1F; }

// Collects the name of every row that matches pred into an ordered set, so comparing it with AsSet
// ignores order. Capture-free lambdas convert to the function pointer it takes.
std::set<std::string> NamesWhere(bool (*pred)(const BuiltinEntry&)) {
  std::set<std::string> out;
  for (const BuiltinEntry& e : kBuiltins)
    if (pred(e)) out.insert(e.name);
  return out;
}

// Duplicate words collapse into one entry without warning. Where a count matters, such as the 64
// plus bases, the test checks the set's size separately.
std::set<std::string> AsSet(const char* text) {
  std::vector<std::string> w = Words(text);
  return {w.begin(), w.end()};
}

// A strict less-than between each pair of neighbouring upper-cased names makes the table one
// strictly increasing case-insensitive sequence. That also rules out two rows that differ only in
// letter case, and rows that repeat a name.
TEST(BuiltinTable, IsSortedByNameWithoutRegardToCase) {
  for (int i = 0; i < kBuiltinCount; ++i) {
    const std::string name = kBuiltins[i].name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name[0], '_') << name;      // such names are never looked up
    EXPECT_LE(name.size(), 31u) << name;  // the lookup keeps 31 characters
    // The first row has no predecessor to compare with.
    if (i > 0) {
      EXPECT_LT(Upper(kBuiltins[i - 1].name), Upper(name))
          << kBuiltins[i - 1].name << " / " << name;
    }
  }
  // A shorter prefix sorts first, so "AbandonFile" comes before "AbandonFile+". This pins the two
  // as neighbours, which PlusVariantsFollowTheirCommand relies on when it reads the variant at
  // index i + 1.
  EXPECT_EQ(IndexOf("AbandonFile") + 1, IndexOf("AbandonFile+"));
}

// Checks each group in three ways: the number of names in its list, the number of table rows with
// its type, and the type of each listed name. The group totals must also add up to kBuiltinCount,
// so each row falls in exactly one group: 152 + 323 + 246 + 1 + 79 = 801.
TEST(BuiltinTable, HoldsEveryNameWithItsResultType) {
  struct Group {
    const char* names;
    int32_t type;
    size_t count;
  };
  // GetDrive is a plain literal, which Words splits into the single name it holds.
  const Group groups[] = {
      {kNoResultNames, TY_NONE, 152},   {kFlagNames, TY_FLAG, 323},
      {kIntegerNames, TY_INTEGER, 246}, {"GetDrive", TY_CHAR, 1},
      {kStringNames, TY_STRING, 79},
  };
  size_t total = 0;
  for (const Group& g : groups) {
    std::vector<std::string> names = Words(g.names);
    EXPECT_EQ(names.size(), g.count);
    size_t rows = 0;
    // The bool comparison adds 1 for each row of this type and 0 for every other row.
    for (const BuiltinEntry& e : kBuiltins) rows += e.resultType == g.type;
    EXPECT_EQ(rows, g.count) << "type " << g.type;
    for (const std::string& n : names) {
      const BuiltinEntry* e = Find(n);
      ASSERT_NE(e, nullptr) << n;
      EXPECT_EQ(e->resultType, g.type) << n;
    }
    total += names.size();
  }
  // Since each type's row count already matched, this makes the five types cover the whole table.
  EXPECT_EQ(total, static_cast<size_t>(kBuiltinCount));
}

// Each signature word has the form kind:passing, with an optional trailing "?". The passing is
// either one of the listed names or "tmp" followed by a number from 1 to 255, as in tmp32 and
// tmp255.
TEST(BuiltinTable, SignaturesFollowTheGrammar) {
  const std::set<std::string> kinds = {"int",     "chr",     "str",    "cstr",
                                       "proc",    "reg",     "var",    "varint",
                                       "varstr",  "keydef",  "cmdmap", "menu",
                                       "menuint", "datadef", "helpdef"};
  const std::set<std::string> passings = {
      "A",    "byte",   "word",   "long",   "strval",    "cstrval",
      "push", "anyvar", "strptr", "strref", "strptrref", "strpair"};
  for (const BuiltinEntry& e : kBuiltins) {
    // A null signature means the command takes no arguments, so there is nothing to parse.
    if (!e.signature) continue;
    std::string_view sig = e.signature;
    EXPECT_FALSE(sig.empty()) << e.name;
    // Signatures are compared as whole strings elsewhere. Single spaces with nothing at either end
    // keep two equal parameter lists equal as strings.
    EXPECT_EQ(sig.find("  "), std::string_view::npos) << e.name;
    EXPECT_NE(sig.front(), ' ') << e.name;
    EXPECT_NE(sig.back(), ' ') << e.name;
    for (std::string word : Words(e.signature)) {
      size_t colon = word.find(':');
      ASSERT_NE(colon, std::string::npos) << e.name << ": " << word;
      std::string kind = word.substr(0, colon);
      std::string pass = word.substr(colon + 1);
      // Only one trailing "?" is removed, and only after the kind has been split off. So
      // "proc:word?" is checked as kind "proc" with passing "word".
      if (!pass.empty() && pass.back() == '?') pass.pop_back();
      EXPECT_TRUE(kinds.count(kind)) << e.name << ": " << word;
      // The size check requires at least one digit after "tmp". find_first_not_of returns npos
      // only when every character from index 3 on is a digit. So plain "tmp" falls through to the
      // passing lookup and fails there.
      bool tmp = pass.size() > 3 && pass.compare(0, 3, "tmp") == 0 &&
                 pass.find_first_not_of("0123456789", 3) == std::string::npos;
      if (tmp) {
        // Only the digits after "tmp" remain here. "tmp0" yields 0 and fails the range check.
        int n = std::atoi(pass.c_str() + 3);
        EXPECT_TRUE(n >= 1 && n <= 255) << e.name << ": " << word;
      } else {
        EXPECT_TRUE(passings.count(pass)) << e.name << ": " << word;
      }
    }
  }
}

// Counts how many table rows carry each distinct non-null signature and requires those counts to
// match kSignatures exactly. A signature added to, dropped from or moved between rows changes this
// map.
TEST(BuiltinTable, UsesEachSignatureAsOftenAsTheInterpreter) {
  std::map<std::string, int> used;
  for (const BuiltinEntry& e : kBuiltins)
    if (e.signature) ++used[e.signature];

  std::map<std::string, int> expected;
  int total = 0;
  for (const SignatureUse& s : kSignatures) {
    // emplace returns false for a signature that is already in the map, so a duplicate row in
    // kSignatures is reported.
    EXPECT_TRUE(expected.emplace(s.signature, s.uses).second) << s.signature;
    total += s.uses;
    for (std::string_view name : s.examples) {
      const BuiltinEntry* e = Find(name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(Sig(*e), s.signature) << name;
    }
  }
  // Pins the size of the census itself. A new row in kSignatures must be matched by this count and
  // by the total below.
  EXPECT_EQ(expected.size(), 109u);
  EXPECT_EQ(total, 415);
  // Map equality needs the same set of signatures and the same count for each. A table signature
  // missing from kSignatures, or a census row no table row uses, both fail here.
  EXPECT_EQ(used, expected);
}

// Pins the exact numeric id of each name below. Moving a row's id breaks this test even when every
// other invariant still holds.
TEST(BuiltinTable, FixedIds) {
  const std::pair<const char*, int> ids[] = {
      {"Left", 1},
      {"Right", 2},
      {"Up", 3},
      {"Down", 4},
      {"PrevChar", 5},
      {"GetDrive", 260},
      {"Write", 274},
      {"WriteLine", 275},
      {"AbandonFile", 328},
      {"Warn", 333},
      {"Message", 334},
      {"AbandonFile+", 345},
      {"Str", 780},
      {"KeyName", 833},
      {"ChrSet", 854},
      {"GetMarkedText", 1034},
      {"GetHistoryStr", 1049},
      {"PickFile", 1054},
      {"DelStr", 1093},
      {"InsStr", 1094},
      {"CurrExt", 1114},
      {"RootPath", 1123},
      {"PickDrive", 1126},
      {"VersionStr", 1127},
      {"StripToken", 1133},
      {"StripFileToken", 1134},
      {"GetStrFromClipboard", 1137},
      // Query(OutputDriver) goes through this command.
      {"GetOutputDriver", 588},
  };
  // Each name must exist before its id is compared, so a renamed row stops the test at the assert.
  for (const auto& [name, id] : ids) {
    const BuiltinEntry* e = Find(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->id, id) << name;
  }
}

TEST(BuiltinTable, IdsAreUniqueAndStayOffReservedNumbers) {
  // Query/Set commands of run-time editor values that no row stands for.
  const std::set<int> valueIds = {
      514, 515, 950, 951, 936, 937, 447, 448, 394, 395, 549, 550, 551,
      552, 316, 317, 962, 963, 938, 939, 525, 796, 526, 797, 940, 575,
      865, 878, 555, 556, 363, 364, 306, 307, 941, 311, 312, 326, 327};
  // The compiler's own extended instructions.
  const std::set<int> helperIds = {768, 769, 770, 771, 772, 787, 788, 799, 800};

  // Ids of 0 and -1 are placeholders that skip the uniqueness and range checks. The last two
  // checks of this test pin exactly which names use them.
  std::set<int> seen;
  int maxId = 0;
  for (const BuiltinEntry& e : kBuiltins) {
    EXPECT_GE(e.id, -1) << e.name;
    if (e.id <= 0) continue;
    EXPECT_TRUE(seen.insert(e.id).second) << e.name << " " << e.id;
    // The closed range 144 to 255 is off limits to every positive id.
    EXPECT_FALSE(e.id >= 144 && e.id <= 255) << e.name << " " << e.id;
    EXPECT_FALSE(helperIds.count(e.id)) << e.name << " " << e.id;
    EXPECT_FALSE(valueIds.count(e.id)) << e.name << " " << e.id;
    maxId = std::max<int>(maxId, e.id);
  }
  // Pins the largest id in use. A new row numbered above 1402 must change this value.
  EXPECT_EQ(maxId, 1402);

  EXPECT_EQ(NamesWhere([](const BuiltinEntry& e) { return e.id == -1; }),
            std::set<std::string>{"Addr"});
  // The ten rows with id 0 are Unknown, Format and the eight Query, Set and Toggle commands.
  // SpecialKinds checks all ten as well.
  EXPECT_EQ(NamesWhere([](const BuiltinEntry& e) { return e.id == 0; }),
            AsSet("Unknown Format Query Toggle Set QueryInt QueryStr SetInt "
                  "SetStr ToggleInt"));
}

// For TY_STRING rows, the 12 names listed must have ids of 1024 or more, and every other string
// command must stay below 1024. These 12 are also pinned in FixedIds.
TEST(BuiltinTable, StringResultsBelowId1024FillTheBufferThemselves) {
  const std::set<std::string> copied = AsSet(
      "CurrExt DelStr GetHistoryStr GetMarkedText GetStrFromClipboard InsStr "
      "PickDrive PickFile RootPath StripFileToken StripToken VersionStr");
  for (const BuiltinEntry& e : kBuiltins) {
    if (e.resultType != TY_STRING) continue;
    if (copied.count(e.name)) {
      EXPECT_GE(e.id, 1024) << e.name;
    } else {
      EXPECT_LT(e.id, 1024) << e.name;
    }
  }
  // The loop above looks only at string rows, so a copied name whose type is not TY_STRING would
  // slip past it. Comparing this set with the list also demands that each listed name is a string
  // command.
  EXPECT_EQ(NamesWhere([](const BuiltinEntry& e) {
              return e.id >= 1024 && e.resultType == TY_STRING;
            }),
            copied);
}

// Checks each base in three ways: its low kind is BK_HAS_PLUS, it has no signature, and the next
// row is its variant, which has a signature and is BK_PLAIN. The second loop checks the reverse
// direction: every name ending in "+" directly follows its base.
TEST(BuiltinTable, PlusVariantsFollowTheirCommand) {
  std::set<std::string> bases = AsSet(kPlusBases);
  // AsSet would hide a name listed twice, so the size of the set is checked on its own.
  EXPECT_EQ(bases.size(), 64u);
  EXPECT_EQ(NamesWhere([](const BuiltinEntry& e) {
              return LowKind(e) == BK_HAS_PLUS;
            }),
            bases);
  for (const std::string& base : bases) {
    int i = IndexOf(base);
    ASSERT_GE(i, 0) << base;
    // A base in the last row would have no following row to read as its variant.
    ASSERT_LT(i + 1, kBuiltinCount) << base;
    const BuiltinEntry& variant = kBuiltins[i + 1];
    // The only command whose argument form is not named "...+".
    const std::string expected =
        base == "isAutoLoaded" ? "isAutoLoaded2" : base + "+";
    EXPECT_EQ(variant.name, expected);
    EXPECT_EQ(kBuiltins[i].signature, nullptr) << base;
    EXPECT_NE(variant.signature, nullptr) << variant.name;
    EXPECT_EQ(LowKind(variant), BK_PLAIN) << variant.name;
  }
  for (int i = 0; i < kBuiltinCount; ++i) {
    std::string_view name = kBuiltins[i].name;
    // Table names are never empty, as checked in the sort test, so back() is valid here.
    if (name.back() != '+') continue;
    // A "+" name in the first row would have no base before it.
    ASSERT_GT(i, 0);
    EXPECT_EQ(std::string(kBuiltins[i - 1].name) + "+", name);
    EXPECT_EQ(LowKind(kBuiltins[i - 1]), BK_HAS_PLUS) << name;
  }
}

// The BK_REPEAT flag must be set on exactly the kRepeatCommands rows. Across the table, kind may
// use only the low five bits plus BK_REPEAT, and the low kind may not exceed BK_FORMAT.
TEST(BuiltinTable, RepeatCountCommands) {
  EXPECT_EQ(NamesWhere([](const BuiltinEntry& e) {
              return (e.kind & BK_REPEAT) != 0;
            }),
            AsSet(kRepeatCommands));
  for (const BuiltinEntry& e : kBuiltins) {
    EXPECT_EQ(e.kind & ~(0x1F | BK_REPEAT), 0) << e.name;
    EXPECT_LE(LowKind(e), BK_FORMAT) << e.name;
    // A repeat command must be a plain kind and take no arguments.
    if (e.kind & BK_REPEAT) {
      EXPECT_EQ(LowKind(e), BK_PLAIN) << e.name;
      EXPECT_EQ(e.signature, nullptr) << e.name;
    }
  }
}

// internalOnly acts as a 0 or 1 marker, and the rows holding 1 must match the kInternalOnly list
// exactly.
TEST(BuiltinTable, InternalOnlyNames) {
  EXPECT_EQ(
      NamesWhere([](const BuiltinEntry& e) { return e.internalOnly == 1; }),
      AsSet(kInternalOnly));
  for (const BuiltinEntry& e : kBuiltins)
    EXPECT_LE(e.internalOnly, 1) << e.name;
}

// A non-null advice text marks the command, and an empty string still counts as advice. The final
// comparison requires exactly these 14 rows to carry advice, and each row's internalOnly value is
// checked too.
TEST(BuiltinTable, CommandsMissingOnThisPlatformCarryAdvice) {
  const struct {
    const char* name;
    const char* advice;
    int internalOnly;
  } rows[] = {
      {"AddrPageSize", "", 1},
      {"BuildPickBuffer", "See BuildPickBufferEx() command", 0},
      {"DecodeDTA", "See FFName() and related functions", 0},
      {"DecodePickBuffer", "See PBName() and related functions", 0},
      {"ExecCmd", "", 1},
      {"FindFirst", "See FindFirstFile() command", 0},
      {"FindNext", "See FindNextFile() command", 0},
      {"GetVideoInfo", "", 0},
      {"InByte", "", 0},
      {"Intr", "", 0},
      {"InWord", "", 0},
      {"OutByte", "", 0},
      {"OutWord", "", 0},
      {"SetDTA", "See FindFirstFile() and related functions", 0},
  };
  std::set<std::string> named;
  for (const auto& r : rows) {
    named.insert(r.name);
    const BuiltinEntry* e = Find(r.name);
    ASSERT_NE(e, nullptr) << r.name;
    ASSERT_NE(e->advice, nullptr) << r.name;
    EXPECT_STREQ(e->advice, r.advice) << r.name;
    EXPECT_EQ(e->internalOnly, r.internalOnly) << r.name;
  }
  EXPECT_EQ(
      NamesWhere([](const BuiltinEntry& e) { return e.advice != nullptr; }),
      named);
}

// Rows that are not TY_STRING must hold a capacity of 0. String rows default to 255 unless this
// map gives a smaller value, such as 12 for GetDateStr.
TEST(BuiltinTable, ResultCapacities) {
  const std::map<std::string, int> capacities = {
      {"ChrSet", 32},           {"Str", 32},        {"DecodeDTA", 80},
      {"DecodePickBuffer", 80}, {"FFDateStr", 12},  {"FFTimeStr", 12},
      {"GetDateStr", 12},       {"GetTimeStr", 12}, {"PBDateStr", 12},
      {"PBTimeStr", 12},        {"FFSizeStr", 15},  {"PBSizeStr", 15},
      {"VersionStr", 23}};
  for (const BuiltinEntry& e : kBuiltins) {
    int expected = 0;
    if (e.resultType == TY_STRING) {
      auto it = capacities.find(e.name);
      expected = it == capacities.end() ? 255 : it->second;
    }
    EXPECT_EQ(e.resultCapacity, expected) << e.name;
  }
  // The first loop gives every non-string row 0, whatever the map says. This loop makes sure every
  // name in the map is a string command, so an entry cannot sit there unchecked.
  for (const auto& [name, capacity] : capacities) {
    const BuiltinEntry* e = Find(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->resultType, TY_STRING) << name;
  }
}

// Addr is the only row with id -1, and its single parameter uses passing A. Unknown has id 0 and
// takes no arguments.
TEST(BuiltinTable, AddrAndUnknown) {
  const BuiltinEntry* addr = Find("Addr");
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(addr->id, -1);
  EXPECT_EQ(Sig(*addr), "var:A");
  EXPECT_EQ(addr->resultType, TY_INTEGER);

  const BuiltinEntry* unknown = Find("Unknown");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->id, 0);
  EXPECT_EQ(unknown->signature, nullptr);
}

// For each special row, the full kind (low kind plus flags), the id and the result type must
// match, and the row must have no signature. Format, Message, Warn, Write and WriteLine share
// BK_FORMAT but differ in id and result type.
TEST(BuiltinTable, SpecialKinds) {
  const struct {
    const char* name;
    int kind;
    int id;
    int32_t type;
  } rows[] = {
      {"Query", BK_QUERY, 0, TY_NONE},
      {"Toggle", BK_TOGGLE, 0, TY_INTEGER},
      {"Set", BK_SET, 0, TY_NONE},
      {"QueryInt", BK_QUERYINT, 0, TY_NONE},
      {"QueryStr", BK_QUERYSTR, 0, TY_NONE},
      {"SetInt", BK_SETINT, 0, TY_NONE},
      {"SetStr", BK_SETSTR, 0, TY_NONE},
      {"ToggleInt", BK_TOGGLEINT, 0, TY_INTEGER},
      {"Format", BK_FORMAT, 0, TY_STRING},
      {"Message", BK_FORMAT, 334, TY_NONE},
      {"Warn", BK_FORMAT, 333, TY_FLAG},
      {"Write", BK_FORMAT, 274, TY_NONE},
      {"WriteLine", BK_FORMAT, 275, TY_NONE},
  };
  std::set<std::string> named;
  for (const auto& r : rows) {
    named.insert(r.name);
    const BuiltinEntry* e = Find(r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->kind, r.kind) << r.name;
    EXPECT_EQ(e->id, r.id) << r.name;
    EXPECT_EQ(e->resultType, r.type) << r.name;
    EXPECT_EQ(e->signature, nullptr) << r.name;
  }
  // Duplicates ResultCapacities' default of 255 for Format, which has no entry of its own in that
  // map.
  EXPECT_EQ(Find("Format")->resultCapacity, 255);
  // Exactly these 13 rows have a low kind of BK_QUERY or above. A new row with a special kind must
  // be added to the rows list.
  EXPECT_EQ(
      NamesWhere([](const BuiltinEntry& e) { return LowKind(e) >= BK_QUERY; }),
      named);
}

// SubStr takes three arguments, and its final int:word is the optional one. For every row, the
// optional count may not exceed the parameter count, so a command without a signature must have an
// optional count of 0 or less.
TEST(BuiltinTable, OptionalArguments) {
  const BuiltinEntry* substr = Find("SubStr");
  ASSERT_NE(substr, nullptr);
  EXPECT_EQ(substr->optionalCount, 1);
  EXPECT_EQ(Words(substr->signature).back(), "int:word");
  for (const BuiltinEntry& e : kBuiltins)
    EXPECT_LE(e.optionalCount, ParamCount(e)) << e.name;
}

TEST(BuiltinTable, KeyBindableCommandsAreOneByteOpcodes) {
  // The repeat commands, plus further commands bound to keys, must all have ids from 1 to 143 and
  // no arguments. DelLine, PageUp and PageDown appear in both lists, so they are checked twice.
  std::vector<std::string> names = Words(kRepeatCommands);
  for (const char* n : {"BegLine", "EndLine", "BegFile", "EndFile", "CReturn",
                        "DelLine", "MarkBlockBegin", "MarkBlockEnd", "Cut",
                        "Copy", "Paste", "Undo", "Redo", "PageUp", "PageDown"})
    names.push_back(n);
  for (const std::string& n : names) {
    const BuiltinEntry* e = Find(n);
    ASSERT_NE(e, nullptr) << n;
    EXPECT_GE(e->id, 1) << n;
    EXPECT_LT(e->id, 144) << n;
    EXPECT_EQ(e->signature, nullptr) << n;
  }
  // A command that takes arguments is never reduced to a key's action byte.
  for (const BuiltinEntry& e : kBuiltins) {
    // Every argument-taking row except Addr, whose id is -1, needs an id of 256 or more. Together
    // with the check above, this keeps argument-taking commands out of ids 1 to 255.
    if (e.signature && e.id != -1) {
      EXPECT_GE(e.id, 256) << e.name;
    }
  }
}

}  // namespace
}  // namespace zk::format
