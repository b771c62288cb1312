#!/usr/bin/env bash
# A console program that runs timers and processes messages never loads the
# graphical libraries: neither the loader's report (LD_DEBUG=libs) nor the
# process's memory map while it runs names libQt6. Both checks first make
# sure that they see the libraries the program does load.
# usage: console_loads_no_qt.sh CARRIER_AS PROGRAM.cas WORK_DIRECTORY
set -u

assembler=$1
source=$2
work=$3
mkdir -p "$work"
program="$work/console_loads_no_qt"
if ! "$assembler" "$source" -o "$program"; then
  echo "FAIL: $source does not assemble"
  exit 1
fi
status=0

# The loader's report of every library it maps, at start and by dlopen.
LD_DEBUG=libs timeout 20 "$program" >"$work/no_qt.out" 2>"$work/no_qt.libs"
if ! grep -q 'libc\.so' "$work/no_qt.libs"; then
  echo "FAIL: the loader's report names no library at all"
  status=1
fi
if grep -q 'libQt6' "$work/no_qt.libs"; then
  echo "FAIL: the console program loaded Qt:"
  grep 'libQt6' "$work/no_qt.libs" | head -5
  status=1
fi

# The memory map of the running program, taken while it pumps its timer.
timeout 20 "$program" >"$work/no_qt.out2" &
pid=$!
sleep 0.1
maps=$(cat "/proc/$pid/maps" 2>/dev/null)
wait "$pid"
if ! grep -q 'libc\.so' <<<"$maps"; then
  echo "FAIL: no memory map taken while the program ran"
  status=1
fi
if grep -q 'libQt6' <<<"$maps"; then
  echo "FAIL: the running console program maps libQt6"
  status=1
fi
if ! grep -q 'ticks 20' "$work/no_qt.out2"; then
  echo "FAIL: the program did not run its timer: $(cat "$work/no_qt.out2")"
  status=1
fi
exit $status
