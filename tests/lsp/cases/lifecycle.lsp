# The life of a session: nothing but initialize before initialize, the
# capabilities announced, requests refused after shutdown, and exit with
# status 0 after shutdown.
=== file main.s
proc Main() end
=== transcript
request textDocument/hover {$AT(main.s 0 0)}
expect-error -32002
# A notification before initialize is dropped without an answer.
notify textDocument/didOpen {"textDocument": {"uri": "$URI(main.s)", "languageId": "zk", "version": 1, "text": "proc Main() end\n"}}
request initialize {"rootUri": null, "capabilities": {}}
expect {"capabilities": {"positionEncoding": "utf-16", "textDocumentSync": {"openClose": true, "change": 2, "save": {"includeText": false}}, "hoverProvider": true, "completionProvider": {"resolveProvider": true}, "signatureHelpProvider": {"triggerCharacters": ["(", ","]}, "definitionProvider": true, "referencesProvider": true, "documentHighlightProvider": true, "documentSymbolProvider": true, "workspaceSymbolProvider": true, "foldingRangeProvider": true, "renameProvider": {"prepareProvider": true}}, "serverInfo": {"name": "zkls", "version": "~V4.50"}}
request initialize {"capabilities": {}}
expect-error -32600
notify initialized {}
request textDocument/codeAction {$AT(main.s 0 0)}
expect-error -32601
notify $/cancelRequest {"id": 99}
notify something/unknown {}
open main.s
diagnostics main.s []
request shutdown
expect null
request textDocument/hover {$AT(main.s 0 0)}
expect-error -32600
exit 0
