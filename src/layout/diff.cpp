/*
 * Turns a layout result into a unified diff by pairing each source line with its result line
 * through the line map. Each line becomes a step, equal when its whole text with line end is
 * unchanged. Changed steps are gathered into hunks with `context` equal lines around them.
 */
#include "layout/diff.h"

#include <algorithm>
#include <vector>

#include "layout/scan.h"

namespace zk::layout {

namespace {

// One line of the source: kept as it is, changed, or dropped.
struct Step {
  int from = 0;   // line of the source
  int to = -1;    // line of the result, -1 when dropped
  // Set only for a kept line whose text, line end included, is the same in source and result.
  bool same = false;
};

}  // namespace

std::string UnifiedDiff(std::string_view source, const LayoutResult& result,
                        const std::string& name, int context) {
  if (source == result.text) return {};
  std::vector<Line> in = SplitLines(source);
  std::vector<Line> out = SplitLines(result.text);
  auto whole = [](std::string_view text, const Line& l) {
    return text.substr(l.start, l.next - l.start);
  };
  std::vector<Step> steps;
  for (size_t l = 0; l < result.lineMap.size(); ++l) {
    Step s;
    s.from = static_cast<int>(l);
    s.to = result.lineMap[l];
    s.same = s.to >= 0 && whole(source, in[l]) == whole(result.text, out[static_cast<size_t>(s.to)]);
    steps.push_back(s);
  }
  const int last = static_cast<int>(steps.size()) - 1;
  auto put = [&](std::string& text, char mark, std::string_view all, const Line& l) {
    text += mark;
    text += whole(all, l);
    if (l.next == l.end) text += "\n\\ No newline at end of file\n";
  };

  std::string diff = "--- a/" + name + "\n+++ b/" + name + "\n";
  int i = 0;
  while (i <= last) {
    if (steps[static_cast<size_t>(i)].same) {
      ++i;
      continue;
    }
    // A hunk: this change and the ones within 2 × context lines of it.
    int begin = std::max(0, i - context);
    int end = i;
    for (int k = i; k <= last; ++k) {
      if (steps[static_cast<size_t>(k)].same) {
        // Up to 2 × context equal lines join two changes into one hunk; e.g. with context 3,
        // changes at steps 10 and 17 share a hunk, changes at 10 and 18 do not.
        if (k - end > 2 * context) break;
        continue;
      }
      end = k;
    }
    end = std::min(last, end + context);
    // Each source line in the range is context or removed, so the old count is the range's length.
    int oldCount = end - begin + 1;
    int newFirst = -1;
    int newCount = 0;
    int newBefore = 0;  // lines of the result before the hunk
    for (int k = 0; k < begin; ++k) newBefore += steps[static_cast<size_t>(k)].to >= 0 ? 1 : 0;
    for (int k = begin; k <= end; ++k) {
      const Step& s = steps[static_cast<size_t>(k)];
      if (s.to < 0) continue;
      if (newFirst < 0) newFirst = s.to;
      ++newCount;
    }
    // An empty new range is numbered by the result line it follows, newBefore.
    diff += "@@ -" + std::to_string(begin + 1) + "," + std::to_string(oldCount) + " +" +
            std::to_string(newCount ? newFirst + 1 : newBefore) + "," +
            std::to_string(newCount) + " @@\n";
    for (int k = begin; k <= end;) {
      const Step& s = steps[static_cast<size_t>(k)];
      if (s.same) {
        put(diff, ' ', source, in[static_cast<size_t>(s.from)]);
        ++k;
        continue;
      }
      int run = k;
      while (run <= end && !steps[static_cast<size_t>(run)].same) ++run;
      // A run of changed steps lists all its removed lines before its added ones; dropped lines
      // add none.
      for (int m = k; m < run; ++m) put(diff, '-', source, in[static_cast<size_t>(steps[static_cast<size_t>(m)].from)]);
      for (int m = k; m < run; ++m) {
        const Step& c = steps[static_cast<size_t>(m)];
        if (c.to >= 0) put(diff, '+', result.text, out[static_cast<size_t>(c.to)]);
      }
      k = run;
    }
    i = end + 1;
  }
  return diff;
}

}  // namespace zk::layout
