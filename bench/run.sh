#!/usr/bin/env bash
# Times the benchmark programs as whole processes and prints a table
# (markdown): median, fastest and slowest wall time of RUNS runs after WARMUP
# uncounted ones, the median peak resident set, and whether the program
# printed its checksum line.
#
#   bench/run.sh                      every benchmark
#   bench/run.sh startup expressions  the named ones
#   RUNS=21 WARMUP=3 bench/run.sh     more runs (default 11 after 2)
#   PIN=1 bench/run.sh                each run under `taskset -c 1`
#   BUILD_DIR=build-x bench/run.sh    the programs of another build folder
#   NO_BUILD=1 bench/run.sh           time what is built, build nothing
#
# A benchmark NAME is either generated (bench/make_programs.cpp) or written
# as bench/NAME/NAME.cas; it prints one line that starts with its name, the
# checksum line, expected in programs/NAME.expected or in the program's
# first "; expect: " comment.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${RUNS:-11}
warmup=${WARMUP:-2}
programs=$build/bench/programs
harness=$build/bench/carrier_bench_harness

if [ "${NO_BUILD:-0}" != 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target carrier_bench >/dev/null
fi
[ -x "$harness" ] || { echo "bench/run.sh: no harness in $build (build target carrier_bench)" >&2; exit 1; }

if grep -q '^CARRIER_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
   ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "bench/run.sh: warning: $build is not a plain release build" >&2
fi

# The benchmarks: the named ones, or every bound program, startup first.
if [ $# -gt 0 ]; then
  benches=("$@")
else
  benches=()
  for path in "$programs"/*; do
    name=$(basename "$path")
    case $name in *.*) continue ;; esac
    [ -x "$path" ] && benches+=("$name")
  done
  ordered=()
  for name in "${benches[@]}"; do [ "$name" = startup ] && ordered+=(startup); done
  for name in "${benches[@]}"; do [ "$name" != startup ] && ordered+=("$name"); done
  benches=("${ordered[@]}")
fi

expected_line() {
  local name=$1
  if [ -f "$programs/$name.expected" ]; then
    head -n 1 "$programs/$name.expected"
  elif [ -f "$here/$name/$name.cas" ]; then
    sed -n 's/^[[:space:]]*; *expect: //p' "$here/$name/$name.cas" | head -n 1
  fi
}

pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")

echo "Whole-process wall time in milliseconds ($runs runs after $warmup warm-up), peak resident set in MiB."
echo
echo "| benchmark | median ms | min ms | max ms | peak MiB | checksum |"
echo "|---|---|---|---|---|---|"
status=0
for name in "${benches[@]}"; do
  program=$programs/$name
  if [ ! -x "$program" ]; then
    echo "| $name | - | - | - | - | not built |"
    status=1
    continue
  fi
  want=$(expected_line "$name")
  got=$("$program" </dev/null 2>/dev/null | tr -d '\r' | grep -m1 "^$name " || true)
  check=ok
  if [ -z "$want" ]; then
    check="no expected line"
  elif [ "$got" != "$want" ]; then
    check="MISMATCH: got '$got', want '$want'"
    status=1
  fi
  read -r median fastest slowest peak failures < <("$harness" "$runs" "$warmup" -- "${pin[@]}" "$program")
  [ "$failures" -gt 0 ] && check="$check, $failures failed runs" && status=1
  awk -v n="$name" -v a="$median" -v b="$fastest" -v c="$slowest" -v p="$peak" -v k="$check" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.2f | %s | %s |\n", n, a * 1000, b * 1000, c * 1000, p, k }'
done
exit $status
