// The compiler's own small formatter: printf-like, with 16-bit `%d`/`%x`,
// 32-bit `%ld`/`%lx`, `%fs` for names, and a width rule that fills a field
// that is too narrow with asterisks instead of widening it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zk {

// One argument of the formatter: every argument is one 32-bit word, either a
// number or a text.
struct FmtArg {
  FmtArg(int32_t v) : number(v) {}
  FmtArg(uint32_t v) : number(static_cast<int32_t>(v)) {}
  FmtArg(int64_t v) : number(static_cast<int32_t>(v)) {}
  FmtArg(const char* s) : text(s) {}
  FmtArg(const std::string& s) : text(s.c_str()) {}
  int32_t number = 0;
  const char* text = nullptr;
};

using FmtArgs = std::initializer_list<FmtArg>;

std::string Format(const char* pattern, FmtArgs args = {});

}  // namespace zk
