#!/bin/sh
# neovim's own client, headless, against zkls: a unit with an error gets
# its diagnostic, a hover, a definition and formatting (nvim_client.lua
# checks them).
# Skipped (77) when nvim is not installed.
# usage: nvim_test.sh ZKLS CLIENT_LUA
zkls=$1
client=$2
command -v nvim >/dev/null 2>&1 || { echo "nvim not installed: skipped"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT INT TERM
cat > "$dir/main.s" <<'ZK'
#include "lib.inc"
proc Main()
  integer n = Twice(21)
    Message( n )
  oops = 1
end
ZK
cat > "$dir/lib.inc" <<'ZK'
integer proc Twice(integer x)
  return (x * 2)
end
ZK
cd "$dir" || exit 1
ZKLS=$zkls HOME=$dir XDG_CONFIG_HOME=$dir XDG_DATA_HOME=$dir XDG_STATE_HOME=$dir \
  timeout 120 nvim --headless -u NONE -i NONE -n -c "luafile $client" </dev/null
status=$?
[ $status -eq 124 ] && echo "nvim did not finish within 120 s"
exit $status
