#!/bin/sh
# Runs the real zk32 through tools/zk32-gnu, as a wrapper and as a filter,
# on sources with a note in an included file, a warning and an error, and
# checks the file:line:column lines that editors read and the exit status.
# usage: zk32_gnu.sh ZK32 ZK32-GNU
set -u
zk32=$1
gnu=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT INT TERM
cd "$dir" || exit 1
failures=0

# check NAME EXPECTED-STATUS ACTUAL-STATUS EXPECTED-FILE ACTUAL-FILE
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: exit status $3, expected $2"
    failures=$((failures + 1))
  fi
  if ! cmp -s "$4" "$5"; then
    echo "FAIL $1: output differs"
    diff "$4" "$5"
    failures=$((failures + 1))
  fi
}

cat > inc.s <<'EOF'
proc Helper()
  integer unused
end
EOF
cat > main.s <<'EOF'
#include "inc.s"
proc Main()
  integer x
  x = 7 / 0
  Message(y)
end
EOF
# The notes of a message follow it, at the place they name.
cat > expected <<EOF
inc.s:2:11: note: 'unused' declared but never used [0001]
$dir/main.s:5:3: warning: Division by zero [1103]
$dir/main.s:4:11: note: the fault is at the end of line 4, after '0'
$dir/main.s:5:11: error: Undefined symbol 'y' encountered [2335]
$dir/main.s:5:11: note: did you mean 'x'?
EOF

# As a wrapper: zk32's exit status comes through.
ZK32=$zk32 sh "$gnu" -q main.s > actual
check wrapper 2 $? expected actual

# As a filter: the worst class read becomes the exit status; the hints come
# when zk32 is asked for them.
"$zk32" --hints -q main.s | sh "$gnu" > actual
check filter 2 $? expected actual
grep -v ': note: [td]' expected > expected.plain
"$zk32" -q main.s | sh "$gnu" > actual
check filter_without_hints 2 $? expected.plain actual

# A warning alone: status 1, and lines that are no messages pass unchanged.
cat > warn.s <<'EOF'
proc Main()
  integer x
  x = 1 mod 0
  Message(x)
end
EOF
cat > expected <<EOF
$dir/warn.s:4:3: warning: Division by zero [1103]
$dir/warn.s:3:13: note: the fault is at the end of line 3, after '0'
Writing output to file '$dir/warn.mac'
EOF
ZK32=$zk32 sh "$gnu" -q warn.s > actual
check warning 1 $? expected actual

# A message before any file is named belongs to the program.
cat > expected <<'EOF'
Compiling multiple files...
zk32: error: No files matching: 'none*.zz' [2313]
EOF
ZK32=$zk32 sh "$gnu" -q 'none*.zz' > actual
check no_file 2 $? expected actual

# Position fields of long lines and columns, a text that starts on the
# next line, and the hint lines under a message (its source line and caret
# go; its notes stand at their own place, in their own file), as the
# compiler lays them out.
cat > input <<'EOF'
File: /src/big.s...
Error   2333  (12345,999)syntax error
    12345 |   x = y
          |       ^
    note: my inc.s(3,4): declared here
    note: (12,1): 'proc Main' begins here and is not closed
    note: did you mean 'x'?
Warning 1105  (123,45)   String truncated
Error   2347  (7,1)      
(big.s:7:1) LDLITINT keydef ptr may not work with offset: 40000

Note    0003  (0,0)      Possibly infinite loop
EOF
cat > expected <<'EOF'
/src/big.s:12345:999: error: syntax error [2333]
my inc.s:3:4: note: declared here
/src/big.s:12:1: note: 'proc Main' begins here and is not closed
/src/big.s:12345:999: note: did you mean 'x'?
/src/big.s:123:45: warning: String truncated [1105]
/src/big.s:7:1: error: (big.s:7:1) LDLITINT keydef ptr may not work with offset: 40000 [2347]
/src/big.s: note: Possibly infinite loop [0003]
EOF
sh "$gnu" < input > actual
check layout 2 $? expected actual

[ "$failures" -eq 0 ] || exit 1
echo "zk32-gnu: all cases pass"
