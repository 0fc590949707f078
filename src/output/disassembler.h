// A readable listing of a compiled macro file: its header, description,
// key tables, publics and bytecode. Damaged or truncated files are listed
// as far as they go, with a line saying what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::output {

// The listing of a whole file; `ok` is false when the file is damaged.
std::string ListMacroFile(const std::vector<uint8_t>& file, bool& ok);

// The listing of bytecode; `base` is the code offset of its first byte.
std::string ListCode(const uint8_t* code, size_t size, int32_t base = 0);

}  // namespace zk::output
