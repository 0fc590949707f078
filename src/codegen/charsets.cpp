/*
 * Builds 256-bit character sets and tab sets from the string argument of chrset/tabset, and reads
 * the string lengths and constant strings that declarations need. CompileCharSet parses the
 * argument first. For a constant string, BuildCharSet or BuildTabSet fill a 32-byte set at compile
 * time, with ReadSetChar decoding each member, and the set's literal replaces the string's code.
 * Any other string gets code that builds the set at run time through BI_CHRSET into a 32-byte
 * temporary.
 */
#include "codegen/charsets.h"

#include "base/text.h"
#include "codegen/builtins.h"
#include "codegen/emit.h"
#include "codegen/expr.h"
#include "codegen/state.h"

namespace zk::codegen {

using namespace format;
using namespace base;
using namespace frontend;
using base::ReportAt;
using base::StrToInt;
using base::ToLower;

namespace {

constexpr int kSetBytes = 32;  // a set of 256 character codes, a bit each

// Bit v lives in byte v/8 at bit v%8, so code 65 is byte 8, bit 1. Callers check lo and hi against
// kCharMax before calling.
void Put(uint8_t* set, int lo, int hi, bool remove) {
  for (int v = lo; v <= hi; ++v) {
    if (remove)
      set[v / 8] = static_cast<uint8_t>(set[v / 8] & ~(1 << (v % 8)));
    else
      set[v / 8] = static_cast<uint8_t>(set[v / 8] | (1 << (v % 8)));
  }
}

// The text is a list of decimal stops separated by spaces: "9 17" sets bits 9 and 17. The first
// bad stop reports and stops, keeping the bits set so far.
void BuildTabSet(base::BaseState& c, const std::string& text, uint8_t* set, const Position& at) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int used = 0;
    int32_t value = StrToInt(10, std::string_view(text).substr(i), &used);
    if (value < 1 || value > kCharMax) {
      ReportAt(c, msg::kInvalidTabSet, at);
      return;
    }
    Put(set, value, value, false);
    i += static_cast<size_t>(used);
  }
}

// A leading '~' sets every code first, and the members listed are then cleared. For example,
// "~a-c" leaves all but three codes set.
void BuildCharSet(base::BaseState& c, const std::string& text, uint8_t* set, const Position& at) {
  size_t i = 0;
  bool remove = false;
  if (!text.empty() && text[0] == '~') {
    Put(set, 0, kCharMax, false);
    remove = true;
    i = 1;
  }
  while (i < text.size()) {
    int lo = ReadSetChar(text, i);
    int hi = lo;
    // A '-' starts a range only when a character follows it. A trailing '-' is read as a member on
    // the next pass.
    if (i < text.size() && text[i] == '-' && i + 1 < text.size()) {
      ++i;
      hi = ReadSetChar(text, i);
    }
    // A bad escape gives -1, and a reversed range such as "z-a" is refused. The first error ends
    // the build.
    if (lo < 0 || hi < 0 || lo > kCharMax || hi > kCharMax || hi < lo) {
      ReportAt(c, msg::kInvalidCharSet, at);
      return;
    }
    Put(set, lo, hi, remove);
  }
}

}  // namespace

// The caller guarantees cursor < size. The cursor always moves past what was read, even on -1.
int ReadSetChar(const std::string& text, size_t& cursor) {
  int ch = static_cast<unsigned char>(text[cursor++]);
  if (ch != '\\') return ch;
  if (cursor >= text.size()) return -1;
  ch = static_cast<unsigned char>(text[cursor++]);
  // Letter escapes ignore case. Any other escaped character stands for itself, so "\-" gives '-'.
  switch (ToLower(ch)) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 't': return '\t';
    case 'n': return '\n';
    case 'v': return '\v';
    case 'f': return '\f';
    case 'r': return '\r';
    case 'd':
    case 'x':
    case 'o': {
      // \dNNN decimal, \xNN hexadecimal, \oNNN octal: exactly that many digits.
      int radix = ToLower(ch) == 'd' ? 10 : ToLower(ch) == 'x' ? 16 : 8;
      int width = radix == 16 ? 2 : 3;
      int used = 0;
      int32_t value = StrToInt(radix, std::string_view(text).substr(cursor), &used, width);
      cursor += static_cast<size_t>(used);
      // "\x4" followed by a non-digit reads one digit where two are needed and returns -1.
      if (used != width) return -1;
      return value;
    }
    default:
      return ch;
  }
}

void CompileCharSet(ParseState& c, bool isTabSet, Operand& op) {
  NextToken(c);
  ExpectToken(c, TK_LPAREN);
  Position at = TokenPosition(c);
  // The mark lets the string's code be cut again once it proves constant.
  int32_t mark = c.code.length;
  ParseStringExpr(c, op);
  if (!op.constant) {
    // A tab set reports here but still compiles the run-time path.
    if (isTabSet) ReportAt(c, msg::kConstantStringRequired, at);
    PushAccumulator(c);
    LoadTempAddress(c, kSetBytes);
    EmitOpcode(c, OP_SWAP);
    EmitOpcode(c, OP_PUSHSTR);
    EmitExtOpcode(c, BI_CHRSET);
    ExpectToken(c, TK_RPAREN);
    op.type = TY_STRING;
    op.length = kSetBytes;
    return;
  }
  // Every character counts, also in a literal longer than a string value.
  std::string text = op.text;
  ReleaseOperand(op);
  // Cuts the string literal, so the set's literal takes its place at the mark.
  SetCodeLength(c, mark);
  uint8_t set[kSetBytes] = {};
  if (!text.empty()) {
    if (isTabSet)
      BuildTabSet(c, text, set, at);
    else
      BuildCharSet(c, text, set, at);
  }
  ExpectToken(c, TK_RPAREN);
  op.start = mark;
  op.type = TY_STRING;
  op.constant = 1;
  op.length = kSetBytes;
  // The raw 32 bytes may hold zeros, so the length is given explicitly.
  op.text.assign(reinterpret_cast<const char*>(set), kSetBytes);
  op.owned = 1;
  EmitStringLiteral(c, kSetBytes, op.text);
}

int32_t ReadStringLength(ParseState& c) {
  Position at = TokenPosition(c);
  int32_t value = ParseConstant(c);
  // An out-of-range length is reported but still returned.
  if (value < 0 || value > kStringMax) ReportAt(c, msg::kInvalidStringLength, at);
  return value;
}

int32_t ConstantStringLength(ParseState& c) {
  Operand op;
  int32_t length = ParseConstString(c, op);
  ReleaseOperand(op);
  return length;
}

int32_t ReadConstantStringInto(ParseState& c, std::string& out) {
  int32_t mark = c.code.length;
  Operand op;
  int32_t length = ParseConstString(c, op);
  out = op.text;
  ReleaseOperand(op);
  // Unlike ConstantStringLength, this rewinds the code so that the literal leaves the code.
  SetCodeLength(c, mark);
  return length;
}

}  // namespace zk::codegen
