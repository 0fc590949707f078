# A file a main source includes is checked through that main, open or not:
# an include file opened alone shows no error for the names its main
# declares, and its own faults are reported on it. A file that no main
# includes is compiled as a main of its own.
=== file main.s
integer total
#include "lib.inc"
proc Main()
  total = Twice(21)
  Message(total)
end
=== file lib.inc
// Uses `total`, which main.s declares before including this file.
integer proc Twice(integer n)
  total = total + 1
  return (n * 2)
end
#include "sub/deep.inc"
=== file sub/deep.inc
// Included by lib.inc; names are taken from the main source's directory.
constant Deep = 3
=== file alone.inc
proc Helper()
  missing = 1
end
=== transcript
initialize
open lib.inc
diagnostics lib.inc []
request textDocument/hover {$AT(lib.inc 2 2)}
expect {"contents": {"kind": "markdown", "value": "~integer total"}, "range": $RANGE(2 2 2 7)}
request textDocument/hover {$AT(lib.inc 2 2)}
expect {"contents": {"value": "~declared in main.s at line 1"}}
request textDocument/definition {$AT(lib.inc 2 10)}
expect [{"uri": "$URI(main.s)", "range": $RANGE(0 8 0 13)}]
# A fault of the include file is reported on it, by the main's compile.
change lib.inc 2 [{"range": $RANGE(3 14 3 15), "text": "x"}]
diagnostics lib.inc [{"code": 2335, "message": "Undefined symbol 'x' encountered", "range": $RANGE(3 14 3 15)}]
change lib.inc 3 [{"range": $RANGE(3 14 3 15), "text": "2"}]
diagnostics lib.inc []
# The nested include, opened alone, has the same main.
open sub/deep.inc
diagnostics sub/deep.inc []
request textDocument/hover {$AT(sub/deep.inc 1 9)}
expect {"contents": {"value": "~constant Deep = 3"}}
# No main includes alone.inc: it is a main of its own.
open alone.inc
diagnostics alone.inc [{"code": 2335, "range": $RANGE(1 2 1 9)}]
# The main, opened: its unsaved text is what lib.inc is checked with.
# A file hears when it is edited, or when its diagnostics change.
open main.s
diagnostics main.s []
change main.s 2 [{"range": $RANGE(0 8 0 13), "text": "sum"}]
diagnostics main.s []
diagnostics lib.inc [{"code": 2335, "message": "Undefined symbol 'total' encountered", "range": $RANGE(2 2 2 7)}]
change main.s 3 [{"range": $RANGE(0 8 0 11), "text": "total"}]
diagnostics main.s []
diagnostics lib.inc []
request shutdown
expect null
exit 0
