// The macro-debugger information (option -v), appended to the compiled
// macro file after the bytecode (or, with -a in internal mode, a file of
// its own): the 50-byte head of a compiled file with image kind
// IMAGE_DEBUG, then short text records, each a length byte and the text.
//
// The records, in this order: the summary; one per source file; one per
// procedure; one per variable, a procedure's own together; one per source
// line. Each begins with fixed fields as the formatter writes them
// (hexadecimal, lower case, right-aligned in its width; a value that does
// not fit is written as asterisks); the records of source files,
// procedures and variables end with a name.
#pragma once

#include <array>
#include <cstddef>

#include "format/compiled_file.h"

namespace zk::format {

constexpr size_t kDebugHeadSize = kMacroHeaderSize;
constexpr size_t kDebugRecordMax = 255;  // a record's length is one byte

// The fields of the records, as the formatter's patterns.
// The summary: procedures, local and global declarations, lines, sources.
constexpr char kDebugSummaryFields[] = "%4x%4x%4x%4x%4x";
// A source file: its number, DOS date and time; then its full name.
constexpr char kDebugSourceFields[] = "%4x%4lx%4lx";
// A procedure: its source, number, first and last code offsets, the count
// and the first of its variables, its result type and kind; then its name.
constexpr char kDebugProcedureFields[] = "%2x%4x%4x%4x%4x%4x%4x%4x";
// A variable: its source, address (a frame offset for a local), type and
// size; then its name.
constexpr char kDebugVariableFields[] = "%2x%8x%4x%4x";
// A source line: its source, the code offset where it begins, its number.
constexpr char kDebugLineFields[] = "%2x%4x%4x";

// How many fields a pattern holds.
constexpr size_t DebugFieldCount(const char* pattern) {
  size_t n = 0;
  for (const char* p = pattern; *p; ++p) n += *p == '%';
  return n;
}

// The width of the field whose '%' is at `p`; `p` is left on its last
// digit.
constexpr int DebugFieldWidth(const char*& p) {
  int w = 0;
  while (p[1] >= '0' && p[1] <= '9') w = w * 10 + (*++p - '0');
  return w;
}

// The widths of a pattern's fields, in their order.
template <size_t N>
constexpr std::array<int, N> DebugFieldWidths(const char* pattern) {
  std::array<int, N> widths{};
  size_t i = 0;
  for (const char* p = pattern; *p; ++p)
    if (*p == '%') widths[i++] = DebugFieldWidth(p);
  return widths;
}

// The length of a pattern's fields.
constexpr size_t DebugFieldsLength(const char* pattern) {
  size_t length = 0;
  for (const char* p = pattern; *p; ++p)
    if (*p == '%') length += static_cast<size_t>(DebugFieldWidth(p));
  return length;
}

// A line record holds its fields alone, and no other record is as short.
constexpr size_t kDebugLineRecordSize = DebugFieldsLength(kDebugLineFields);

}  // namespace zk::format
