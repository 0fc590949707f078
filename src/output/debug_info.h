// Writing the macro-debugger information (option -v): a 50-byte head and
// short text records for the source files, the procedures, the variables
// and the code offsets of the source lines (their layout:
// format/debug_block.h). Appended to the compiled macro file after the
// bytecode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::output {

struct OutputState;

// One record's text: `fields` made by the formatter, then `name`. A text
// that the length byte cannot count loses the beginning of the name (a
// long path keeps its file name).
std::string DebugRecordText(const std::string& fields, const std::string& name);

// The whole block.
std::vector<uint8_t> DebugBlock(const OutputState& c);
// With -a in internal mode: a compiled macro file holding only the block.
void WriteDebugOnlyFile(OutputState& c);

}  // namespace zk::output
