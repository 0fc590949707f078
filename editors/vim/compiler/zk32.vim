" Compiler plugin for zk32: `:compiler zk32`, then `:make` compiles the
" current file and fills the quickfix list. tools/zk32-gnu (on the PATH)
" runs zk32 and rewrites its messages as file:line:column lines.
if exists("current_compiler")
  finish
endif
let current_compiler = "zk32"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

CompilerSet makeprg=zk32-gnu\ -q\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \zk32:\ %trror:\ %m,
      \%f:\ %trror:\ %m,
      \%f:\ %tarning:\ %m,
      \%f:\ %tote:\ %m,
      \%-G%.%#
