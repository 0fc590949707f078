# The outline of a file (its items with their extents, key assignments
# inside their keydef, the functions of a dll block), the foldable blocks
# and #if sections, and the names of the workspace's units.
=== file main.ui
config
  TabWidth = 4
endconfig
integer count, limit = 10
constant Red = 1
#define DEBUG 1
proc Main()
  if count > 0
    while count > 0
      count = count - 1
    endwhile
  endif
end Main
keydef ListKeys
  <Enter>  EndProcess(1)
  <Escape> EndProcess(0)
end
menu FileMenu()
  "&Save", SaveFile()
end
/* a comment
   over lines */
helpdef QuickRef
  "text"
end
datadef Data
  "line"
end
cmdmap Moves
  [BegLine] BegFile()
end
#ifdef DEBUG
<F2> Main()
#endif
dll "<user32.dll>"
  integer proc Beep(integer kind) : "MessageBeep"
end
=== transcript
initialize
open main.ui
diagnostics main.ui [{"code": 2}, {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1}]
request textDocument/documentSymbol {"textDocument": {"uri": "$URI(main.ui)"}}
expect [{"name": "config", "kind": 4, "range": $RANGE(0 0 2 9), "selectionRange": $RANGE(0 0 0 6)}, {"name": "count", "kind": 13, "detail": "integer", "range": $RANGE(3 8 3 13)}, {"name": "limit", "kind": 13, "range": $RANGE(3 15 3 25), "selectionRange": $RANGE(3 15 3 20)}, {"name": "Red", "kind": 14, "detail": "constant"}, {"name": "DEBUG", "kind": 14, "detail": "#define", "range": $RANGE(5 0 5 15)}, {"name": "Main", "kind": 12, "detail": "proc Main()", "range": $RANGE(6 0 12 8), "selectionRange": $RANGE(6 5 6 9)}, {"name": "ListKeys", "kind": 3, "range": $RANGE(13 0 16 3), "children": [{"name": "<Enter>", "kind": 20, "range": $RANGE(14 2 14 24)}, {"name": "<Escape>", "kind": 20}]}, {"name": "FileMenu", "kind": 10, "detail": "menu"}, {"name": "QuickRef", "kind": 15}, {"name": "Data", "kind": 18}, {"name": "Moves", "kind": 19}, {"name": "<F2>", "kind": 20, "range": $RANGE(32 0 32 11)}, {"name": "<user32.dll>", "kind": 2, "children": [{"name": "Beep", "kind": 12, "detail": "integer proc Beep(integer kind)"}]}]
request textDocument/foldingRange {"textDocument": {"uri": "$URI(main.ui)"}}
expect ["~contains", {"startLine": 0, "endLine": 1}, {"startLine": 6, "endLine": 11}, {"startLine": 7, "endLine": 10}, {"startLine": 8, "endLine": 9}, {"startLine": 13, "endLine": 15}, {"startLine": 20, "endLine": 21, "kind": "comment"}, {"startLine": 31, "endLine": 32}, {"startLine": 34, "endLine": 35}]
request workspace/symbol {"query": "menu"}
expect [{"name": "FileMenu", "kind": 10, "location": {"uri": "$URI(main.ui)", "range": $RANGE(17 5 17 13)}}]
request workspace/symbol {"query": "cnt"}
expect [{"name": "count", "kind": 13, "containerName": "integer count"}]
request shutdown
expect null
exit 0
