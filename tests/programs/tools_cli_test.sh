#!/usr/bin/env bash
# The tools as a user runs them: --help, errors and exit statuses,
# carrier-run on bare payloads with arguments, and the round trip
# carrier-as(carrier-dis(program)) for every bound program test.
# usage: tools_cli_test.sh BIN_DIRECTORY WORK_DIRECTORY PROGRAM.cas...
set -u
bin=$1
work=$2
shift 2
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for tool in carrier-as carrier-dis carrier-run; do
  "$bin/$tool" --help >"$work/help" 2>&1 || fail "$tool --help exits with an error"
  grep -q "^usage: $tool" "$work/help" || fail "$tool --help shows no usage line"
done

# Assembly errors name file and line and exit with status 1.
printf 'SubPrint (1) 0\nSubFoo\n' >"$work/bad.cas"
"$bin/carrier-as" "$work/bad.cas" -o "$work/bad" 2>"$work/bad.err"
[ $? -eq 1 ] || fail "carrier-as on a bad file does not exit with 1"
grep -qx "$work/bad.cas:2: unknown statement 'SubFoo'" "$work/bad.err" || fail "carrier-as error: $(cat "$work/bad.err")"
[ -e "$work/bad" ] && fail "carrier-as left an output file after an error"
"$bin/carrier-as" 2>/dev/null
[ $? -eq 2 ] || fail "carrier-as without a file does not exit with 2"
printf 'OpEndBlock\n' >"$work/good.cas"
"$bin/carrier-as" "$work/good.cas" --engine "$work/missing" -o "$work/x" 2>"$work/engine.err"
[ $? -eq 1 ] || fail "carrier-as with a missing engine does not exit with 1"
grep -q "cannot open '$work/missing'" "$work/engine.err" || fail "missing-engine message: $(cat "$work/engine.err")"

# carrier-dis on files without a payload.
printf 'ab' >"$work/short"
"$bin/carrier-dis" "$work/short" >/dev/null 2>"$work/short.err"
[ $? -eq 1 ] || fail "carrier-dis on a 2-byte file does not exit with 1"
grep -q "too short" "$work/short.err" || fail "carrier-dis short-file message: $(cat "$work/short.err")"
"$bin/carrier-run" "$work/missing" 2>"$work/missing.err"
[ $? -eq 2 ] || fail "carrier-run on a missing file does not exit with 2"
grep -q "cannot open" "$work/missing.err" || fail "carrier-run missing-file message"

# carrier-run: a bare payload, arguments after it, entry 0 its absolute path.
cat >"$work/args.cas" <<'CAS'
  SubPrint (FnArg (0)) 0
  SubPrint (FnArgCount) 0
  SubPrint (FnArg (1)) 0
  SubPrint (FnArg (2)) 0
  OpEndBlock
CAS
"$bin/carrier-as" "$work/args.cas" --payload "$work/args.bin" || fail "carrier-as --payload"
(cd "$work" && "$bin/carrier-run" args.bin "one two" --help) >"$work/args.out"
printf '%s\r\n' "$(cd "$work" && pwd)/args.bin" 2 "one two" --help | cmp -s - "$work/args.out" ||
  fail "carrier-run arguments: $(od -c "$work/args.out" | head -5)"
(cd "$work" && "$bin/carrier-run" -- args.bin) >"$work/args2.out" || fail "carrier-run -- FILE"
# Without -o or --payload the payload goes to standard output.
"$bin/carrier-as" "$work/args.cas" >"$work/args.stdout.bin" && cmp -s "$work/args.bin" "$work/args.stdout.bin" ||
  fail "carrier-as to standard output differs from --payload"

# Every program: bound, disassembled, assembled again: the same payload.
for source in "$@"; do
  name=$(basename "$source" .cas)
  "$bin/carrier-as" "$source" -o "$work/$name.prog" --payload "$work/$name.payload" 2>/dev/null || continue
  [ -x "$work/$name.prog" ] || fail "$name: the bound program is not executable"
  "$bin/carrier-dis" "$work/$name.prog" >"$work/$name.dis.cas" || fail "$name: carrier-dis failed"
  "$bin/carrier-as" "$work/$name.dis.cas" --payload "$work/$name.again" || fail "$name: the disassembly does not assemble"
  cmp -s "$work/$name.payload" "$work/$name.again" || fail "$name: the round trip changes the payload"
  "$bin/carrier-dis" --bare "$work/$name.prog" >/dev/null || fail "$name: carrier-dis --bare failed"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "tools: all checks passed"
