/*
 * Expands the ZK_OPCODES table into OpcodeInfo rows, dropping its short-form and negation columns;
 * the rows are offered as a span or found by code through a linear search.
 */
#include "format/opcodes.h"

namespace zk::format {

namespace {

const OpcodeInfo kOpcodes[] = {
#define ZK_OPCODE_INFO(code, name, layout, shortForm, negation, pops, pushes, path, meaning) \
  {code, #name, OperandLayout::layout, pops, pushes, Path::path, meaning},
    ZK_OPCODES(ZK_OPCODE_INFO)
#undef ZK_OPCODE_INFO
};

}  // namespace

std::span<const OpcodeInfo> AllOpcodes() { return kOpcodes; }

const OpcodeInfo* FindOpcode(int code) {
  for (const OpcodeInfo& info : kOpcodes)
    if (info.code == code) return &info;
  return nullptr;
}

}  // namespace zk::format
