#!/bin/sh
# Makes the fuzzers' seed corpora from the end-to-end cases and the examples,
# so the seeds follow the fixtures as they change.
#
#   fuzz/seeds.sh OUTDIR ZK32 [DICT [ZKLS]]
#
# OUTDIR/compile  one seed per case: its main source, and its first other
#                 file as the include file (renamed to fz.inc in the source)
# OUTDIR/layout   the same seeds, for the layout's proof
# OUTDIR/disasm   the compiled files of those seeds, with and without -v
# OUTDIR/keytext  the key literals of the sources and of DICT, behind two
#                 key codes
# OUTDIR/number   the numeric literals of the sources, behind base and width
# OUTDIR/lsp      the bytes each language-server transcript case sends
#                 (needs ZKLS and python3)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
zk32=$2
[ -n "$out" ] && [ -x "$zk32" ] || { echo "usage: $0 OUTDIR ZK32" >&2; exit 2; }
zk32=$(cd "$(dirname "$zk32")" && pwd)/$(basename "$zk32")
mkdir -p "$out/compile" "$out/layout" "$out/disasm" "$out/keytext" "$out/number" "$out/lsp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case as a directory of its files, plus "args" and "main".
for test in "$root"/tests/e2e/cases/*.test; do
  name=$(basename "$test" .test)
  dir="$work/cases/$name"
  mkdir -p "$dir/files"
  awk -v dir="$dir" '
    /^args:/ { sub(/^args:[ ]*/, ""); print > (dir "/args"); next }
    /^=== / {
      file = ""
      if ($2 == "file") { k = split($3, part, "/"); f = part[k]; file = dir "/files/" f; print f > (dir "/order") }
      next
    }
    file != "" { print > file }
  ' "$test"
done
mkdir -p "$work/cases/example-hello/files" "$work/cases/example-navigate/files" \
         "$work/cases/example-textutil/files"
cp "$root/examples/hello.s" "$work/cases/example-hello/files/"
echo hello.s > "$work/cases/example-hello/order"
cp "$root/examples/navigate.s" "$work/cases/example-navigate/files/"
echo navigate.s > "$work/cases/example-navigate/order"
cp "$root/examples/textutil.s" "$root/examples/textutil.inc" "$work/cases/example-textutil/files/"
printf 'textutil.s\ntextutil.inc\n' > "$work/cases/example-textutil/order"

for dir in "$work"/cases/*; do
  [ -f "$dir/order" ] || continue
  name=$(basename "$dir")
  args=$(cat "$dir/args" 2>/dev/null || true)
  # The main source: the first file the command line names, else the first file.
  main=""
  for word in $args; do
    case "$word" in -*|/*|@*) continue ;; esac
    base=$(basename "$word")
    if grep -qx -e "$base" "$dir/order"; then main=$base; break; fi
  done
  [ -n "$main" ] || main=$(head -n 1 "$dir/order")
  [ -f "$dir/files/$main" ] || continue
  inc=$(grep -vx -e "$main" "$dir/order" | head -n 1 || true)
  opts=""
  for word in $args; do
    case "$word" in -m|-v|-i|-a|-c|-q) opts="$opts $word" ;; esac
  done
  case "$main" in *.si) opts="$opts -i" ;; esac

  seed="$out/compile/$name"
  : > "$seed"
  [ -n "$opts" ] && echo "// zkfuzz$opts" >> "$seed"
  if [ -n "$inc" ] && [ -f "$dir/files/$inc" ]; then
    # Literal replacement of the include's quoted name.
    awk -v from="\"$inc\"" -v to='"fz.inc"' '{
      line = $0; res = ""
      while ((i = index(line, from)) > 0) { res = res substr(line, 1, i - 1) to; line = substr(line, i + length(from)) }
      print res line
    }' "$dir/files/$main" >> "$seed"
    echo "//zkfuzz-include" >> "$seed"
    cat "$dir/files/$inc" >> "$seed"
  else
    cat "$dir/files/$main" >> "$seed"
  fi

  # Compiled files for the disassembler, from the case's own files.
  run="$work/run/$name"
  mkdir -p "$run"
  cp "$dir"/files/* "$run/" 2>/dev/null || true
  for v in "" "-v"; do
    rm -f "$run"/*.mac
    (cd "$run" && "$zk32" -q $v $opts "$main" >/dev/null 2>&1) || true
    for mac in "$run"/*.mac; do
      [ -f "$mac" ] && cp "$mac" "$out/disasm/$name${v}.mac"
    done
  done
done

cp "$out"/compile/* "$out/layout/"

# Key literals and numbers as the sources write them.
keyseed() {
  printf '\377\377\141\002%s' "$1" > "$out/keytext/key-$(printf '%s' "$1" | cksum | cut -d' ' -f1)"
}
cat "$work"/cases/*/files/* 2>/dev/null | grep -o '<[A-Za-z0-9 _+*./-]*>' | sort -u | head -n 300 |
  while IFS= read -r key; do
    text=${key#<}
    keyseed "${text%>}"
  done
for text in "Shift a" "Ctrl A" "AltShift X" "Alt Shift X" "GreyEnter" "KeyPad5" "Grey5" \
            "0x0261" "12x" "Ctrl Spacebar" "Shift" "Ctrl" "  Tab  " "CtrlAltShift F24"; do
  keyseed "$text"
done
if [ -n "$3" ] && [ -f "$3" ]; then
  i=0
  sed -n 's/^"<\(.*\)>"$/\1/p' "$3" | while IFS= read -r key; do
    i=$((i + 1))
    case $((i % 3)) in
      0) keyseed "$key" ;;
      1) keyseed "Ctrl $key" ;;
      2) keyseed "Grey$key" ;;
    esac
  done
fi
cat "$work"/cases/*/files/* 2>/dev/null | grep -o -E '\b(0[xX][0-9a-fA-F]+|[0-9][0-9a-fA-F]*[hHbB]?)\b' |
  sort -u | head -n 300 |
  while IFS= read -r num; do
    printf '\000\000%s' "$num" > "$out/number/num-$(printf '%s' "$num" | cksum | cut -d' ' -f1)"
  done
# The language server: what the transcript cases send, recorded as they run.
if [ -n "${4:-}" ] && [ -x "$4" ] && command -v python3 >/dev/null 2>&1; then
  python3 "$root/tests/lsp/run_transcript.py" --record "$out/lsp" "$4" \
    "$root"/tests/lsp/cases/*.lsp >/dev/null 2>&1 || true
fi
printf 'seeds: %s compile, %s layout, %s disasm, %s keytext, %s number, %s lsp\n' \
  "$(ls "$out/compile" | wc -l)" "$(ls "$out/layout" | wc -l)" "$(ls "$out/disasm" | wc -l)" \
  "$(ls "$out/keytext" | wc -l)" "$(ls "$out/number" | wc -l)" "$(ls "$out/lsp" | wc -l)"
