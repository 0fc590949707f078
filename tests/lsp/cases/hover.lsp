# Hover: built-in commands with their signature and id, the procedures,
# variables and constants of the sources with where they are declared,
# settings where Query, Set and Toggle name them, key literals, predefined
# constants and symbols.
=== file main.s
constant Limit = 10, Star = "*"
string title[40] = "Report"
register regs
integer proc Twice(integer n, var string s)
  return (n * 2)
end Twice
proc Main()
  integer old = Query(TabWidth)
  Toggle(Insert)
  title = title + chr(Star)
  old = Twice(Limit, title) + MaxInt
  regs.ax = <Ctrl K>
  Message(title, old, regs.ax, _INSERT_, AbandonFile())
end
<F1>  Main()
<0x0261> Main()
=== transcript
initialize
open main.s
diagnostics main.s [{"code": 2}, {"code": 5, "message": "KOR name for key <0x0261> is <Ctrl A>", "range": $RANGE(15 0 15 8)}]
request textDocument/hover {$AT(main.s 7 18)}
expect {"contents": {"value": "~```zk\nQuery(setting): setting's type\n```"}, "range": $RANGE(7 16 7 21)}
request textDocument/hover {$AT(main.s 7 24)}
expect {"contents": {"value": "~```zk\nTabWidth: integer\n```\n\nEditor setting. Range 1 to 255; default 8; `cfgint` 158.\n\nReached by `config`, `Query` and `Set`."}}
request textDocument/hover {$AT(main.s 8 9)}
expect {"contents": {"value": "~Insert: flag\n```\n\nEditor setting. default on; `cfgint` 152.\n\nReached by `config`, `Query`, `Set` and `Toggle`."}}
request textDocument/hover {$AT(main.s 9 10)}
expect {"contents": {"value": "```zk\nstring title[40]\n```\n\nVariable, declared in main.s at line 2.\n"}, "range": $RANGE(9 10 9 15)}
request textDocument/hover {$AT(main.s 9 23)}
expect {"contents": {"value": "~constant Star = 42 (0x2a)"}}
request textDocument/hover {$AT(main.s 10 9)}
expect {"contents": {"value": "```zk\ninteger proc Twice(integer n, var string s)\n```\n\nProcedure, declared in main.s at line 4.\n"}}
request textDocument/hover {$AT(main.s 10 15)}
expect {"contents": {"value": "~constant Limit = 10 (0xa)"}}
request textDocument/hover {$AT(main.s 10 32)}
expect {"contents": {"value": "~constant MaxInt = 2147483647 (0x7fffffff)\n```\n\nConstant, predefined."}}
request textDocument/hover {$AT(main.s 11 3)}
expect {"contents": {"value": "~register regs"}}
request textDocument/hover {$AT(main.s 11 8)}
expect {"contents": {"value": "~integer regs.ax"}}
request textDocument/hover {$AT(main.s 11 14)}
expect {"contents": {"value": "```zk\n<Ctrl K>\n```\n\nKey code 0x026b (619).\n"}, "range": $RANGE(11 12 11 20)}
request textDocument/hover {$AT(main.s 12 35)}
expect {"contents": {"value": "~_INSERT_ = 8"}}
request textDocument/hover {$AT(main.s 12 3)}
expect {"contents": {"value": "~Message(format list)\n```\n\nBuilt-in command, id 334."}}
# A command with an argument form shows both.
request textDocument/hover {$AT(main.s 12 44)}
expect {"contents": {"value": "```zk\nAbandonFile(): flag\n```\n```zk\nAbandonFile(integer): flag\n```\n\nBuilt-in command, id 328 (345 with arguments).\n"}}
request textDocument/hover {$AT(main.s 4 11)}
expect {"contents": {"value": "~Parameter of `Twice`, declared in main.s at line 4."}}
# The name after `end` is the procedure's.
request textDocument/hover {$AT(main.s 5 5)}
expect {"contents": {"value": "~integer proc Twice"}}
request textDocument/hover {$AT(main.s 14 1)}
expect {"contents": {"value": "~Key code 0x1070 (4208)."}}
request textDocument/hover {$AT(main.s 15 2)}
expect {"contents": {"value": "```zk\n<Ctrl A>\n```\n\nKey code 0x0261 (609), the key `<Ctrl A>`.\n"}}
# Reserved words, numbers and blanks have nothing to say.
request textDocument/hover {$AT(main.s 6 1)}
expect null
request textDocument/hover {$AT(main.s 0 18)}
expect null
request shutdown
expect null
exit 0
