#!/bin/sh
# Assembles one program and keeps its bare payload as a fuzz seed.
# A program that does not assemble (some test programs are meant to fail)
# gives an empty seed rather than a failed build.
# Usage: seed_from_program.sh ASSEMBLER SEED_TOOL SOURCE OUTPUT
assembler=$1 seeds=$2 source=$3 output=$4
withTrailer="$output.trailer"
rm -f "$output" "$withTrailer"
if ASAN_OPTIONS=detect_leaks=0 "$assembler" "$source" --payload "$withTrailer" >/dev/null 2>&1 &&
   ASAN_OPTIONS=detect_leaks=0 "$seeds" --extract "$withTrailer" "$output"; then
  rm -f "$withTrailer"
  exit 0
fi
rm -f "$withTrailer"
: > "$output"
