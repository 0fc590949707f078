#!/bin/sh
# The zkfmt command as users run it: standard input, --check, --diff, -w
# (through a work file, with the file's permissions), a refused source left
# untouched, line ends kept, and the statuses of a bad command line.
# usage: zkfmt_command.sh ZKFMT
set -u
zkfmt=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# status EXPECTED COMMAND...: runs it, output to out/err.
status() {
  want=$1; shift
  "$@" >out 2>err
  got=$?
  [ "$got" -eq "$want" ] || { fail "$* ended with $got, not $want"; cat err; }
}

printf 'proc Main()\ninteger n\nn=1+2\n\n\n  Message("x")\nend\n' >messy.s
printf 'proc Main()\n  integer n\n  n = 1 + 2\n\n  Message("x")\nend\n' >laid.s
cp messy.s messy.orig

# Standard input to standard output.
status 0 sh -c "\"$zkfmt\" <messy.s"
cmp -s out laid.s || fail "standard input was not laid out: $(cat out)"

# --check names what would change and changes nothing.
status 0 "$zkfmt" --check laid.s
[ -s out ] && fail "--check named a laid-out file: $(cat out)"
status 1 "$zkfmt" --check laid.s messy.s
[ "$(cat out)" = "messy.s" ] || fail "--check printed: $(cat out)"
cmp -s messy.s messy.orig || fail "--check changed the file"

# --diff shows the change as a unified diff and changes nothing.
status 0 "$zkfmt" --diff messy.s
grep -q '^-integer n$' out && grep -q '^+  integer n$' out || fail "--diff printed: $(cat out)"
cmp -s messy.s messy.orig || fail "--diff changed the file"

# -w rewrites in place, keeps the permissions and leaves no work file.
chmod 640 messy.s
status 0 "$zkfmt" -w messy.s
cmp -s messy.s laid.s || fail "-w wrote: $(cat messy.s)"
[ "$(stat -c %a messy.s)" = 640 ] || fail "-w changed the permissions to $(stat -c %a messy.s)"
[ "$(ls | wc -l)" -eq "$(ls messy.s laid.s messy.orig out err | wc -l)" ] || fail "-w left files: $(ls)"
status 0 "$zkfmt" --check messy.s

# A source the lexer refuses: the compiler's message, status 2, untouched.
printf 'proc Main()\nMessage("never closed)\nend\n' >bad.s
cp bad.s bad.orig
status 2 "$zkfmt" -w bad.s
grep -q '2330' err || fail "no compiler message for a refused source: $(cat err)"
cmp -s bad.s bad.orig || fail "a refused source was changed"

# What the user may not write is not rewritten: a read-only file (a rename
# in its open directory could replace it), a file in a read-only directory;
# the reason is zkfmt's, with no compiler banner. Root writes anything, so
# as root these run as nobody, where setpriv can.
as_user=
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null 2>&1 && as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
if [ "$(id -u)" -ne 0 ] || [ -n "$as_user" ]; then
  chmod 711 "$dir"
  mkdir -m 777 perm perm/closed
  cp messy.orig perm/ro.s && chmod 444 perm/ro.s
  cp messy.orig perm/closed/in.s && chmod 666 perm/closed/in.s && chmod 555 perm/closed
  status 2 $as_user "$zkfmt" -w perm/ro.s
  grep -q 'cannot write perm/ro.s' err || fail "a read-only file: $(cat err)"
  cmp -s perm/ro.s messy.orig || fail "a read-only file was rewritten"
  status 2 $as_user "$zkfmt" -w perm/closed/in.s
  grep -q 'perm/closed/in.s left as it is' err || fail "a read-only directory: $(cat err)"
  grep -q 'Compiler' err && fail "a compiler banner for a file not written: $(cat err)"
  cmp -s perm/closed/in.s messy.orig || fail "a file of a read-only directory was changed"
  [ "$(ls perm/closed)" = in.s ] || fail "a read-only directory holds: $(ls perm/closed)"
  chmod 755 perm/closed
  rm -rf perm
fi

# CR LF line ends stay CR LF; a region marked off is kept as written.
printf 'proc Main()\r\nBegLine()\r\n// zkfmt: off\r\nMessage( "a" )\r\n// zkfmt: on\r\nend\r\n' >crlf.s
status 0 "$zkfmt" crlf.s
printf 'proc Main()\r\n  BegLine()\r\n// zkfmt: off\r\nMessage( "a" )\r\n// zkfmt: on\r\nend\r\n' >crlf.want
cmp -s out crlf.want || fail "CR LF source laid out as: $(od -c out | head -5)"

# --indent, and a bad command line.
status 0 sh -c "\"$zkfmt\" --indent 4 <laid.s"
grep -q '^    integer n$' out || fail "--indent 4 printed: $(cat out)"
status 2 "$zkfmt" --indent 9 laid.s
status 2 "$zkfmt" --frobnicate laid.s
status 2 "$zkfmt" -w
status 2 "$zkfmt" missing.s
grep -q 'cannot read missing.s' err || fail "a missing file: $(cat err)"
[ -e missing.s ] && fail "a missing file was created"

[ "$failures" -eq 0 ]
