// A source text as the language server holds it: the bytes of an 8-bit
// text (as the compiler reads them) with the starts of its lines, so that a
// position (line and column, both from 0) finds its byte and back. A column
// counts bytes; the protocol's reader maps each UTF-16 code unit of the
// editor's text to one byte (see encoding.h), so the editor's columns and
// these are the same numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zk::lsp {

struct Pos {
  int line = 0;
  int column = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
  friend auto operator<=>(const Pos&, const Pos&) = default;
};

struct Range {
  Pos start;
  Pos end;
  friend bool operator==(const Range&, const Range&) = default;
  bool Contains(Pos p) const { return !(p < start) && !(end < p); }
};

class Text {
 public:
  Text() { Index(); }
  explicit Text(std::string bytes) : bytes_(std::move(bytes)) { Index(); }

  const std::string& Bytes() const { return bytes_; }
  // Lines end at CR LF, a lone CR or a lone LF, as the compiler counts
  // them; a text has at least one line.
  int LineCount() const { return static_cast<int>(starts_.size()); }
  // A line without its line end ("" past the last line).
  std::string_view Line(int line) const;
  // The byte of a position; a column past the end of its line means the
  // line's end, a line past the last one the end of the text.
  size_t Offset(Pos p) const;
  Pos PositionOf(size_t offset) const;

  // Replaces the bytes of a range (start before end, else they are
  // swapped) by `with`.
  void Replace(Range r, std::string_view with);
  void Assign(std::string bytes);

 private:
  void Index();
  size_t LineEnd(int line) const;  // before its line break

  std::string bytes_;
  std::vector<size_t> starts_;
};

}  // namespace zk::lsp
