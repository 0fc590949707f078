# Closing and saving: a closed file is read from the disk again, its
# unit's other open files are checked with that text, and the diagnostics
# of a unit no open file belongs to any more are cleared.
=== file main.s
integer total
#include "lib.inc"
proc Main()
  Message(Twice(total))
end
=== file lib.inc
integer proc Twice(integer n)
  return (n * 2 + total)
end
=== transcript
initialize
open lib.inc
diagnostics lib.inc []
open main.s
diagnostics main.s []
# Unsaved, main.s no longer declares `total`: lib.inc shows the fault.
change main.s 2 [{"range": $RANGE(0 8 0 13), "text": "sum"}]
diagnostics main.s []
diagnostics lib.inc [{"code": 2335, "message": "Undefined symbol 'total' encountered"}]
notify textDocument/didSave {"textDocument": {"uri": "$URI(main.s)"}}
# Closed without being written, main.s is read from the disk again.
notify textDocument/didClose {"textDocument": {"uri": "$URI(main.s)"}}
diagnostics lib.inc []
# The last open file of the unit closes: what it showed is cleared.
change lib.inc 2 [{"range": $RANGE(1 18 1 23), "text": "nothing"}]
diagnostics lib.inc [{"code": 2335, "message": "Undefined symbol 'nothing' encountered"}]
notify textDocument/didClose {"textDocument": {"uri": "$URI(lib.inc)"}}
diagnostics lib.inc []
# Opened again, from the text the editor sends.
open lib.inc
diagnostics lib.inc []
request shutdown
expect null
exit 0
