# Signature help for the call the cursor stands in: built-in commands (the
# form with arguments) and procedures of the sources, with the argument
# the cursor is at.
=== file main.s
integer proc Twice(integer n, var string s)
  return (n * 2)
end
proc Main()
  string t[10]
  Twice(1, t)
  Find("a",
  Message("x"; 1,
  Twice(Find(
    "b", t,
end
=== transcript
initialize
open main.s
diagnostics main.s ["~contains", {"code": 2336}]
request textDocument/signatureHelp {$AT(main.s 5 8)}
expect {"signatures": [{"label": "Twice(integer n, var string s): integer", "parameters": [{"label": [6, 15]}, {"label": [17, 29]}], "documentation": {"value": "~integer proc Twice"}}], "activeSignature": 0, "activeParameter": 0}
request textDocument/signatureHelp {$AT(main.s 5 11)}
expect {"activeParameter": 1}
request textDocument/signatureHelp {$AT(main.s 6 12)}
expect {"signatures": [{"label": "Find(string, string): flag", "parameters": [{"label": [5, 11]}, {"label": [13, 19]}]}], "activeParameter": 1}
request textDocument/signatureHelp {$AT(main.s 7 18)}
expect {"signatures": [{"label": "Message(format list)"}], "activeParameter": 0}
request textDocument/signatureHelp {$AT(main.s 8 13)}
expect {"signatures": [{"label": "Find(string, string): flag"}], "activeParameter": 0}
# The arguments go on on the next line.
request textDocument/signatureHelp {$AT(main.s 9 11)}
expect {"signatures": [{"label": "Find(string, string): flag"}], "activeParameter": 2}
request textDocument/signatureHelp {$AT(main.s 3 12)}
expect null
request textDocument/signatureHelp {$AT(main.s 4 10)}
expect null
request shutdown
expect null
exit 0
