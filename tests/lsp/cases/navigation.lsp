# Definition, references, highlights and rename of the names of the
# sources, through include files and unsaved buffers; rename refuses a
# name that would clash or that is reserved.
=== file main.s
#include "util.inc"
integer counter
forward proc Bump(integer step)
proc Main()
  integer n = 2
  Bump(n)
  Message(counter, Twice(n))
end
proc Bump(integer step)
  counter = counter + step
end Bump
=== file util.inc
integer proc Twice(integer x)
  return (x * 2)
end
=== transcript
initialize
open main.s
diagnostics main.s []
request textDocument/definition {$AT(main.s 6 21)}
expect [{"uri": "$URI(util.inc)", "range": $RANGE(0 13 0 18)}]
# The definition, not the forward declaration.
request textDocument/definition {$AT(main.s 5 3)}
expect [{"uri": "$URI(main.s)", "range": $RANGE(8 5 8 9)}]
request textDocument/definition {$AT(main.s 0 12)}
expect [{"uri": "$URI(util.inc)", "range": $RANGE(0 0 0 0)}]
request textDocument/definition {$AT(main.s 6 4)}
expect null
request textDocument/references {$AT(main.s 5 3), "context": {"includeDeclaration": true}}
expect [{"uri": "$URI(main.s)", "range": $RANGE(2 13 2 17)}, {"range": $RANGE(5 2 5 6)}, {"range": $RANGE(8 5 8 9)}, {"range": $RANGE(10 4 10 8)}]
request textDocument/references {$AT(main.s 5 3), "context": {"includeDeclaration": false}}
expect [{"range": $RANGE(5 2 5 6)}, {"range": $RANGE(10 4 10 8)}]
request textDocument/references {$AT(main.s 6 21), "context": {"includeDeclaration": true}}
expect [{"uri": "$URI(util.inc)", "range": $RANGE(0 13 0 18)}, {"uri": "$URI(main.s)", "range": $RANGE(6 19 6 24)}]
request textDocument/documentHighlight {$AT(main.s 9 4)}
expect [{"range": $RANGE(1 8 1 15), "kind": 3}, {"range": $RANGE(6 10 6 17), "kind": 1}, {"range": $RANGE(9 2 9 9), "kind": 1}, {"range": $RANGE(9 12 9 19), "kind": 1}]
request textDocument/prepareRename {$AT(main.s 9 4)}
expect {"range": $RANGE(9 2 9 9), "placeholder": "counter"}
request textDocument/prepareRename {$AT(main.s 6 4)}
expect-error -32803 "'Message' is a built-in command"
request textDocument/prepareRename {$AT(main.s 3 6)}
expect-error -32803 "the editor calls 'Main' by this name"
request textDocument/rename {$AT(main.s 9 4), "newName": "total"}
expect {"changes": {"$URI(main.s)": [{"range": $RANGE(1 8 1 15), "newText": "total"}, {"range": $RANGE(6 10 6 17)}, {"range": $RANGE(9 2 9 9)}, {"range": $RANGE(9 12 9 19)}]}}
# A parameter of Bump may take the name of one of Twice.
request textDocument/rename {$AT(main.s 9 23), "newName": "x"}
expect {"changes": {"$URI(main.s)": [{"range": $RANGE(8 18 8 22), "newText": "x"}, {"range": $RANGE(9 22 9 26)}]}}
# Refused: a local that would hide a global, a reserved word, a built-in
# command, a predefined name, what is not a name.
request textDocument/rename {$AT(main.s 4 10), "newName": "Counter"}
expect-error -32803 "'Counter' is already the name of a variable"
request textDocument/rename {$AT(main.s 9 4), "newName": "While"}
expect-error -32803 "'While' is a reserved word"
request textDocument/rename {$AT(main.s 9 4), "newName": "message"}
expect-error -32803 "'message' is a built-in command"
request textDocument/rename {$AT(main.s 9 4), "newName": "True"}
expect-error -32803 "'True' is predefined"
request textDocument/rename {$AT(main.s 9 4), "newName": "9lives"}
expect-error -32803 "'9lives' is not a name"
request textDocument/rename {$AT(main.s 9 4), "newName": "_quiet_"}
expect-error -32803 "'_quiet_' is not a name"
request textDocument/rename {$AT(main.s 5 3), "newName": "Twice"}
expect-error -32803 "'Twice' is already the name of a procedure"
# The unsaved text of util.inc is what a rename edits.
open util.inc
diagnostics util.inc []
change util.inc 2 [{"range": $RANGE(0 0 0 0), "text": "  "}]
diagnostics util.inc []
request textDocument/rename {$AT(main.s 6 21), "newName": "Double"}
expect {"changes": {"$URI(util.inc)": [{"range": $RANGE(0 15 0 20), "newText": "Double"}], "$URI(main.s)": [{"range": $RANGE(6 19 6 24), "newText": "Double"}]}}
request shutdown
expect null
exit 0
