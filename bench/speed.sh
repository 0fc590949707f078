#!/bin/sh
# The compiler's speed against a bare process and against luac.
#
#   bench/speed.sh [path/to/zk32]
#
# Generates one program of 13-line procedures (locals, a while loop, an
# if/else, arithmetic, a concatenation and two calls), once with one
# procedure and once with as many as fit the 64 KB code buffer, the same
# program in Lua, and prints:
#   - instructions per source byte, whole process (valgrind's callgrind),
#     for both units, and for `luac5.4 -p` on the Lua program;
#   - wall time of a one-procedure run divided by that of /bin/true, as the
#     median of paired rounds (hyperfine), and the same for `luac5.4 -p`;
#   - peak resident memory of both units (/usr/bin/time -v);
#   - 200 sources compiled through one command line (named, and as one
#     wildcard) against 200 separate runs, and the ratios.
# Every tool but the compiler is optional: a missing one skips its figures.
# Debian packages: valgrind, hyperfine, time, lua5.4. The work directory is
# on tmpfs (/dev/shm) when there is one, so that the figures are the
# compiler's and not the disk journal's (replacing an existing output file
# on ext4 costs milliseconds of journal work of its own).
set -e
zk32=$(realpath "${1:-./build/zk32}")
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ZK_BENCH_ROUNDS:-7}
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/zk32-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

have() { command -v "$1" >/dev/null 2>&1; }

# gen N zk|lua: the program with N procedures; each calls the one before.
gen() {
  awk -v n="$1" -v lang="$2" -f "$here/program.awk"
}

fits() {
  gen "$1" zk > fit.s
  "$zk32" -q fit.s > /dev/null 2>&1
}

# The largest unit: double until the code no longer fits, then bisect.
lo=1
hi=2
while fits $hi; do lo=$hi; hi=$((hi * 2)); done
while [ $((hi - lo)) -gt 1 ]; do
  mid=$(((lo + hi) / 2))
  if fits $mid; then lo=$mid; else hi=$mid; fi
done
rm -f fit.s fit.mac
largest=$lo
gen 1 zk > one.s
gen "$largest" zk > big.s
gen 1 lua > one.lua
gen "$largest" lua > big.lua
"$zk32" -q one.s > /dev/null
"$zk32" -q big.s > /dev/null
bytes_one=$(wc -c < one.s)
bytes_big=$(wc -c < big.s)
echo "zk32:    $zk32"
echo "units:   one procedure ($bytes_one bytes), $largest procedures ($bytes_big bytes, $(wc -c < big.mac) bytes compiled)"
echo "work in: $base ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
luac=
if have luac5.4; then luac=luac5.4; fi

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p'
}

if have valgrind; then
  echo
  echo "instructions (callgrind, whole process):"
  for unit in one big; do
    n=$(instructions "$zk32" -q $unit.s)
    b=$(wc -c < $unit.s)
    echo "  zk32 $unit.s:        $n ($(awk -v n="$n" -v b="$b" 'BEGIN { printf "%.1f", n / b }') per source byte)"
    if [ -n "$luac" ]; then
      n=$(instructions $luac -p $unit.lua)
      b=$(wc -c < $unit.lua)
      echo "  luac5.4 -p $unit.lua: $n ($(awk -v n="$n" -v b="$b" 'BEGIN { printf "%.1f", n / b }') per source byte)"
    fi
  done
else
  echo "(valgrind not installed: no instruction counts)"
fi

if have hyperfine && have python3; then
  echo
  echo "wall time of a one-procedure run / /bin/true (median of $rounds paired rounds of 100 runs):"
  set -- "/bin/true" "$zk32 -q one.s"
  [ -n "$luac" ] && set -- "$@" "$luac -p one.lua"
  r=0
  while [ $r -lt "$rounds" ]; do
    hyperfine -N --warmup 10 --runs 100 --export-json round$r.json "$@" > /dev/null 2>&1
    r=$((r + 1))
  done
  python3 - "$rounds" "$@" <<'EOF'
import json, statistics, sys
rounds = int(sys.argv[1])
names = sys.argv[2:]
ratios = [[] for _ in names]
medians = [[] for _ in names]
for r in range(rounds):
    results = json.load(open("round%d.json" % r))["results"]
    for i, res in enumerate(results):
        medians[i].append(res["median"])
        ratios[i].append(res["median"] / results[0]["median"])
for i, name in enumerate(names):
    print("  %-40s %.3f ms  %.2fx  (rounds %.2f..%.2f)" % (
        name.split("/")[-1], statistics.median(medians[i]) * 1000,
        statistics.median(ratios[i]), min(ratios[i]), max(ratios[i])))
EOF
else
  echo "(hyperfine or python3 not installed: no wall times)"
fi

if [ -x /usr/bin/time ]; then
  echo
  echo "peak resident memory:"
  for unit in one big; do
    kb=$(/usr/bin/time -v "$zk32" -q $unit.s 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "  zk32 $unit.s: $kb KiB"
    if [ -n "$luac" ]; then
      kb=$(/usr/bin/time -v $luac -p $unit.lua 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
      echo "  luac5.4 -p $unit.lua: $kb KiB"
    fi
  done
fi

if have hyperfine; then
  echo
  echo "200 one-procedure sources:"
  mkdir many
  i=0
  while [ $i -lt 200 ]; do gen 1 zk | sed "s/Work0/Work$i/g" > many/s$i.s; i=$((i + 1)); done
  cat > separate.sh <<EOF
for f in many/*.s; do "$zk32" -q "\$f" > /dev/null; done
EOF
  # Paired rounds, as above: the machine's load moves between rounds more
  # than within one.
  r=0
  while [ $r -lt "$rounds" ]; do
    hyperfine -N --warmup 1 --runs 3 --export-json many$r.json \
      "$zk32 -q $(echo many/*.s)" "$zk32 -q 'many/*.s'" "sh separate.sh" > /dev/null 2>&1
    r=$((r + 1))
  done
  python3 - "$rounds" <<'EOF'
import json, statistics, sys
rounds = int(sys.argv[1])
runs = [json.load(open("many%d.json" % r))["results"] for r in range(rounds)]
def median(i):
    return statistics.median(res[i]["median"] for res in runs) * 1000
def ratio(i):
    values = [res[i]["median"] / res[2]["median"] for res in runs]
    return "%.2fx (rounds %.2f..%.2f)" % (statistics.median(values), min(values), max(values))
# Processor time (user and system, of every process of the command) moves
# less with the load of other work than wall time does.
def cpu(i):
    return statistics.median(res[i]["user"] + res[i]["system"] for res in runs) * 1000
def cpu_ratio(i):
    return statistics.median((res[i]["user"] + res[i]["system"]) /
                             (res[2]["user"] + res[2]["system"]) for res in runs)
print("  wall time, and its ratio to separate runs:")
print("    sources named on one command line: %.1f ms, %s" % (median(0), ratio(0)))
print("    one wildcard ('many/*.s'):          %.1f ms, %s" % (median(1), ratio(1)))
print("    200 separate runs (shell loop):     %.1f ms" % median(2))
print("  processor time (user + system), and its ratio to separate runs:")
print("    sources named on one command line: %.1f ms, %.2fx" % (cpu(0), cpu_ratio(0)))
print("    one wildcard ('many/*.s'):          %.1f ms, %.2fx" % (cpu(1), cpu_ratio(1)))
print("    200 separate runs (shell loop):     %.1f ms" % cpu(2))
EOF
fi
