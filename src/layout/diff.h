// The changes of a layout as a unified diff, which `patch -p1` and
// `git apply` take. The layout moves no line, so the diff follows from its
// line map and needs no search.
#pragma once

#include <string>
#include <string_view>

#include "layout/layout.h"

namespace zk::layout {

// The diff from `source` to `result.text`, with `context` unchanged lines
// around each change, headed `--- a/NAME` and `+++ b/NAME`; empty when
// nothing changes. Lines keep their own line ends; a source that ends
// without one is marked "\ No newline at end of file".
std::string UnifiedDiff(std::string_view source, const LayoutResult& result,
                        const std::string& name, int context = 3);

}  // namespace zk::layout
