#!/usr/bin/env bash
# Runs carrier's versions of the six peer benchmarks (bench/programs/*.cas)
# beside the peer interpreters' programs of the shared bench-peers folder, and
# carrier's own benchmarks beside their Lua twins (bench/twins/NAME.lua), in
# one run, checks that every program prints the same checksum line, and
# prints markdown tables: median wall seconds with the ratio to lua5.4, peak
# resident memory, and carrier against its targets (faster than brandy and
# yabasic, at most 1.5 times lua5.4's time, at most lua5.4's memory + 10 MiB).
#
#   bench/peers.sh                      every benchmark, every peer found
#   bench/peers.sh sort calls           the named benchmarks
#   RUNS=3 WARMUP=0 bench/peers.sh      fewer runs (default 5 after 1)
#   LANGS="carrier lua5.4" bench/peers.sh
#   PIN=2 bench/peers.sh                every timed run under `taskset -c 2`
#   BUILD_DIR=build-x bench/peers.sh    build and use another folder (default build-bench)
#   NO_BUILD=1 bench/peers.sh           use what is built there
#   NO_INSTALL=1 bench/peers.sh         do not install missing peers
#   PEERS_DIR=path bench/peers.sh       the peer programs (default: shared/bench-peers
#                                       beside the repository, else /work/shared/bench-peers)
#
# Missing peers (lua5.4, luajit, brandy, yabasic, Debian's /usr/bin/python3) are
# installed from Debian when the script runs as root. The C++ programs of the
# peer folder (g++ -O2) are the reference for the checksums and are timed too.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
runs=${RUNS:-5}
warmup=${WARMUP:-1}
all_benches="loop nested calls strings sort sieve whiles grid recursion strfuncs mixed"
if [ $# -gt 0 ]; then benches="$*"; else benches=${BENCHES:-$all_benches}; fi
langs=${LANGS:-"carrier cpp lua5.4 luajit python3 brandy yabasic"}
debian_python=/usr/bin/python3

if [ -z "${PEERS_DIR:-}" ]; then
  for candidate in "$root/../shared/bench-peers" /work/shared/bench-peers; do
    [ -d "$candidate" ] && PEERS_DIR=$(cd "$candidate" && pwd) && break
  done
fi
peers=${PEERS_DIR:-}
[ -n "$peers" ] && [ -d "$peers" ] || { echo "bench/peers.sh: no peer folder (set PEERS_DIR)" >&2; exit 1; }

say() { echo "bench/peers.sh: $*" >&2; }

# ---- peers from Debian ------------------------------------------------------

# The Debian package that provides each peer command.
package_of() {
  case $1 in
    lua5.4) echo lua5.4 ;; luajit) echo luajit ;; brandy) echo brandy ;;
    yabasic) echo yabasic ;; python3) echo python3 ;; cpp) echo g++ ;;
  esac
}
peer_command() {
  case $1 in
    python3) echo "$debian_python" ;; cpp) echo g++ ;; *) echo "$1" ;;
  esac
}

if [ "${NO_INSTALL:-0}" != 1 ]; then
  missing=()
  for lang in $langs; do
    [ "$lang" = carrier ] && continue
    command -v "$(peer_command "$lang")" >/dev/null 2>&1 || missing+=("$(package_of "$lang")")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
      say "installing ${missing[*]}"
      apt-get update -qq >/dev/null 2>&1 || say "apt-get update failed"
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null 2>&1 || say "could not install ${missing[*]}"
    else
      say "missing ${missing[*]} (not root: not installed)"
    fi
  fi
fi

# ---- our engine and programs --------------------------------------------------

if [ "${NO_BUILD:-0}" != 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
  fi
  cmake --build "$build" --target carrier_bench >/dev/null || { say "build failed"; exit 1; }
fi
if grep -q '^CARRIER_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null ||
   ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null; then
  say "warning: $build is not a plain release build"
fi
harness=$build/bench/carrier_bench_harness
[ -x "$harness" ] || { say "no harness in $build (target carrier_bench)"; exit 1; }

# The C++ reference programs, built once into the build folder.
cpp_dir=$build/bench/peers
if [[ " $langs " == *" cpp "* ]] && command -v g++ >/dev/null 2>&1; then
  mkdir -p "$cpp_dir"
  for b in $benches; do
    [ -f "$peers/$b/$b.cpp" ] || continue
    if [ ! -x "$cpp_dir/$b" ] || [ "$peers/$b/$b.cpp" -nt "$cpp_dir/$b" ]; then
      g++ -O2 -o "$cpp_dir/$b" "$peers/$b/$b.cpp" || say "cannot build $b.cpp"
    fi
  done
fi

# CMD=(...) for language $1, benchmark $2; false when it cannot run here.
set_cmd() {
  local lang=$1 b=$2
  case $lang in
    carrier) CMD=("$build/bench/programs/$b") ;;
    cpp) CMD=("$cpp_dir/$b") ;;
    lua5.4 | luajit)
      if [ -f "$peers/$b/$b.lua" ]; then CMD=("$lang" "$peers/$b/$b.lua"); else CMD=("$lang" "$here/twins/$b.lua"); fi ;;
    python3) CMD=("$debian_python" "$peers/$b/$b.py") ;;
    brandy) CMD=(brandy -quit "$peers/$b/$b.bbc") ;;
    yabasic) CMD=(yabasic "$peers/$b/$b.yab") ;;
    *) say "unknown language $lang"; return 1 ;;
  esac
  # A benchmark of our own has no program for the other peers.
  local last=${CMD[${#CMD[@]}-1]}
  if [[ $last == */$b.* && ! -f $last ]]; then return 1; fi
  if [[ ${CMD[0]} == /* ]]; then [ -x "${CMD[0]}" ]; else command -v "${CMD[0]}" >/dev/null 2>&1; fi
}

# brandy is the SDL build: a headless video driver; its programs write their
# checksum through a file opened on /dev/stdout.
export SDL_VIDEODRIVER=dummy

checksum_line() {  # $1 = benchmark; rest = command
  local b=$1
  shift
  "$@" </dev/null 2>/dev/null | tr -d '\r' | grep -m1 "^$b "
}

# The checksum every program must print: the first "; expect: " line of our
# program, which is the peers' checksum line.
expected_line() {
  sed -n 's/^[[:space:]]*; *expect: //p' "$here/programs/$1.cas" | head -n 1
}

pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")

# ---- timing -------------------------------------------------------------------

tsv=$(mktemp)
trap 'rm -f "$tsv"' EXIT
status=0
for b in $benches; do
  want=$(expected_line "$b")
  [ -n "$want" ] || { say "no expected line for $b"; status=1; }
  for lang in $langs; do
    if ! set_cmd "$lang" "$b"; then
      say "skip $b/$lang: ${CMD[0]} not found"
      continue
    fi
    got=$(checksum_line "$b" "${CMD[@]}")
    ok=ok
    if [ "$got" != "$want" ]; then
      ok=MISMATCH
      status=1
      say "checksum mismatch $b/$lang: got '$got', want '$want'"
    fi
    say "timing $b/$lang ..."
    read -r median fastest slowest peak failures < <("$harness" "$runs" "$warmup" -- "${pin[@]}" "${CMD[@]}")
    [ "${failures:-1}" -gt 0 ] && status=1
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$b" "$lang" "$median" "$fastest" "$slowest" \
      "$peak" "$failures" "$ok" >>"$tsv"
  done
done

# ---- tables -------------------------------------------------------------------

awk -F'\t' -v langs="$langs" -v benches="$benches" -v runs="$runs" -v warmup="$warmup" '
{
  k = $1 SUBSEP $2
  med[k] = $3; mn[k] = $4; mx[k] = $5; peak[k] = $6; fail[k] = $7; ok[k] = $8
}
function cell(k) {
  return (k in med) ? sprintf("%.3f", med[k]) : "-"
}
function marks(k) {
  s = ""
  if (ok[k] != "ok") s = s " CHECKSUM-MISMATCH"
  if (fail[k] > 0) s = s " FAILED-RUNS"
  return s
}
END {
  nl = split(langs, L, " "); nb = split(benches, B, " ")
  hdr = "| benchmark |"; sep = "|---|"
  for (i = 1; i <= nl; i++) { hdr = hdr " " L[i] " |"; sep = sep "---|" }

  printf "Median wall seconds of %d runs after %d warm-up (ratio to lua5.4).\n\n", runs, warmup
  print hdr; print sep
  for (j = 1; j <= nb; j++) {
    b = B[j]; row = "| " b " |"; lua = b SUBSEP "lua5.4"
    for (i = 1; i <= nl; i++) {
      k = b SUBSEP L[i]; c = cell(k)
      if ((k in med) && (lua in med) && med[lua] > 0 && L[i] != "lua5.4")
        c = c sprintf(" (x%.2f)", med[k] / med[lua])
      row = row " " c marks(k) " |"
    }
    print row
  }

  printf "\nSpread, fastest-slowest wall seconds.\n\n"
  print hdr; print sep
  for (j = 1; j <= nb; j++) {
    b = B[j]; row = "| " b " |"
    for (i = 1; i <= nl; i++) {
      k = b SUBSEP L[i]
      row = row " " ((k in med) ? sprintf("%.3f-%.3f", mn[k], mx[k]) : "-") " |"
    }
    print row
  }

  printf "\nPeak resident memory, MiB (median of the runs; the process alone).\n\n"
  print hdr; print sep
  for (j = 1; j <= nb; j++) {
    b = B[j]; row = "| " b " |"
    for (i = 1; i <= nl; i++) {
      k = b SUBSEP L[i]
      row = row " " ((k in peak) ? peak[k] : "-") " |"
    }
    print row
  }

  printf "\ncarrier against its targets: faster than brandy and yabasic, at most 1.5 x lua5.4, memory at most lua5.4 + 10 MiB.\n\n"
  print "| benchmark | carrier s | / lua5.4 | / brandy | / yabasic | MiB | lua5.4 MiB + 10 | verdict |"
  print "|---|---|---|---|---|---|---|---|"
  for (j = 1; j <= nb; j++) {
    b = B[j]; c = b SUBSEP "carrier"
    if (!(c in med)) { print "| " b " | - | - | - | - | - | - | not run |"; continue }
    verdict = ""
    lua = b SUBSEP "lua5.4"; br = b SUBSEP "brandy"; ya = b SUBSEP "yabasic"
    rl = (lua in med && med[lua] > 0) ? med[c] / med[lua] : -1
    rb = (br in med && med[br] > 0) ? med[c] / med[br] : -1
    ry = (ya in med && med[ya] > 0) ? med[c] / med[ya] : -1
    if (rl < 0 || rb < 0 || ry < 0) verdict = verdict "; incomplete"
    if (rl > 1.5) verdict = verdict "; slower than 1.5 x lua5.4"
    if (rb >= 1) verdict = verdict "; not faster than brandy"
    if (ry >= 1) verdict = verdict "; not faster than yabasic"
    memcap = (lua in peak) ? peak[lua] + 10 : -1
    if (memcap >= 0 && peak[c] > memcap) verdict = verdict "; memory above lua5.4 + 10 MiB"
    if (ok[c] != "ok") verdict = verdict "; checksum mismatch"
    if (verdict == "") verdict = "met"
    else sub(/^; /, "", verdict)
    printf "| %s | %.3f | %s | %s | %s | %s | %s | %s |\n", b, med[c],
      rl < 0 ? "-" : sprintf("%.2f", rl), rb < 0 ? "-" : sprintf("%.2f", rb),
      ry < 0 ? "-" : sprintf("%.2f", ry), peak[c], memcap < 0 ? "-" : sprintf("%.1f", memcap), verdict
  }
}' "$tsv"
exit $status
