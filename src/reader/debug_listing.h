// Reading the macro-debugger information back (for zkdis): the records of
// the block decoded into numbers, and their listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::reader {

// A hexadecimal field of a record; one written as asterisks (its value did
// not fit the width) is not known.
struct DebugField {
  bool known = false;
  int32_t value = 0;
  std::string text;  // as written, blanks taken off
};

struct DebugSource {
  DebugField number, date, time;
  std::string name;
};

struct DebugProcedure {
  DebugField source, number, start, end, count, first, type, kind;
  std::string name;
};

struct DebugVariable {
  DebugField source, address, type, size;
  std::string name;
};

struct DebugLine {
  DebugField source, offset, line;
};

struct DebugInfo {
  DebugField procedures, localDeclarations, globalDeclarations, lineCount, sourceCount;
  std::vector<DebugSource> sources;
  std::vector<DebugProcedure> procs;
  std::vector<DebugVariable> variables;
  std::vector<DebugLine> lines;
};

// True when `data` begins with the head of a debug block.
bool IsDebugBlock(const uint8_t* data, size_t size);
// Decodes a whole block; false with `why` when it is damaged.
bool ParseDebugBlock(const uint8_t* data, size_t size, DebugInfo& info, std::string& why);
// The block as zkdis lists it.
std::string ListDebugInfo(const DebugInfo& info);
// The file name part of source n's name ("#n" when there is none), for the
// line numbers beside the code.
std::string DebugSourceName(const DebugInfo& info, int32_t source);

}  // namespace zk::reader
