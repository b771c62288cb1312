#!/usr/bin/env bash
# Builds, tests and fuzzes carrier.
#
#   ./ci.sh example          release build in build/, then assemble, bind and run examples/hello.cas
#   ./ci.sh test             release build and its tests, the sanitizer build (ASan + UBSan) and
#                            its tests, then the fuzz target for a short fixed time
#   ./ci.sh fuzz [SECONDS]   build the fuzz targets and run them for the whole time (default
#                            600 s); FUZZ_JOBS=N runs N fuzzing processes. Time-outs and
#                            out-of-memory inputs are kept and listed; only a crash or a
#                            sanitizer report fails. Logs in BUILD-fuzz/fuzz-logs
#   ./ci.sh coverage         build with coverage, replay the fuzz corpus and the seeds, and
#                            print the line coverage of src/ by folder
#   ./ci.sh bench [ARGS]     release build, then bench/run.sh ARGS
#
# Run as root on a fresh Debian machine, it first installs the packages it is missing.
# The build folders are build, build-asan and build-fuzz; CI_BUILD_PREFIX=NAME uses
# NAME, NAME-asan and NAME-fuzz instead.
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

# Every Debian package the builds and tests need, in one place.
build_packages=(cmake ninja-build g++ pkg-config libffi-dev qt6-base-dev)
test_packages=("${build_packages[@]}" libgtest-dev clang libclang-rt-14-dev clang-format tmux
               python3 fonts-dejavu-core fonts-liberation2 xvfb x11-apps)

jobs=$(nproc 2>/dev/null || echo 2)
prefix=${CI_BUILD_PREFIX:-build}
release_dir=$root/$prefix
asan_dir=$root/$prefix-asan
fuzz_dir=$root/$prefix-fuzz
coverage_dir=$root/$prefix-coverage
fuzz_seconds_in_test=60

step() { printf '\n==> [%d s] %s\n' "$SECONDS" "$*"; }
fail() { printf 'ci.sh: %s\n' "$*" >&2; exit 1; }

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Installs the named packages that are missing (only as root; otherwise says
# which are missing and goes on, in case they are provided another way).
ensure_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local missing=() package
  for package in "$@"; do installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    printf 'ci.sh: missing packages (install them as root): %s\n' "${missing[*]}" >&2
    return 0
  fi
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [CMAKE_ARGS...]
configure_and_build() {
  local dir=$1
  shift
  step "configure and build $(basename "$dir")"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" || return 1
  cmake --build "$dir" --parallel "$jobs" || return 1
}

# Every include goes down the layers (tools/checks/layers.py says which does not).
check_layers() {
  step "include directions"
  python3 "$root/tools/checks/layers.py" "$root"
}

# Every source file is formatted as .clang-format says.
check_format() {
  step "formatting"
  command -v clang-format >/dev/null 2>&1 || { echo "ci.sh: clang-format is missing" >&2; return 1; }
  local files=()
  mapfile -t files < <(cd "$root" && find src tools tests bench examples -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
  (cd "$root" && clang-format --dry-run --Werror "${files[@]}")
}

run_tests() {
  step "tests in $(basename "$1")"
  ctest --test-dir "$1" --output-on-failure --parallel "$jobs"
}

build_release() { configure_and_build "$release_dir"; }

build_asan() {
  configure_and_build "$asan_dir" -DCARRIER_SANITIZE=ON
}

build_fuzz() {
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "ci.sh: the fuzz build needs clang++" >&2
    return 1
  fi
  configure_and_build "$fuzz_dir" -DCMAKE_CXX_COMPILER=clang++ -DCARRIER_FUZZ=ON \
    -DCARRIER_SANITIZE=ON -DCARRIER_TESTS=OFF
}

# Runs a command as an unprivileged user when we are root, so that a fuzzed
# program's file statements (absolute paths, "..") cannot touch the system.
fuzz_user=()
choose_fuzz_user() {
  fuzz_user=()
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
    local candidate=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    if "${candidate[@]}" test -x "$fuzz_dir/tests/fuzz/carrier_fuzz_payload" 2>/dev/null; then
      fuzz_user=("${candidate[@]}")
    else
      echo "ci.sh: the fuzz build is not reachable by nobody; fuzzing as root" >&2
    fi
  fi
}

# Replays the saved regressions: each must run without a crash or report.
replay_regressions() {
  local target=$fuzz_dir/tests/fuzz/carrier_fuzz_payload
  local inputs=()
  shopt -s nullglob
  inputs=("$root"/tests/fuzz/regressions/*)
  shopt -u nullglob
  step "replay ${#inputs[@]} fuzz regressions"
  [ ${#inputs[@]} -eq 0 ] && return 0
  "$target" -timeout=10 -rss_limit_mb=2048 "${inputs[@]}" </dev/null
}

# The executions per second and coverage that libFuzzer reported first and
# last in a log ("#N ... cov: C ... exec/s: E ...").
fuzz_rates() {
  local log=$1
  local first last
  first=$(grep -E '^#[0-9]+.*exec/s:? [0-9]+' "$log" | grep -vE 'exec/s:? 0 ' | head -n 1 || true)
  last=$(grep -E '^#[0-9]+.*exec/s:? [0-9]+' "$log" | tail -n 1 || true)
  printf '  first: %s\n  last:  %s\n' "${first:-none}" "${last:-none}"
}

# run_fuzz_target NAME SECONDS SEEDS...: fuzzes one target for its whole
# time in fork mode. Time-outs and out-of-memory inputs are kept as
# artifacts and reported, and the run goes on; a crash, a leak or a
# sanitizer report stops it and fails. The fuzzer's output goes to a log.
run_fuzz_target() {
  local name=$1 seconds=$2
  shift 2
  local target=$fuzz_dir/tests/fuzz/$name
  local corpus=$fuzz_dir/fuzz-corpus/$name
  local artifacts=$fuzz_dir/fuzz-artifacts/$name
  local log=$fuzz_dir/fuzz-logs/$name.log
  local dictionary=()
  [ -f "$fuzz_dir/tests/fuzz/payload.dict" ] && dictionary=(-dict="$fuzz_dir/tests/fuzz/payload.dict")
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")" || return 1
  # The corpus of earlier runs, from before there were two targets.
  if [ "$name" = carrier_fuzz_payload ] && [ -d "$fuzz_dir/fuzz-corpus" ]; then
    find "$fuzz_dir/fuzz-corpus" -maxdepth 1 -type f -exec mv -n {} "$corpus/" \; 2>/dev/null || true
  fi
  choose_fuzz_user
  if [ ${#fuzz_user[@]} -gt 0 ]; then chown -R 65534:65534 "$corpus" "$artifacts" "$(dirname "$log")"; fi
  local fuzz_jobs=${FUZZ_JOBS:-1}
  step "fuzz $name for ${seconds} s (${fuzz_jobs} process(es)); log in $log"
  # Paths are absolute: the target works in a scratch directory of its own.
  # Standard input is empty, in case anything reads the real one.
  local status=0
  "${fuzz_user[@]}" "$target" -fork="$fuzz_jobs" -ignore_timeouts=1 -ignore_ooms=1 -ignore_crashes=0 \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dictionary[@]}" -artifact_prefix="$artifacts/" "$corpus" "$@" </dev/null >"$log" 2>&1 ||
    status=$?
  fuzz_rates "$log"
  local kept=() artifact faults=0
  shopt -s nullglob
  kept=("$artifacts"/*)
  shopt -u nullglob
  for artifact in "${kept[@]}"; do
    case $(basename "$artifact") in
      timeout-* | oom-* | slow-unit-*) echo "  kept (not a fault): $artifact" ;;
      *) echo "  FAULT: $artifact"; faults=$((faults + 1)) ;;
    esac
  done
  if [ "$status" -ne 0 ] || [ "$faults" -gt 0 ] ||
     grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:' "$log"; then
    echo "ci.sh: $name found a fault (status $status); see $log and $artifacts" >&2
    echo "Minimise one with: $target -minimize_crash=1 -runs=10000 FILE" >&2
    return 1
  fi
  replay_kept_on_release "$name" "${kept[@]}"
}

# Each time-out or out-of-memory input kept runs on the release build (if it
# is built) and must end within 10 s: the budget, not the fuzzer, stops it.
replay_kept_on_release() {
  local name=$1
  shift
  [ $# -gt 0 ] || return 0
  local replay=$release_dir/tests/fuzz/carrier_fuzz_replay
  [ "$name" = carrier_fuzz_loader ] && replay=$release_dir/tests/fuzz/carrier_fuzz_replay_loader
  if [ ! -x "$replay" ]; then
    echo "  (no release build: the kept inputs are not replayed)"
    return 0
  fi
  local artifact
  for artifact in "$@"; do
    if ! "$replay" "$artifact" 2>/dev/null | sed 's/^/  release: /'; then
      echo "ci.sh: $artifact does not end within 10 s on the release build" >&2
      return 1
    fi
  done
}

# run_fuzzer SECONDS: the payload target for most of the time, then the
# loader target for a tenth of it (at least 10 s).
run_fuzzer() {
  local seconds=$1
  local loader_seconds=$((seconds / 10))
  [ "$loader_seconds" -lt 10 ] && loader_seconds=10
  local payload_seconds=$((seconds - loader_seconds))
  [ "$payload_seconds" -lt 10 ] && payload_seconds=10
  local result=0
  run_fuzz_target carrier_fuzz_payload "$payload_seconds" "$fuzz_dir/tests/fuzz/seeds" || result=1
  run_fuzz_target carrier_fuzz_loader "$loader_seconds" "$fuzz_dir/tests/fuzz/loader-seeds" || result=1
  # Each input both ways, the byte interpreter against the translated blocks:
  # a difference aborts.
  run_fuzz_target carrier_fuzz_differential "$loader_seconds" "$fuzz_dir/tests/fuzz/seeds" || result=1
  return $result
}

cmd_example() {
  ensure_packages "${build_packages[@]}"
  build_release
  local assembler=$release_dir/carrier-as
  [ -x "$assembler" ] || assembler=$release_dir/tools/carrier-as
  [ -x "$assembler" ] || fail "the assembler (carrier-as) was not built in $release_dir"
  step "assemble, bind and run examples/hello.cas"
  "$assembler" "$root/examples/hello.cas" -o "$release_dir/hello"
  "$release_dir/hello"
}

# Every stage runs even when an earlier one failed, so one run shows all
# that is wrong; the command fails at the end if any stage did.
failed_stages=()
stage() {
  local name=$1
  shift
  if ! "$@"; then
    failed_stages+=("$name")
    printf 'ci.sh: stage failed: %s\n' "$name" >&2
    return 1
  fi
}

cmd_test() {
  local started=$SECONDS
  ensure_packages "${test_packages[@]}"
  stage "include directions" check_layers || true
  stage "formatting" check_format || true
  if stage "release build" build_release; then
    stage "release tests" run_tests "$release_dir" || true
  fi
  if stage "sanitizer build" build_asan; then
    stage "sanitizer tests" run_tests "$asan_dir" || true
  fi
  if stage "fuzz build" build_fuzz; then
    stage "fuzz regressions" replay_regressions || true
    stage "fuzzing" run_fuzzer "$fuzz_seconds_in_test" || true
  fi
  local elapsed=$((SECONDS - started))
  if [ ${#failed_stages[@]} -gt 0 ]; then
    step "FAILED after ${elapsed} s: ${failed_stages[*]}"
    exit 1
  fi
  step "all tests passed in ${elapsed} s"
}

cmd_fuzz() {
  local seconds=${1:-600}
  [[ "$seconds" =~ ^[0-9]+$ ]] || fail "fuzz: SECONDS must be a whole number"
  ensure_packages "${test_packages[@]}"
  build_fuzz
  stage "fuzz regressions" replay_regressions || true
  stage "fuzzing" run_fuzzer "$seconds" || true
  if [ ${#failed_stages[@]} -gt 0 ]; then
    step "FAILED: ${failed_stages[*]}"
    exit 1
  fi
}

# Line coverage of src/ by folder, from the fuzz corpus (both targets), the
# seeds and the regressions replayed on a build with coverage.
cmd_coverage() {
  ensure_packages "${test_packages[@]}"
  command -v llvm-profdata >/dev/null 2>&1 && command -v llvm-cov >/dev/null 2>&1 ||
    fail "coverage needs llvm-profdata and llvm-cov"
  configure_and_build "$coverage_dir" -DCMAKE_CXX_COMPILER=clang++ -DCARRIER_COVERAGE=ON \
    -DCARRIER_TESTS=OFF || fail "the coverage build failed"
  local profiles=$coverage_dir/profiles
  rm -rf "$profiles"
  mkdir -p "$profiles"
  local payload=$coverage_dir/tests/fuzz/carrier_fuzz_replay
  local loader=$coverage_dir/tests/fuzz/carrier_fuzz_replay_loader
  local inputs=("$coverage_dir/tests/fuzz/seeds" "$root/tests/fuzz/regressions")
  [ -d "$fuzz_dir/fuzz-corpus/carrier_fuzz_payload" ] && inputs+=("$fuzz_dir/fuzz-corpus/carrier_fuzz_payload")
  local loader_inputs=("$coverage_dir/tests/fuzz/loader-seeds")
  [ -d "$fuzz_dir/fuzz-corpus/carrier_fuzz_loader" ] && loader_inputs+=("$fuzz_dir/fuzz-corpus/carrier_fuzz_loader")
  step "replay ${inputs[*]} ${loader_inputs[*]}"
  LLVM_PROFILE_FILE="$profiles/payload-%p.profraw" "$payload" "${inputs[@]}" >/dev/null 2>&1 ||
    echo "ci.sh: the payload replay failed" >&2
  LLVM_PROFILE_FILE="$profiles/loader-%p.profraw" "$loader" "${loader_inputs[@]}" >/dev/null 2>&1 ||
    echo "ci.sh: the loader replay failed" >&2
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
  step "line coverage of src/ by folder"
  llvm-cov report "$payload" -object "$loader" -instr-profile="$profiles/merged.profdata" \
      "$root/src" 2>/dev/null |
    awk '
      # Paths are relative to src/ (llvm-cov drops the common prefix).
      $1 ~ /\.(cpp|h)$/ && NF >= 9 {
        n = split($1, parts, "/")
        folder = n > 1 ? parts[1] : "."
        if (n > 2 && parts[1] == "platform") folder = parts[1] "/" parts[2]
        # Columns: regions, missed, cover, functions, missed, executed, lines, missed, cover, ...
        lines[folder] += $8; missed[folder] += $9
        all += $8; allMissed += $9
      }
      END {
        printf "%-22s %8s %8s %7s\n", "folder", "lines", "missed", "cover"
        for (f in lines)
          printf "%-22s %8d %8d %6.1f%%\n", f, lines[f], missed[f], 100 * (lines[f] - missed[f]) / lines[f] | "sort"
        close("sort")
        printf "%-22s %8d %8d %6.1f%%\n", "src (all)", all, allMissed, 100 * (all - allMissed) / all
      }'
}

cmd_bench() {
  ensure_packages "${build_packages[@]}"
  build_release
  BUILD_DIR=$release_dir "$root/bench/run.sh" "$@"
}

usage() {
  sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'
  exit 2
}

unknown_command() {
  printf 'ci.sh: unknown command %s\n\n' "'$1'" >&2
  usage >&2
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  example) cmd_example "$@" ;;
  test) cmd_test "$@" ;;
  fuzz) cmd_fuzz "$@" ;;
  bench) cmd_bench "$@" ;;
  coverage) cmd_coverage "$@" ;;
  *) unknown_command "$command" ;;
esac
