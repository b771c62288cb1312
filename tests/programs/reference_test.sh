#!/usr/bin/env bash
# docs/reference.md must be what carrier-as --reference writes from the
# vocabulary rows: a row added or changed without regenerating fails here.
# usage: reference_test.sh CARRIER_AS REFERENCE.md WORK_DIRECTORY
set -u
assembler=$1
committed=$2
work=$3
mkdir -p "$work"
if ! "$assembler" --reference >"$work/reference.md"; then
  echo "FAIL: carrier-as --reference failed"
  exit 1
fi
if ! cmp -s "$committed" "$work/reference.md"; then
  echo "FAIL: $committed differs from what carrier-as --reference writes (committed, generated):"
  diff -u "$committed" "$work/reference.md" | head -n 40
  echo "Regenerate it: build/carrier-as --reference > docs/reference.md"
  exit 1
fi
