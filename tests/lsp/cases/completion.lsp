# Completion offers what may stand at the place: top-level words between
# items; statement words, built-in commands and the names in scope in a
# procedure; settings where config, Query, Set and Toggle take them; key
# names in a key literal; constants after `_`; directives after `#`.
# Nothing in comments and strings.
=== file main.s
integer count
proc Main()
  integer local
  Set(Tab
  Query(
  Toggle(In
  x = <Ctrl 
  x = _INS
  #inc
  Mess
  loc
  // Mess
  Message("Mess
end

<Ct
=== file settings.ui
config
  Tab
endconfig
=== transcript
initialize
open main.s
diagnostics main.s [{"code": 2336}]
request textDocument/completion {$AT(main.s 14 0)}
expect {"isIncomplete": false, "items": ["~contains", {"label": "proc", "kind": 14}, {"label": "keydef"}, {"label": "config"}]}
request textDocument/completion {$AT(main.s 14 0)}
expect {"items": ["~lacks", {"label": "Message"}, {"label": "endif"}]}
request textDocument/completion {$AT(main.s 9 6)}
expect {"items": ["~contains", {"label": "Message", "kind": 3, "detail": "Message(format list)", "data": "builtin:Message"}, {"label": "MaxInt", "kind": 21}, {"label": "Main", "kind": 3}]}
request completionItem/resolve {"label": "Message", "data": "builtin:Message"}
expect {"label": "Message", "documentation": {"kind": "markdown", "value": "~Built-in command, id 334."}}
request textDocument/completion {$AT(main.s 10 5)}
expect {"items": ["~contains", {"label": "local", "kind": 6, "detail": "integer local"}, {"label": "loop", "kind": 14}, {"label": "length", "kind": 14}]}
request textDocument/completion {$AT(main.s 10 5)}
expect {"items": ["~lacks", {"label": "count"}, {"label": "proc"}]}
request textDocument/completion {$AT(main.s 3 9)}
expect {"items": ["~contains", {"label": "TabWidth", "kind": 10, "detail": "integer", "data": "setting:TabWidth"}]}
request textDocument/completion {$AT(main.s 3 9)}
expect {"items": ["~lacks", {"label": "BlockBegCol"}, {"label": "Message"}]}
request textDocument/completion {$AT(main.s 4 8)}
expect {"items": ["~contains", {"label": "BlockBegCol"}, {"label": "TabWidth"}]}
request textDocument/completion {$AT(main.s 5 11)}
expect {"items": ["~contains", {"label": "Insert", "detail": "flag"}]}
request textDocument/completion {$AT(main.s 5 11)}
expect {"items": ["~lacks", {"label": "TabWidth"}]}
request completionItem/resolve {"label": "Insert", "data": "setting:Insert"}
expect {"documentation": {"value": "~Insert: flag"}}
request textDocument/completion {$AT(main.s 6 12)}
expect {"items": ["~contains", {"label": "F1", "kind": 20}, {"label": "GreyEnter"}, {"label": "KeyPad5"}]}
request textDocument/completion {$AT(main.s 6 12)}
expect {"items": ["~lacks", {"label": "Ctrl"}, {"label": "Message"}]}
request textDocument/completion {$AT(main.s 7 10)}
expect {"items": ["~contains", {"label": "_INSERT_", "kind": 21, "detail": "8"}]}
request textDocument/completion {$AT(main.s 8 6)}
expect {"items": ["~contains", {"label": "include", "kind": 14}, {"label": "ifdef"}]}
request textDocument/completion {$AT(main.s 15 3)}
expect {"items": ["~contains", {"label": "Ctrl", "insertText": "Ctrl "}, {"label": "Escape"}]}
request textDocument/completion {$AT(main.s 11 9)}
expect {"items": []}
request textDocument/completion {$AT(main.s 12 15)}
expect {"items": []}
open settings.ui
diagnostics settings.ui [{"code": 2336}]
request textDocument/completion {$AT(settings.ui 1 5)}
expect {"items": ["~contains", {"label": "TabWidth"}, {"label": "endconfig"}, {"label": "constant"}]}
request textDocument/completion {$AT(settings.ui 1 5)}
expect {"items": ["~lacks", {"label": "BlockBegCol"}, {"label": "Cursor"}, {"label": "Message"}]}
request shutdown
expect null
exit 0
