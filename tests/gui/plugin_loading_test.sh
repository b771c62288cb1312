#!/usr/bin/env bash
# The loader's clear errors, as a bound program sees them: no plug-in beside
# the program (and none installed), and a plug-in of another interface
# version.
#   plugin_loading_test.sh CARRIER_AS FAKE_PLUGIN PROGRAM.cas WORKDIR
set -euo pipefail
assembler=$1 fake=$2 source=$3 work=$4

rm -rf "$work"
mkdir -p "$work/none" "$work/other"
"$assembler" "$source" -o "$work/none/prog"
"$assembler" "$source" -o "$work/other/prog"
cp "$fake" "$work/other/libcarrier-qt.so"

status=0
if ! ls /usr/local/lib/carrier/libcarrier-qt.so /usr/lib/carrier/libcarrier-qt.so >/dev/null 2>&1; then
  set +e
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/none/prog" 2>&1 >/dev/null)
  rc=$?
  set -e
  case $err in
    *"The window system cannot be loaded: libcarrier-qt.so not found (searched $work/none,"*) ;;
    *) echo "missing plug-in: unexpected message: $err"; status=1 ;;
  esac
  [ $rc -eq 1 ] || { echo "missing plug-in: exit status $rc"; status=1; }
fi

set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/other/prog" 2>&1 >/dev/null)
rc=$?
set -e
case $err in
  *"libcarrier-qt.so is built for interface version 999, the engine needs "*) ;;
  *) echo "other version: unexpected message: $err"; status=1 ;;
esac
[ $rc -eq 1 ] || { echo "other version: exit status $rc"; status=1; }
exit $status
