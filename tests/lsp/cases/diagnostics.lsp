# Every message of the compile becomes a diagnostic of the file it names:
# its number as the code, the severity from its class, the range of the
# token it stands at. An edit that mends the fault clears it.
=== file main.s
integer unused
proc Main()
  count = 1
end
=== transcript
initialize
open main.s
# The undefined name is fatal: the compile stops there.
diagnostics main.s [{"code": 2335, "severity": 1, "source": "zk32", "message": "Undefined symbol 'count' encountered", "range": $RANGE(2 2 2 7)}]
# Declare the name: the error goes; the notes of the names never used come.
change main.s 2 [{"range": $RANGE(1 11 1 11), "text": "\n  integer count"}]
diagnostics main.s [{"code": 2, "severity": 3, "tags": [1], "message": "~'count'", "range": $RANGE(2 10 2 15)}, {"code": 2, "message": "'unused' is assigned a value but never used", "range": $RANGE(0 8 0 14)}]
# A warning, by replacing the whole text.
change main.s 3 [{"text": "proc Main()\n  integer x\n  x = 4 / 0\n  Message(x)\nend\n"}]
diagnostics main.s [{"code": 1103, "severity": 2, "message": "Division by zero", "range": $RANGE(3 2 3 9)}]
change main.s 4 [{"range": $RANGE(2 10 2 11), "text": "2"}]
diagnostics main.s []
request shutdown
expect null
exit 0
