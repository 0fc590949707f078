# The settings of the editor: initializationOptions and the `zk32` section
# of didChangeConfiguration name -d definitions, internal mode and main
# sources. A file two mains include is checked through the first main the
# settings name.
=== file main.s
#ifdef DEBUG
proc Trace() x = 1 end
#endif
#ifdef LEVEL
#if LEVEL > 2
  #error "too high"
#endif
#endif
proc Main()
  integer tab = cfgint(TabWidth)
  Message(tab)
end
=== file a.s
#include "common.inc"
proc Main() end
=== file b.s
integer shared
#include "common.inc"
proc Main() end
=== file common.inc
proc Use()
  shared = 1
end
=== transcript
initialize {"initializationOptions": {"defines": ["DEBUG"], "internal": true}}
open main.s
diagnostics main.s [{"code": 2335, "message": "Undefined symbol 'x' encountered", "range": $RANGE(1 13 1 14)}]
notify workspace/didChangeConfiguration {"settings": {"zk32": {"defines": ["LEVEL=3"], "internal": true}}}
diagnostics main.s [{"code": 2350, "message": "Error directive: too high", "range": $RANGE(5 9 5 19)}]
# Outside internal mode cfgint is no operand.
notify workspace/didChangeConfiguration {"settings": {"zk32": {"defines": []}}}
diagnostics main.s [{"code": 2204, "message": "Unknown operand 'cfgint'"}, {"code": 2302}]
notify workspace/didChangeConfiguration {"settings": {"zk32": {"defines": ["LEVEL=x", 5], "internal": "yes"}}}
notification window/logMessage {"type": 2, "message": "~\"defines\" holds something that is not a string"}
notification window/logMessage {"message": "~\"internal\" is not true or false"}
notification window/logMessage {"message": "~the definition 'LEVEL=x' is not NAME or NAME=NUMBER"}
# common.inc is included by a.s and b.s: the first by name checks it, and
# a.s declares no `shared`.
open common.inc
diagnostics common.inc [{"code": 2335, "message": "Undefined symbol 'shared' encountered"}]
notify workspace/didChangeConfiguration {"settings": {"zk32": {"mainSources": ["b.s"], "internal": true}}}
diagnostics common.inc []
request shutdown
expect null
exit 0
