#!/usr/bin/env bash
# Runs one program test as a real process: assembles FILE.cas, binds it to
# the engine, runs it and compares what it did with the expectations in its
# comments:
#   ; expect: TEXT        one line of standard output (CR LF and LF both end a line)
#   ; expect hex: HEX     the exact bytes of standard output (lines concatenate)
#   ; expect error: TEXT  one line of standard error
#   ; status: N           the exit status (default 0, or 1 with an expected error)
#   ; args: A B C         command-line arguments, split at spaces
#   ; arg: TEXT           one command-line argument, spaces kept
#   ; stdin: TEXT         one line of standard input
# usage: run_program_test.sh CARRIER_AS FILE.cas WORK_DIRECTORY
set -u

assembler=$1
source=$2
work=$3
name=$(basename "$source" .cas)
mkdir -p "$work"
program="$work/$name"
expected_out="$work/$name.expected-out"
expected_err="$work/$name.expected-err"
actual_out="$work/$name.out"
actual_err="$work/$name.err"
input="$work/$name.in"

# The text of every "; KEY: value" comment, one per line, in file order.
directive() {
  sed -n "s/^[[:space:]]*; $1: \{0,1\}//p" "$source"
}

: >"$expected_out"
: >"$expected_err"
: >"$input"
while IFS= read -r line; do printf '%s\n' "$line" >>"$expected_out"; done < <(directive expect)
while IFS= read -r line; do printf '%s\n' "$line" >>"$expected_err"; done < <(directive 'expect error')
while IFS= read -r line; do printf '%s\n' "$line" >>"$input"; done < <(directive stdin)
hex=$(directive 'expect hex' | tr -d ' \n')

arguments=()
while IFS= read -r line; do
  read -r -a words <<<"$line"
  arguments+=("${words[@]}")
done < <(directive args)
while IFS= read -r line; do arguments+=("$line"); done < <(directive arg)

status=$(directive status | tail -n 1)
if [ -z "$status" ]; then
  if [ -s "$expected_err" ]; then status=1; else status=0; fi
fi

if ! "$assembler" "$source" -o "$program"; then
  echo "FAIL: $source does not assemble"
  exit 1
fi

timeout 20 "$program" "${arguments[@]}" <"$input" >"$actual_out" 2>"$actual_err"
actual_status=$?

failed=0
if [ -n "$hex" ]; then
  actual_hex=$(od -An -v -tx1 "$actual_out" | tr -d ' \n')
  if [ "$actual_hex" != "$hex" ]; then
    echo "FAIL: standard output bytes differ"
    echo "  expected: $hex"
    echo "  actual:   $actual_hex"
    failed=1
  fi
else
  sed 's/\r$//' "$actual_out" >"$actual_out.lines"
  if ! cmp -s "$expected_out" "$actual_out.lines"; then
    echo "FAIL: standard output differs (expected, actual):"
    diff -u "$expected_out" "$actual_out.lines" | tail -n +3
    failed=1
  fi
fi
if ! cmp -s "$expected_err" "$actual_err"; then
  echo "FAIL: standard error differs (expected, actual):"
  diff -u "$expected_err" "$actual_err" | tail -n +3
  failed=1
fi
if [ "$actual_status" != "$status" ]; then
  echo "FAIL: exit status $actual_status, expected $status"
  failed=1
fi
exit $failed
