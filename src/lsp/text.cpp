/*
 * Keeps a text's bytes together with a table of line starts, rebuilt in full after every change. A
 * position maps to its byte by direct lookup in that table, and a byte maps back to its position
 * by binary search over it.
 */
#include "lsp/text.h"

#include <algorithm>
#include <utility>

namespace zk::lsp {

// starts_ begins with 0, so an empty text still has one line, and a CR LF pair makes a single
// break. Example: "a\r\nb\rc" gives starts 0, 3 and 5.
void Text::Index() {
  starts_.assign(1, 0);
  const std::string& b = bytes_;
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\r') {
      if (i + 1 < b.size() && b[i + 1] == '\n') ++i;
      starts_.push_back(i + 1);
    } else if (b[i] == '\n') {
      starts_.push_back(i + 1);
    }
  }
}

// Strips an LF and then a CR, so CR LF, a lone CR and a lone LF are all left out of the line.
size_t Text::LineEnd(int line) const {
  size_t end = line + 1 < LineCount() ? starts_[static_cast<size_t>(line) + 1] : bytes_.size();
  size_t start = starts_[static_cast<size_t>(line)];
  if (end > start && bytes_[end - 1] == '\n') --end;
  if (end > start && bytes_[end - 1] == '\r') --end;
  return end;
}

std::string_view Text::Line(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  size_t start = starts_[static_cast<size_t>(line)];
  return std::string_view(bytes_).substr(start, LineEnd(line) - start);
}

size_t Text::Offset(Pos p) const {
  if (p.line < 0) return 0;
  if (p.line >= LineCount()) return bytes_.size();
  size_t start = starts_[static_cast<size_t>(p.line)];
  size_t end = LineEnd(p.line);
  if (p.column <= 0) return start;
  return std::min(start + static_cast<size_t>(p.column), end);
}

// upper_bound finds the first start past the offset, and the line before it holds the offset;
// because starts_[0] is 0, that line is never negative.
Pos Text::PositionOf(size_t offset) const {
  offset = std::min(offset, bytes_.size());
  auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  int line = static_cast<int>(after - starts_.begin()) - 1;
  size_t start = starts_[static_cast<size_t>(line)];
  // An offset inside a CR LF pair stands at the end of its line.
  size_t end = LineEnd(line);
  return {line, static_cast<int>(std::min(offset, end) - start)};
}

// Offset clamps both ends, so a range past the text inserts at its end; each edit costs one rescan
// of the whole text.
void Text::Replace(Range r, std::string_view with) {
  size_t a = Offset(r.start);
  size_t b = Offset(r.end);
  if (b < a) std::swap(a, b);
  bytes_.replace(a, b - a, with);
  Index();
}

void Text::Assign(std::string bytes) {
  bytes_ = std::move(bytes);
  Index();
}

}  // namespace zk::lsp
