# Names are found whatever their letter case, as the compiler finds them;
# a file the editor has not opened is named as the disk spells it, also
# when its diagnostics are cleared.
=== file Main.s
#include "UTIL.INC"
proc Main()
  Message(Twice(2))
end
=== file Util.inc
integer proc Twice(integer n)
  return (n * x)
end
=== transcript
initialize
open Main.s
diagnostics Main.s []
diagnostics Util.inc [{"code": 2335, "message": "Undefined symbol 'x' encountered", "range": $RANGE(1 14 1 15)}]
request textDocument/definition {$AT(Main.s 2 12)}
expect [{"uri": "$URI(Util.inc)", "range": $RANGE(0 13 0 18)}]
notify textDocument/didClose {"textDocument": {"uri": "$URI(Main.s)"}}
diagnostics Util.inc []
request shutdown
expect null
exit 0
