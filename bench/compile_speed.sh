#!/bin/sh
# Times the compile of a large generated macro source (200 procedures,
# close to the 64 KB the code buffer holds) and reports peak memory. Needs a built compiler (./build/zk32) and
# uses hyperfine when it is installed (Debian package `hyperfine`).
#
#   bench/compile_speed.sh [path/to/zk32]
set -e
zk32=${1:-./build/zk32}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
src="$dir/big.s"
{
  echo "integer total"
  echo "string buffer[255]"
  i=0
  while [ $i -lt 200 ]; do
    cat <<EOS
integer proc Work$i(integer n, string s)
  integer i, sum
  string t[80]
  sum = 0
  for i = 1 to n
    if i mod 3 == 0 and length(s) > 2
      sum = sum + i * 2
    elseif i in 5..9, 12
      sum = sum - 1
    else
      t = s + Str(i)
    endif
  endfor
  case sum
    when 1, 2
      buffer = "small"
    when 3..10
      buffer = "medium"
    otherwise
      buffer = t
  endcase
  while sum > 100
    sum = sum / 2
  endwhile
  total = total + sum
  Message("Work$i:"; sum:6; buffer)
  return (sum)
end
EOS
    i=$((i + 1))
  done
  echo "proc Main()"
  i=0
  while [ $i -lt 200 ]; do
    echo "  total = total + Work$i($i, buffer)"
    i=$((i + 1))
  done
  echo "end"
} > "$src"
echo "source: $(wc -l < "$src") lines"
"$zk32" -q "$src" | tail -n 2
ls -l "$dir/big.mac"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 2 "$zk32 -q $src"
else
  echo "(hyperfine not installed: one timed run)"
  /usr/bin/time -v "$zk32" -q "$src" 2>&1 >/dev/null | grep -E "Elapsed|Maximum resident"
fi
/usr/bin/time -v "$zk32" -q "$src" 2>&1 >/dev/null | grep -E "Maximum resident" || true
