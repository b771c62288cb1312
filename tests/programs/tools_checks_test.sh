#!/usr/bin/env bash
# What the tools check and report for people: carrier-run on files that
# are not programs (status 2 and one line), the pad byte and the warning of
# carrier-as, the place of an error with CARRIER_TRACE=1 and --where (with
# the source map of carrier-as -g), and --version.
# usage: tools_checks_test.sh BIN_DIRECTORY WORK_DIRECTORY
set -u
bin=$1
work=$2
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for tool in carrier-as carrier-dis carrier-run; do
  "$bin/$tool" --version >"$work/version" 2>&1 || fail "$tool --version exits with an error"
  grep -qE "^$tool [0-9]+\.[0-9]+\.[0-9]+$" "$work/version" || fail "$tool --version: $(cat "$work/version")"
done

# carrier-run refuses what is not a program: one line, status 2, nothing run.
printf 'SubPrint ("hello") 0\n' >"$work/hello.cas"
# A payload longer than every cut below.
printf 'SubPrint ("%0300d") 0\n' 0 >"$work/long.cas"
"$bin/carrier-as" "$work/long.cas" -o "$work/long" || fail "long.cas does not assemble"
"$bin/carrier-as" "$work/hello.cas" -o "$work/hello" || fail "hello.cas does not assemble"
: >"$work/empty"
mkdir -p "$work/folder"
head -c 2 "$work/hello" >"$work/two-bytes"
# expect_refusal FILE PATTERN: carrier-run FILE prints one line matching PATTERN and exits with 2.
expect_refusal() {
  "$bin/carrier-run" "$1" >"$work/refusal.out" 2>"$work/refusal.err"
  local status=$?
  [ $status -eq 2 ] || fail "carrier-run $1: status $status, expected 2"
  [ -s "$work/refusal.out" ] && fail "carrier-run $1 printed on standard output"
  [ "$(wc -l <"$work/refusal.err")" -eq 1 ] || fail "carrier-run $1: not one line: $(cat "$work/refusal.err")"
  grep -qE "^carrier-run: $2" "$work/refusal.err" || fail "carrier-run $1: $(cat "$work/refusal.err")"
}
expect_refusal "$work/empty" "not a carrier program: '.*empty' is empty$"
expect_refusal "$work/folder" "not a carrier program: '.*folder' is a directory$"
expect_refusal "$work/two-bytes" "not a carrier program: .* too short for the 4-byte payload trailer$"
expect_refusal "$work/hello.cas" "not a carrier program: '.*hello.cas' is neither a payload"
expect_refusal "$bin/carrier-dis" "not a carrier program: .* is an executable without a payload after it$"
head -c 100000 "$bin/carrier" >"$work/engine-cut"
expect_refusal "$work/engine-cut" "truncated: .*the executable's headers say [0-9]+ bytes, but the file holds 100000$"
for cut in 1 4 50 200; do
  head -c -$cut "$work/long" >"$work/cut$cut"
  chmod +x "$work/cut$cut"
  expect_refusal "$work/cut$cut" "truncated: .*the trailer names a payload of [0-9]+ bytes, but only [0-9]+ bytes lie"
done
# What runs still runs: the plain engine (an empty payload), a bound
# program, a bare payload.
"$bin/carrier-run" "$bin/carrier" || fail "carrier-run on the plain engine"
[ "$("$bin/carrier-run" "$work/hello" | tr -d '\r')" = hello ] || fail "carrier-run on a bound program"
"$bin/carrier-as" "$work/hello.cas" --payload "$work/hello.bin" || fail "--payload"
[ "$("$bin/carrier-run" "$work/hello.bin" | tr -d '\r')" = hello ] || fail "carrier-run on a bare payload"
# A bound program started directly keeps the engine's own behaviour.
"$work/cut4" >/dev/null 2>"$work/cut4.err"
[ $? -eq 1 ] && grep -qx "Exception EReadError: Stream read error" "$work/cut4.err" ||
  fail "a cut program started directly: $(cat "$work/cut4.err")"

# The pad: a routine whose OpReturn ends the file returns; with .exact it
# does not (the engine never executes the last byte), and carrier-as warns.
cat >"$work/last.cas" <<'CAS'
  SubPrint ("r=" FnStr (TokCall 3 1 twice 3 (21)) +) 0
  OpEndBlock
twice:
  .dword 0
  OpSetResult (TokParameter 3 0 2 *)
  OpReturn
CAS
"$bin/carrier-as" "$work/last.cas" -o "$work/last" 2>"$work/last.warn" || fail "last.cas does not assemble"
[ -s "$work/last.warn" ] && fail "a padded payload warns: $(cat "$work/last.warn")"
[ "$("$work/last" | tr -d '\r')" = "r=42" ] || fail "the padded routine: $("$work/last")"
{ echo .exact; cat "$work/last.cas"; } >"$work/exact.cas"
"$bin/carrier-as" "$work/exact.cas" -o "$work/exact" 2>"$work/exact.warn" || fail "exact.cas does not assemble"
grep -qx "$work/exact.cas:7: warning: 'OpReturn' is the payload's last byte, which the engine never executes (without .exact carrier-as pads the payload)" \
  "$work/exact.warn" || fail "the .exact warning: $(cat "$work/exact.warn")"
[ $(($(stat -c %s "$work/last") - $(stat -c %s "$work/exact"))) -eq 1 ] || fail "the pad is not one byte"

# The place of an error: standard report without the option, and with
# CARRIER_TRACE=1 or --where the position, the statement and the calls,
# with file:line and routine from the map of carrier-as -g.
cat >"$work/trace.cas" <<'CAS'
; An undeclared string variable, two calls deep.
  SubCall 0 outer
  OpEndBlock
outer:
  .dword 0
  SubCall 0 inner
  OpReturn
inner:
  .dword 0
  SubPrint (TokVariable 0 7) 0
  OpReturn
CAS
"$bin/carrier-as" -g "$work/trace.cas" -o "$work/trace" || fail "trace.cas does not assemble with -g"
[ -f "$work/trace.map" ] || fail "carrier-as -g wrote no trace.map"
report="Exception EStringListError: List index out of bounds (7)"
"$work/trace" 2>"$work/plain.err"
[ $? -eq 1 ] && [ "$(cat "$work/plain.err")" = "$report" ] || fail "the plain report: $(cat "$work/plain.err")"
CARRIER_TRACE=1 "$work/trace" 2>"$work/traced.err"
[ $? -eq 1 ] || fail "CARRIER_TRACE=1 changes the exit status"
expected_trace() {
  printf '%s\n' "$report" \
    "  at @$1: $2  [$work/trace.cas:10, in inner]" \
    "  called from @$3: $4  [$work/trace.cas:6, in outer]" \
    "  called from @$5: $6  [$work/trace.cas:2, in the main stream]"
}
expected_trace 29 "SubPrint (bytes 00 02 01 00 07 00 0b 00)" 17 "SubCall (bytes 00 03 00 19 00 00 00)" \
  5 "SubCall (bytes 00 03 00 0d 00 00 00)" | diff - "$work/traced.err" >"$work/traced.diff" ||
  fail "CARRIER_TRACE=1 report: $(cat "$work/traced.diff")"
"$bin/carrier-run" --where "$work/trace" 2>"$work/where.err"
expected_trace 29 "SubPrint (TokVariable 0 7) 0" 17 "SubCall 0 inner" 5 "SubCall 0 outer" |
  diff - "$work/where.err" >"$work/where.diff" || fail "carrier-run --where report: $(cat "$work/where.diff")"
"$bin/carrier-run" "$work/trace" 2>"$work/run-plain.err"
[ "$(cat "$work/run-plain.err")" = "$report" ] || fail "carrier-run without --where: $(cat "$work/run-plain.err")"
# Without a map: positions and statements only.
rm "$work/trace.map"
"$bin/carrier-run" --where "$work/trace" 2>"$work/nomap.err"
printf '%s\n' "$report" "  at @29: SubPrint (TokVariable 0 7) 0" "  called from @17: SubCall 0 L25" \
  "  called from @5: SubCall 0 L13" | diff - "$work/nomap.err" >"$work/nomap.diff" ||
  fail "--where without a map: $(cat "$work/nomap.diff")"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "tool checks: all passed"
