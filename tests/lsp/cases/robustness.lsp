# What a client may get wrong: bodies that are no JSON, a message without
# its header, a bad Content-Length, requests that are not requests, missing
# parameters, a document never opened, positions past the end. Each gets
# an error or an empty answer, and the server goes on.
=== file main.s
proc Main()
  Message("hi")
end
=== transcript
initialize
raw "Content-Length: 9\r\n\r\n{\"jsonrpc"
expect-response {"error": {"code": -32700}}
# A body sent without a header.
raw "{\"jsonrpc\": \"2.0\", \"id\": 50, \"method\": \"shutdown\"}"
expect-response {"error": {"code": -32700, "message": "~without a header"}}
raw "Content-Length: many\r\n\r\n"
expect-response {"error": {"code": -32700, "message": "~Content-Length"}}
raw "Content-Length: 2\r\n\r\n[]"
expect-response {"error": {"code": -32600}}
raw "Content-Length: 32\r\n\r\n{\"jsonrpc\": \"2.0\", \"method\": 12}"
expect-response {"error": {"code": -32600}}
# Still listening.
request textDocument/hover {"textDocument": {"uri": "$URI(main.s)"}}
expect-error -32602
request textDocument/hover {"position": {"line": 0, "character": 0}}
expect-error -32602
request textDocument/hover {"textDocument": {"uri": "$URI(main.s)"}, "position": {"line": -1, "character": 0}}
expect-error -32602
request textDocument/hover {"textDocument": {"uri": "http://example.com/x.s"}, "position": {"line": 0, "character": 0}}
expect-error -32602
request textDocument/hover {"textDocument": {"uri": "$URI(main.s)"}, "position": {"line": "one", "character": 0}}
expect-error -32602
# A document never opened is read from the disk; one that is nowhere has
# nothing to say.
request textDocument/hover {$AT(main.s 1 3)}
expect {"contents": {"value": "~Message("}}
request textDocument/hover {$AT(nowhere.s 1 3)}
expect null
request textDocument/documentSymbol {"textDocument": {"uri": "$URI(nowhere.s)"}}
expect []
request textDocument/references {$AT(nowhere.s 0 0), "context": {"includeDeclaration": true}}
expect []
open main.s
diagnostics main.s []
request textDocument/hover {$AT(main.s 99 0)}
expect null
request textDocument/hover {$AT(main.s 1 999)}
expect null
request textDocument/completion {$AT(main.s 500 500)}
expect {"isIncomplete": false}
request textDocument/signatureHelp {$AT(main.s 1 99)}
expect null
request textDocument/definition {$AT(main.s 2 40)}
expect null
# Edits of a document never opened, and edits past the end.
change other.s 2 [{"text": "x"}]
change main.s 2 [{"range": $RANGE(40 0 50 3), "text": "\nproc Other() end\n"}]
diagnostics main.s [{"code": 1, "message": "'Other' declared but never used", "range": $RANGE(4 5 4 10)}]
request textDocument/documentSymbol {"textDocument": {"uri": "$URI(main.s)"}}
expect [{"name": "Main"}, {"name": "Other"}]
# The largest numbers a position may hold, on a name at the very end.
change main.s 3 [{"text": "proc Main()\n  Message(\"hi\")\nend"}]
diagnostics main.s []
request textDocument/hover {$AT(main.s 2147483647 2147483647)}
expect null
request textDocument/definition {$AT(main.s 2147483647 2147483647)}
expect null
request textDocument/rename {$AT(main.s 2147483647 2147483647), "newName": "X"}
expect-error -32803
request textDocument/rangeFormatting {"textDocument": {"uri": "$URI(main.s)"}, "range": $RANGE(2147483647 2147483647 2147483647 2147483647), "options": {"tabSize": 8, "insertSpaces": true}}
expect []
notify textDocument/didChange {"textDocument": {"uri": "$URI(main.s)"}, "contentChanges": "nonsense"}
notify textDocument/didOpen {"textDocument": 3}
notify textDocument/didClose {}
request shutdown
expect null
exit 0
