#!/usr/bin/env bash
# The message pump's figures in one run: the whole programs pump_idle,
# pump_post and their bare loop pump_loop (bench/run.sh), the cost per
# statement with the loop taken off, and the in-process figures beside a
# bare poll() (carrier_bench_pump).
#   bench/pump.sh                  RUNS, WARMUP, PIN and BUILD_DIR as for run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
table=$("$here/run.sh" pump_loop pump_idle pump_post)
echo "$table"
echo
median() { awk -F'|' -v n="$1" '$2 ~ " "n" " { gsub(/ /, "", $3); print $3 }' <<<"$table"; }
loop=$(median pump_loop)
for name in pump_idle pump_post; do
  awk -v n="$name" -v t="$(median "$name")" -v l="$loop" \
    'BEGIN { printf "%s: %.1f ns an iteration beyond the bare loop\n", n, (t - l) }'
done
echo
"$build/bench/carrier_bench_pump"
