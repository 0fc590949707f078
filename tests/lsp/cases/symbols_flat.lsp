# A client without nested document symbols gets a flat list, each with the
# name of the item it belongs to.
=== file main.s
keydef Keys
  <F1> Message("one")
end
proc Main() Enable(Keys) end
=== transcript
initialize {"capabilities": {}}
request textDocument/documentSymbol {"textDocument": {"uri": "$URI(main.s)"}}
expect [{"name": "Keys", "kind": 3, "location": {"uri": "$URI(main.s)", "range": $RANGE(0 0 2 3)}}, {"name": "<F1>", "kind": 20, "containerName": "Keys"}, {"name": "Main", "kind": 12}]
request shutdown
expect null
exit 0
