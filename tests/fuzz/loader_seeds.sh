#!/bin/sh
# Writes the loader target's seeds: each payload seed wrapped as a program
# file (a small stub standing in for the engine's bytes, the payload, the
# 4-byte little-endian trailer with the payload's length), and a few files
# whose trailers are wrong.
#   loader_seeds.sh PAYLOAD_SEEDS_DIR OUTPUT_DIR
set -eu
seeds=$1
out=$2
mkdir -p "$out"

# le32 N: the four bytes of N, least significant first.
le32() {
  n=$1
  for shift in 0 8 16 24; do
    printf "\\$(printf '%03o' $(((n >> shift) & 255)))"
  done
}

stub='MZ carrier stub'
for seed in "$seeds"/*; do
  [ -f "$seed" ] || continue
  name=$(basename "$seed")
  size=$(wc -c <"$seed")
  { printf '%s' "$stub"; cat "$seed"; le32 "$size"; } >"$out/$name.program"
done
printf '' >"$out/empty.program"
printf 'ab' >"$out/shorter-than-a-trailer.program"
le32 0 >"$out/zero-length.program"
{ printf '%s' "$stub"; le32 1000000; } >"$out/length-past-the-start.program"
{ printf '%s' "$stub"; le32 4294967295; } >"$out/length-all-ones.program"
