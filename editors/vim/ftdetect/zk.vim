" Sources of the Corvath editor's macro language, compiled by zk32.
" .si (internal) and .ui (interface) sources are always macro sources.
" .s and .inc are also used by assemblers, so those are taken as macro
" sources only when an early line looks like one.
autocmd BufRead,BufNewFile *.si,*.ui setlocal filetype=zk
autocmd BufRead,BufNewFile *.s,*.inc call s:ZkDetect()

function! s:ZkDetect() abort
  let l:pattern = '\c^\s*\%('
        \ . '\%(public\s\+\|protected\s\+\|forward\s\+\)\=\%(integer\s\+\|string\s\+\)\=proc\s\+\h\w*\s*('
        \ . '\|\$\s'
        \ . '\|\%(menu\|menubar\|keydef\|cmdmap\|helpdef\|datadef\)\s\+\h\w*'
        \ . '\|config\s*$'
        \ . '\)'
  for l:line in getline(1, 200)
    if l:line =~# l:pattern
      setlocal filetype=zk
      return
    endif
  endfor
endfunction
