#!/bin/sh
# cmake --install into a temporary prefix: the installed zk32 compiles an
# example, the installed zkdis lists the result, zk32-gnu runs the zk32
# beside it, and the manual pages, documents and vim files are in place.
# usage: install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR BINDIR MANDIR DOCDIR DATADIR [ZKLS]
# (BINDIR to DATADIR as GNUInstallDirs gives them, relative to the prefix;
# ZKLS ON when the language server is built, which is then checked too)
set -u
cmake=$1 build=$2 examples=$3 bindir=$4 mandir=$5 docdir=$6 datadir=$7 zkls=${8:-OFF}
for dir in "$bindir" "$mandir" "$docdir" "$datadir"; do
  case $dir in
    /*) echo "install directory $dir is absolute: not installed into a prefix; skipped"; exit 77 ;;
  esac
done

prefix=$(mktemp -d /tmp/zk32-install-XXXXXX) || exit 1
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log"; rm -f "$prefix.log"; echo "FAIL: cmake --install"; exit 1; }
rm -f "$prefix.log"

bin=$prefix/$bindir
for f in "$bin/zk32" "$bin/zkdis" "$bin/zk32-gnu" "$bin/zkfmt"; do
  [ -x "$f" ] || fail "$f is not installed as a program"
done
for f in "$prefix/$mandir/man1/zk32.1" "$prefix/$mandir/man1/zkdis.1" \
         "$prefix/$mandir/man1/zkfmt.1" \
         "$prefix/$docdir/guide.md" "$prefix/$docdir/builtins.md" "$prefix/$docdir/messages.md" \
         "$prefix/$docdir/settings.md" "$prefix/$docdir/constants.md" \
         "$prefix/$docdir/instructions.md" \
         "$prefix/$docdir/README.md" "$prefix/$docdir/examples/hello.s" \
         "$prefix/$docdir/examples/settings.ui" \
         "$prefix/$datadir/vim/vimfiles/syntax/zk.vim" \
         "$prefix/$datadir/vim/vimfiles/ftdetect/zk.vim" \
         "$prefix/$datadir/vim/vimfiles/compiler/zk32.vim"; do
  [ -f "$f" ] || fail "$f is not installed"
done
if command -v man >/dev/null 2>&1; then
  MANPATH=$prefix/$mandir man -w zk32 >/dev/null 2>&1 || fail "man does not find zk32 under the prefix"
  MANPATH=$prefix/$mandir man -w zkdis >/dev/null 2>&1 || fail "man does not find zkdis under the prefix"
fi

# The installed programs run from anywhere: a copy of the example package
# compiles, and its compiled file lists.
work=$prefix/work
mkdir "$work" && cp "$examples/textutil.s" "$examples/textutil.inc" "$work/" || exit 1
out=$(cd "$work" && "$bin/zk32" --version) || fail "zk32 --version ended with status $?"
case $out in "ZOK Compiler "*) ;; *) fail "zk32 --version printed: $out" ;; esac
(cd "$work" && "$bin/zk32" -q textutil.s >zk32.out) || { cat "$work/zk32.out"; fail "zk32 textutil.s failed"; }
[ -f "$work/textutil.mac" ] || fail "zk32 wrote no textutil.mac"
"$bin/zkdis" "$work/textutil.mac" >"$work/zkdis.out" || fail "zkdis textutil.mac failed"
head -n 1 "$work/zkdis.out" | grep -qx header || fail "zkdis printed no header"
printf 'proc Main()\n  x = 1\nend\n' >"$work/bad.s"
gnu=$(cd "$work" && unset ZK32 && "$bin/zk32-gnu" -q bad.s)
[ $? -eq 2 ] || fail "zk32-gnu on a bad source did not end with status 2"
case $gnu in *"bad.s:2:"*": error: "*"[2335]"*) ;; *) fail "zk32-gnu printed: $gnu" ;; esac

# The formatter lays out standard input.
laid=$(printf 'proc Main()\nBegLine()\nend\n' | "$bin/zkfmt") || fail "zkfmt on standard input failed"
[ "$laid" = "$(printf 'proc Main()\n  BegLine()\nend')" ] || fail "zkfmt printed: $laid"

# The language server, and its manual page.
case $zkls in
  ON|on|1|TRUE|true|YES|yes)
    [ -x "$bin/zkls" ] || fail "$bin/zkls is not installed as a program"
    [ -f "$prefix/$mandir/man1/zkls.1" ] || fail "the manual page zkls.1 is not installed"
    out=$("$bin/zkls" --version) || fail "zkls --version ended with status $?"
    case $out in "zkls, the language server of ZOK Compiler "*) ;; *) fail "zkls --version printed: $out" ;; esac
    ;;
esac

[ "$failures" -eq 0 ]
