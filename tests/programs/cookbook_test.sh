#!/usr/bin/env bash
# Every program of docs/cookbook.md is a program test: each ```cas block is
# written to a file of its own and run by run_program_test.sh, with the
# expectations in its comments, so the cookbook cannot go stale.
# usage: cookbook_test.sh CARRIER_AS COOKBOOK.md WORK_DIRECTORY
set -u
assembler=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cookbook=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
rm -f "$work"/recipe-*.cas

# Splits the blocks into recipe-N.cas files.
awk -v dir="$work" '
  /^```cas[[:space:]]*$/ { inside = 1; n++; file = sprintf("%s/recipe-%02d.cas", dir, n); next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file }
' "$cookbook"

shopt -s nullglob
recipes=("$work"/recipe-*.cas)
if [ ${#recipes[@]} -eq 0 ]; then
  echo "FAIL: no \`\`\`cas blocks in $cookbook"
  exit 1
fi
failures=0
for recipe in "${recipes[@]}"; do
  if ! grep -q '; expect' "$recipe"; then
    echo "FAIL: $(basename "$recipe") ($(head -n 1 "$recipe")) states no expectation"
    failures=$((failures + 1))
    continue
  fi
  if ! (cd "$work" && bash "$here/run_program_test.sh" "$assembler" "$recipe" "$work/out") >"$recipe.log" 2>&1; then
    echo "FAIL: $(basename "$recipe"): $(head -n 1 "$recipe")"
    sed 's/^/  /' "$recipe.log"
    failures=$((failures + 1))
  fi
done
echo "${#recipes[@]} cookbook programs, $failures failed"
[ "$failures" -eq 0 ]
