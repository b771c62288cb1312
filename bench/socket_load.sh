#!/usr/bin/env bash
# The socket load test (not a timed test): one engine process serving on
# 127.0.0.1, one client process opening 1000 connections one after another
# and then 50 at once, each sending a line and reading its echo. Prints the
# client's figures and whether every connection came back.
#
#   bench/socket_load.sh                 build (release) and run
#   BUILD_DIR=build-x bench/socket_load.sh
#   NO_BUILD=1 bench/socket_load.sh      use what is built
#   RUNS=5 bench/socket_load.sh          repeat (default 3)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${RUNS:-3}

if [ "${NO_BUILD:-0}" != 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target carrier-as carrier >/dev/null
fi
work=$build/bench/socket_load
mkdir -p "$work"
"$build/carrier-as" "$here/socket_load_server.cas" -o "$work/server"
"$build/carrier-as" "$here/socket_load_client.cas" -o "$work/client"

lost=0
for run in $(seq 1 "$runs"); do
  start=$((42000 + RANDOM % 8000))
  timeout 300 "$work/server" "$start" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  port=
  for _ in $(seq 1 200); do
    port=$(sed -n 's/^listening \([0-9]*\)\r*$/\1/p' "$work/server.out")
    [ -n "$port" ] && break
    sleep 0.05
  done
  if [ -z "$port" ]; then
    echo "socket_load: the server does not listen" >&2
    kill "$server_pid" 2>/dev/null || true
    exit 1
  fi
  wall_start=$(date +%s%N)
  timeout 300 "$work/client" "$port" >"$work/client.out" 2>"$work/client.err" || true
  wait "$server_pid" || true
  wall=$((($(date +%s%N) - wall_start) / 1000000))
  figures=$(tr -d '\r' <"$work/client.out" | paste -sd ';' -)
  answered=$(tr -d '\r' <"$work/server.out" | sed -n 's/^answered //p')
  echo "run $run: $figures; server answered ${answered:-?}; ${wall} ms in all"
  grep -q '^sequence 1000 of 1000 ' "$work/client.out" || lost=1
  grep -q '^at once 50 of 50 ' "$work/client.out" || lost=1
  [ "${answered:-}" = 1050 ] || lost=1
done
if [ "$lost" = 0 ]; then
  echo "socket_load: no connection lost"
else
  echo "socket_load: connections lost (see $work)" >&2
  exit 1
fi
