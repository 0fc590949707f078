#!/bin/sh
# Compiles every example of the guide with the real zk32 and checks its exit
# status, so that an example the guide says compiles really does.
#
# An example is a fenced block whose info string begins with `zk`; words
# after it:
#   status=N   expected exit status (default 0)
#   file=NAME  not compiled: written as NAME for later examples to include
#   si         compiled as an internal-mode source (.si)
#   later      a construct this zk32 does not compile yet: the example must
#              still fail, so that the guide's note is dropped once it works
# usage: guide_examples.sh ZK32 GUIDE.md
set -u
zk32=$1
guide=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT INT TERM

awk -v dir="$dir" '
  /^```zk( |$)/ {
    n++; inblock = 1
    attrs = substr($0, 6)
    out = dir "/block" n
    printf "" > out
    print n, NR, attrs > (dir "/manifest")
    next
  }
  inblock && /^```/ { inblock = 0; close(out); next }
  inblock { print > out }
' "$guide" || exit 1

[ -f "$dir/manifest" ] || { echo "no examples found in $guide"; exit 1; }
cd "$dir" || exit 1
failures=0
count=0
while read -r n line attrs; do
  status=0; file=""; ext=s; later=0
  for a in $attrs; do
    case $a in
      status=*) status=${a#status=} ;;
      file=*) file=${a#file=} ;;
      si) ext=si ;;
      later) later=1 ;;
      *) echo "$guide:$line: unknown example attribute '$a'"; failures=$((failures + 1)) ;;
    esac
  done
  if [ -n "$file" ]; then
    cp "block$n" "$file"
    continue
  fi
  count=$((count + 1))
  src=example$n.$ext
  cp "block$n" "$src"
  "$zk32" -q "$src" > "output$n" 2>&1
  actual=$?
  if [ "$later" -eq 1 ]; then
    if [ "$actual" -eq 0 ]; then
      echo "$guide:$line: this example compiles now: drop its 'later' mark and the guide's note"
      failures=$((failures + 1))
    fi
  elif [ "$actual" != "$status" ]; then
    echo "$guide:$line: exit status $actual, expected $status"
    cat "output$n"
    failures=$((failures + 1))
  fi
done < manifest

[ "$failures" -eq 0 ] || exit 1
echo "$count examples checked"
