#!/bin/sh
# Builds the libFuzzer targets in build-fuzz/ and runs each for a bounded
# time.
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Targets: compile keytext number disasm layout lsp (default: all, 60 s each). Extra
# libFuzzer flags can be given in ZK_FUZZ_FLAGS (e.g. -runs=1000000).
# A crash, leak or hang is saved under fuzz/regressions/TARGET/ and makes the
# script fail.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-compile keytext number disasm layout lsp}
build="$root/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz: clang++ or its libFuzzer runtime is missing, installing clang and libclang-rt-14-dev"
  if ! { apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev; } >/dev/null 2>&1; then
    echo "fuzz: SKIPPED: could not install clang's runtime (no package mirror, or not root)"
    exit 0
  fi
fi

mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DZK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$build" -j "$jobs" --target zk32 zkls fuzz_dict \
         $(for t in $targets; do printf 'fuzz_%s ' "$t"; done); } >"$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log"
  echo "fuzz: FAILED to build the targets"
  exit 1
fi

work="$build/fuzz-work"
rm -rf "$work/seeds"
mkdir -p "$work"
cat "$root/fuzz/base.dict" > "$work/zk.dict"
"$build/fuzz/fuzz_dict" >> "$work/zk.dict"
"$root/fuzz/seeds.sh" "$work/seeds" "$build/zk32" "$work/zk.dict" "$build/zkls" || exit 1

failed=0
passed=0
for t in $targets; do
  corpus="$work/corpus/$t"
  artifacts="$work/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  regressions=""
  [ -d "$root/fuzz/regressions/$t" ] && regressions="$root/fuzz/regressions/$t"
  case $t in
    compile|layout|lsp) max_len=262144 ;;
    disasm) max_len=65536 ;;
    *) max_len=4096 ;;
  esac
  log="$work/$t.log"
  echo "fuzz: $t for ${seconds}s"
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
    -rss_limit_mb=4096 -dict="$work/zk.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
    ${ZK_FUZZ_FLAGS:-} "$corpus" "$work/seeds/$t" $regressions >"$log" 2>&1
  status=$?
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$log" | tail -n 2 | sed "s/^/fuzz: $t: /"
  if [ $status -eq 0 ]; then
    passed=$((passed + 1))
    continue
  fi
  crash=$(ls -t "$artifacts"/* 2>/dev/null | head -n 1)
  failed=$((failed + 1))
  echo "fuzz: $t: FAILED (exit $status); the end of its log:"
  tail -n 60 "$log"
  if [ -n "$crash" ]; then
    mkdir -p "$root/fuzz/regressions/$t"
    cp "$crash" "$root/fuzz/regressions/$t/"
    echo "fuzz: $t: input saved as fuzz/regressions/$t/$(basename "$crash"); base64:"
    base64 "$crash" | head -c 20000
    echo
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
