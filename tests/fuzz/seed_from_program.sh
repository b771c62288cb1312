#!/bin/sh
# Assembles and binds one program and cuts its payload out as a fuzz seed.
# A program that does not assemble (some test programs are meant to fail)
# gives an empty seed rather than a failed build.
# Usage: seed_from_program.sh ASSEMBLER SEED_TOOL SOURCE OUTPUT
assembler=$1 seeds=$2 source=$3 output=$4
bound="$output.bound"
rm -f "$output" "$bound"
if ASAN_OPTIONS=detect_leaks=0 "$assembler" "$source" -o "$bound" >/dev/null 2>&1 &&
   ASAN_OPTIONS=detect_leaks=0 "$seeds" --extract "$bound" "$output"; then
  rm -f "$bound"
  exit 0
fi
rm -f "$bound"
: > "$output"
