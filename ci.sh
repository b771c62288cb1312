#!/usr/bin/env bash
# Builds, tests and fuzzes carrier.
#
#   ./ci.sh example          release build in build/, then assemble, bind and run examples/hello.cas
#   ./ci.sh test             release build and its tests, the sanitizer build (ASan + UBSan) and
#                            its tests, then the fuzz target and the differential fuzz target
#                            (byte interpreter against translated blocks) for a short fixed time each
#   ./ci.sh fuzz [SECONDS]   build the fuzz target and run it longer (default 600 s);
#                            FUZZ_JOBS=N runs N fuzzing processes
#   ./ci.sh fuzz-diff [SECONDS]  the same with the differential target (default 1800 s)
#   ./ci.sh bench [ARGS]     release build, then bench/run.sh ARGS
#
# Run as root on a fresh Debian machine, it first installs the packages it is missing.
# The build folders are build, build-asan and build-fuzz; CI_BUILD_PREFIX=NAME uses
# NAME, NAME-asan and NAME-fuzz instead.
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

# Every Debian package the builds and tests need, in one place.
build_packages=(cmake ninja-build g++ pkg-config libffi-dev)
test_packages=("${build_packages[@]}" libgtest-dev clang libclang-rt-14-dev clang-format tmux
               python3 fonts-dejavu-core)

jobs=$(nproc 2>/dev/null || echo 2)
prefix=${CI_BUILD_PREFIX:-build}
release_dir=$root/$prefix
asan_dir=$root/$prefix-asan
fuzz_dir=$root/$prefix-fuzz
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

# run_fuzzer SECONDS [TARGET]: fuzzes from the seeds and the kept corpus; any
# crash, hang, leak or sanitizer report (and, for the differential target,
# any difference between the modes) fails, and the input is kept as an
# artifact.
run_fuzzer() {
  local seconds=$1
  local name=${2:-carrier_fuzz_payload}
  local target=$fuzz_dir/tests/fuzz/$name
  # The differential target runs each input at least twice.
  local timeout=10
  [ "$name" = carrier_fuzz_differential ] && timeout=30
  local corpus=$fuzz_dir/fuzz-corpus
  local artifacts=$fuzz_dir/fuzz-artifacts-$name
  local seeds=$fuzz_dir/tests/fuzz/seeds
  local dictionary=()
  [ -f "$fuzz_dir/tests/fuzz/payload.dict" ] && dictionary=(-dict="$fuzz_dir/tests/fuzz/payload.dict")
  mkdir -p "$corpus" "$artifacts" || return 1
  choose_fuzz_user
  if [ ${#fuzz_user[@]} -gt 0 ]; then chown -R 65534:65534 "$corpus" "$artifacts"; fi
  local fuzz_jobs=${FUZZ_JOBS:-1}
  local parallel=()
  [ "$fuzz_jobs" -gt 1 ] && parallel=(-fork="$fuzz_jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  step "fuzz $name for ${seconds} s (${fuzz_jobs} process(es))"
  # Paths are absolute: the target works in a scratch directory of its own.
  # Standard input is empty, in case anything reads the real one.
  if ! "${fuzz_user[@]}" "$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
      -print_final_stats=1 "${parallel[@]}" "${dictionary[@]}" -artifact_prefix="$artifacts/" "$corpus" "$seeds" </dev/null; then
    echo "ci.sh: the fuzzer found a fault; inputs kept in $artifacts:" >&2
    ls -l "$artifacts" >&2 || true
    echo "Minimise one with: $target -minimize_crash=1 -runs=10000 FILE" >&2
    return 1
  fi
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
  if stage "release build" build_release; then
    stage "release tests" run_tests "$release_dir" || true
  fi
  if stage "sanitizer build" build_asan; then
    stage "sanitizer tests" run_tests "$asan_dir" || true
  fi
  if stage "fuzz build" build_fuzz; then
    stage "fuzz regressions" replay_regressions || true
    stage "fuzzing" run_fuzzer "$fuzz_seconds_in_test" || true
    stage "differential fuzzing" run_fuzzer "$fuzz_seconds_in_test" carrier_fuzz_differential || true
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

cmd_fuzz_diff() {
  local seconds=${1:-1800}
  [[ "$seconds" =~ ^[0-9]+$ ]] || fail "fuzz-diff: SECONDS must be a whole number"
  ensure_packages "${test_packages[@]}"
  build_fuzz
  stage "differential fuzzing" run_fuzzer "$seconds" carrier_fuzz_differential || true
  if [ ${#failed_stages[@]} -gt 0 ]; then
    step "FAILED: ${failed_stages[*]}"
    exit 1
  fi
}

cmd_bench() {
  ensure_packages "${build_packages[@]}"
  build_release
  BUILD_DIR=$release_dir "$root/bench/run.sh" "$@"
}

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  example) cmd_example "$@" ;;
  test) cmd_test "$@" ;;
  fuzz) cmd_fuzz "$@" ;;
  fuzz-diff) cmd_fuzz_diff "$@" ;;
  bench) cmd_bench "$@" ;;
  *) usage ;;
esac
