// Every numbered message of the compiler: its number and its text pattern
// (filled by the formatter). Call sites name these constants and never
// spell a message text themselves.
#pragma once

namespace zk {

// The number is what CompileFrom collects and CheckLayout compares; the text is a pattern whose
// conversions, such as %s, %d and %fs, the formatter fills in order.
struct Msg {
  int number;
  const char* text;
};

namespace msg {

// Notes.
inline constexpr Msg kDeclaredNeverUsed{1, "'%fs' declared but never used"};
// Notes use numbers 1 to 7 in this table; the '%fs' conversion appears here as in 726.
inline constexpr Msg kAssignedNeverUsed{2, "'%fs' is assigned a value but never used"};
inline constexpr Msg kInfiniteLoop{3, "Possibly infinite loop"};
inline constexpr Msg kMenuTooWide{4, "Menu width may exceed screen width"};
// Takes two %s arguments, the key as written and then its other name.
inline constexpr Msg kKorKeyName{5, "KOR name for key <%s> is <%s>"};
inline constexpr Msg kMessageDirective{7, "Message directive: %s"};
// Shares 7 with kMessageDirective, so a list of numbers alone cannot tell the two apart; the same
// text appears again as fatal 323, kUnknownDirective.
inline constexpr Msg kUnknownDirectiveNote{7, "Unknown compiler directive '#%s'"};

// Warnings.
inline constexpr Msg kUsedBeforeInit{101, "Variable '%s' possibly used before initialization"};
// Warnings use 101 to 109 here.
inline constexpr Msg kDivisionByZero{103, "Division by zero"};
inline constexpr Msg kReturnValueExpected{104, "Return value expected"};
inline constexpr Msg kStringTruncated{105, "String truncated"};
inline constexpr Msg kDuplicateKey{106, "Duplicate key defined... ignored"};
inline constexpr Msg kTooManyElements{107, "Too many elements in array.... additional elements ignored"};
// Same shape as error kNotSupportedWin32 (227): a name and then extra text, ranked as a warning
// rather than an error.
inline constexpr Msg kNotUsedWin32{108, "'%s' not used in the Win32 version. %s"};
inline constexpr Msg kWarnDirective{109, "Warn directive: %s"};

// Errors.
inline constexpr Msg kInvalidOption{201, "Invalid option '%s'\n"};
// Errors use 201 to 231 here.
inline constexpr Msg kPublicParams{202, "Parameters not allowed for 'PUBLIC' procedures"};
inline constexpr Msg kUnknownKeywordName{203, "Unknown keyword '%s'"};
inline constexpr Msg kUnknownOperand{204, "Unknown operand '%s'"};
inline constexpr Msg kInvalidNumber{205, "invalid number"};
inline constexpr Msg kInvalidTabSet{206, "Invalid Tab Set"};
// Shares 206 with kInvalidTabSet; only the text differs.
inline constexpr Msg kInvalidCharSet{206, "Invalid Character Set"};
inline constexpr Msg kUnknownMenuOption{207, "Unknown menu option '%s'"};
inline constexpr Msg kBreakOutsideLoop{208, "'Break' statement only allowed in loops"};
inline constexpr Msg kConstantNotAllowed{210, "Constant identifier not allowed"};
inline constexpr Msg kConstantExpected{211, "constant expression expected"};
inline constexpr Msg kConstantStringRequired{212, "constant string required"};
inline constexpr Msg kUnknownKeyIn{213, "unknown key '%s' in <%s>"};
// The two 213 forms differ in context: kUnknownKeyIn names the key and the literal it appeared in,
// while this one names the key alone.
inline constexpr Msg kUnknownKey{213, "unknown key <%s>"};
inline constexpr Msg kDuplicateLabel{214, "duplicate label '%s'"};
inline constexpr Msg kTooManyKeys{216, "Too many keys in definition"};
inline constexpr Msg kRedeclaration{217, "Error in redeclaration of '%s'"};
inline constexpr Msg kNoSelectableOptions{220, "No selectable menu options defined"};
inline constexpr Msg kNotYetDeclared{221, "'%s' not yet declared"};
inline constexpr Msg kSizeNotKnown{222, "Size of '%s' not known"};
inline constexpr Msg kValueOutOfRange{223, "Value out of range"};
inline constexpr Msg kDeclaredNotDefined{224, "'%fs' declared but not defined"};
// Two %d arguments, origin first and destination second.
inline constexpr Msg kUndefinedFixup{225, "Undefined Fixup  Origin: %d   Destination: %d"};
inline constexpr Msg kComparisonRequired{226, "Comparison required in expression"};
inline constexpr Msg kNotSupportedWin32{227, "'%s' not supported in the Win32 version. %s"};
inline constexpr Msg kBurnInFailed{228, "Error burning in configuration in '%s'"};
inline constexpr Msg kUnknownWarning{229, "Unknown warning parameter '%s'"};
inline constexpr Msg kIncompatibleModifier{230, "Incompatible modifier '%s'"};
// The limit 64 is written into the text itself; no argument carries it.
inline constexpr Msg kTooManyCmdMapEntries{231, "Too many entries in cmdmap '%s' (64 at most)"};

// Fatal errors.
inline constexpr Msg kTimeOfDay{300, "Unknown error getting current time-of-day"};
// Two %s arguments: the action first, then the file name.
inline constexpr Msg kCannotDo{301, "Cannot %s '%s'"};
inline constexpr Msg kTypeMismatch{302, "type mismatch error"};
inline constexpr Msg kDeclarationsBeforeConfig{303, "No declarations allowed before configuration"};
inline constexpr Msg kOutOfMemory{304, "Out of Memory"};
inline constexpr Msg kErrorOpening{305, "Error opening file '%s'"};
inline constexpr Msg kErrorCreating{306, "Error creating file '%s'"};
inline constexpr Msg kErrorClosing{307, "Error closing file '%s'"};
inline constexpr Msg kErrorWriting{308, "Error writing file '%s'"};
inline constexpr Msg kErrorReading{309, "Error reading file '%s'"};
inline constexpr Msg kSeekError{310, "Seek error in file '%s'"};
inline constexpr Msg kErrorRenaming{311, "Error renaming '%s' to '%s'"};
inline constexpr Msg kErrorErasing{312, "Error erasing file '%s'"};
inline constexpr Msg kNoFilesMatching{313, "No files matching: '%s'"};
inline constexpr Msg kDiskFull{314, "Disk full"};
inline constexpr Msg kTooManyPublics{315, "Too many publics"};
inline constexpr Msg kTooManyMenuOptions{316, "Too many menu options"};
inline constexpr Msg kTooManyFilesOpen{317, "Too many files open"};
inline constexpr Msg kVariableNotFound{318, "Variable '%s' not found"};
inline constexpr Msg kBadMouseBlockType{319, "Unrecognized value for MouseBlockType"};
// Shares 319 with kBadMouseBlockType.
inline constexpr Msg kNotInConfig{319, "Option may not be set within Config/EndConfig"};
inline constexpr Msg kConfigAreaNotFound{320, "Configuration area not found"};
inline constexpr Msg kVersionMismatch{321, "Version number mismatch"};
inline constexpr Msg kFilenameExpected{322, "filename expected"};
inline constexpr Msg kUnknownDirective{323, "Unknown compiler directive '#%s'"};
// 323 covers three texts: an unknown directive, a stray #endif-type directive and an unbalanced
// #if nest.
inline constexpr Msg kNoIfDirective{323, "No #if directive"};
inline constexpr Msg kUnmatchedIf{323, "Unmatched #if/#endif directives"};
inline constexpr Msg kTooManyMessages{324, "Too many warnings/errors"};
inline constexpr Msg kInvalidParameterType{325, "Invalid parameter type"};
inline constexpr Msg kUnexpectedEof{326, "Unexpected end-of-file"};
// Takes %s for what was left open and then two %d inside the parentheses after "started at".
inline constexpr Msg kUnexpectedEofIn{326, "Unexpected end of file in %s started at (%d,%d)"};
inline constexpr Msg kDuplicateIdentifier{327, "duplicate identifier '%fs'"};
inline constexpr Msg kInvalidUse{328, "Invalid use of identifier '%s'"};
inline constexpr Msg kInvalidStringLength{329, "invalid string length"};
inline constexpr Msg kStringNotTerminated{330, "String not terminated"};
inline constexpr Msg kKeyNotClosed{331, "Key not closed"};
inline constexpr Msg kMacroTooLong{332, "Macro too long"};
inline constexpr Msg kSyntaxError{333, "syntax error"};
// Shares 333 with kSyntaxError.
inline constexpr Msg kInvalidOperation{333, "invalid operation"};
inline constexpr Msg kUnknownCommand{334, "Unknown command '%s'"};
inline constexpr Msg kUndefinedSymbol{335, "Undefined symbol '%s' encountered"};
inline constexpr Msg kTypeExpected{336, "'%s' type expected"};
inline constexpr Msg kLocalStringLength{336, "length required for local strings"};
inline constexpr Msg kIdentifierExpected{336, "identifier '%s' expected"};
// 336 is shared by eight "expected" texts; kExpected is the general form whose %s names what was
// expected.
inline constexpr Msg kProcHeaderExpected{336, "'integer', 'string', or 'proc' expected"};
inline constexpr Msg kConfigVariableExpected{336, "configuration variable expected"};
inline constexpr Msg kNumericExpected{336, "numeric expression expected"};
inline constexpr Msg kExpected{336, "%s expected"};
inline constexpr Msg kKeywordExpected{336, "'%s' keyword expected"};
inline constexpr Msg kFixupOverflow{337, "Fixup table overflow"};
inline constexpr Msg kReassignConstString{338, "cannot reassign constant string parameter"};
inline constexpr Msg kCannotCreateWorkFile{339, "Cannot create work file"};
inline constexpr Msg kOutOfRange{340, "Out of range"};
// Shares 340 with kOutOfRange.
inline constexpr Msg kConstantOutOfRange{340, "constant out of range"};
inline constexpr Msg kRoutineExpected{341, "Procedure, Menu, or KeyDef expected"};
inline constexpr Msg kReservedKeyword{342, "Reserved keyword '%s'"};
inline constexpr Msg kProcOrMenuNotFound{343, "Procedure or Menu '%s' not found"};
inline constexpr Msg kStringOrNumericExpected{345, "String or Numeric expression expected"};
inline constexpr Msg kInvalidCharacter{346, "Invalid character '%s' (0x%x)"};
inline constexpr Msg kInvalidJump{348, "Invalid jump"};
inline constexpr Msg kJumpTooFar{349, "Jump exceeds 32767"};
inline constexpr Msg kErrorDirective{350, "Error directive: %s"};
inline constexpr Msg kNestingTooDeep{351, "Nesting exceeds %d levels"};
// %ld needs a long argument; passing an int here would not match the conversion.
inline constexpr Msg kDescriptionTooLong{352, "Description exceeds %ld bytes"};
inline constexpr Msg kTooManyDescriptionLines{352, "Description exceeds %ld lines"};
inline constexpr Msg kOutputIsSource{353, "Output '%s' would overwrite the source"};
// Shares 353 with kOutputIsSource; both take the output name.
inline constexpr Msg kOutputIsOutput{353, "Output '%s' would overwrite another output"};
inline constexpr Msg kListNotText{354, "List file '%s' is not text"};
inline constexpr Msg kListNamesItself{355, "List file '%s' names itself"};
// Shares 355 with kListNamesItself but takes %d before %s: the depth first, then the file name.
inline constexpr Msg kListsTooDeep{355, "List files nested more than %d deep at '%s'"};

// Internal errors (347).
inline constexpr Msg kRangeTooLarge{347, "Range of loop or goto > 32k, please reduce size"};
// All internal errors share 347, so only their texts set them apart.
inline constexpr Msg kInvalidAssignment{347, "Invalid assignment"};
inline constexpr Msg kLocalDataTooLarge{347, "Local data exceeds 32767 bytes"};
inline constexpr Msg kInvalidConfigType{347, "Invalid config type"};
inline constexpr Msg kInvalidConfigString{347, "Invalid config string"};
inline constexpr Msg kIncludeError{347, "#include error"};
inline constexpr Msg kInvalidFileHandle{347, "Invalid file handle"};
inline constexpr Msg kTooManyFiles{347, "Too many files"};
inline constexpr Msg kInvalidUnary{347, "Invalid Unary modifier"};
inline constexpr Msg kInvalidConstantOperator{347, "Invalid constant operator"};
inline constexpr Msg kFixupError{347, "Fixup error"};
inline constexpr Msg kInvalidMenuOption{347, "Invalid menu option"};
inline constexpr Msg kWarningIndexOutOfRange{347, "Warning index out of range"};
inline constexpr Msg kUnknownKeyword{347, "Unknown keyword"};
// Begins and ends with a newline and takes five arguments, in order %s, %d, %d, %s, %d.
inline constexpr Msg kLdlitintOffset{347, "\n(%s:%d:%d) LDLITINT %s may not work with offset: %d\n"};
// No conversions; it ends with a newline like kLdlitintOffset.
inline constexpr Msg kFollowedByPushint{347, "Followed by PUSHINT\n"};

}  // namespace msg

// Plain (unnumbered) texts.
namespace text {
// These texts have no number, so they never appear in a compile's message numbers.
inline constexpr const char* kCompilingMultiple = "Compiling multiple files...";
inline constexpr const char* kNoSourceFile = "No source file specified";
// Some texts end in a newline and some do not; the newline belongs to the text, so it is not added
// where these are used.
inline constexpr const char* kCantBurninMultiple = "Can't burnin multiple files\n";
inline constexpr const char* kBurninNeedsSingle =
    "Option burnin needs a single source file, @ is invalid here\n";
// Takes %d then %s: the error code first, then the name.
inline constexpr const char* kSpawnError = "error %d on %s\n";
inline constexpr const char* kWritingOutput = "Writing output to file '%s'";
// The allowed range after "Value out of range" in a configuration section.
inline constexpr const char* kRangeLine = "min %d  max %d  actual %d\n";
// Installing an interface.
inline constexpr const char* kBurningInto = "Burning configuration into file '%s'";
inline constexpr const char* kBurnedIn = "Installation successful! Interface burned into editor.";
inline constexpr const char* kBurnInContinuing = "Unable to burn in interface - continuing...";
// Ends with a space and no newline, so an answer typed after it stays on the same line.
inline constexpr const char* kAskSeparateFiles =
    "Create separate automatically-loaded interface file(s) instead? [Y/N] ";
inline constexpr const char* kSeparateFilesCreated =
    "Installation successful! Separate interface file(s) created.";
inline constexpr const char* kCreatingInterfaceFile = "Creating separate user-interface file '%s'";
// Takes one %s, although the text speaks of several files.
inline constexpr const char* kCreatingSettingsFile = "Creating separate settings files '%s'";
}  // namespace text

}  // namespace zk
