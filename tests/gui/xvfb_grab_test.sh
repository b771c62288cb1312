#!/usr/bin/env bash
# Runs a form program on a private Xvfb server, captures the root window with
# xwd and checks that the form's client-centre pixel is the colour it set.
#   xvfb_grab_test.sh CARRIER_AS PLUGIN PROGRAM.cas WORKDIR
set -euo pipefail
assembler=$1 plugin=$2 source=$3 work=$4

for tool in Xvfb xwd python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

mkdir -p "$work"
rm -f "$work"/*.xwd
# The bound program finds the plug-in beside itself.
cp "$plugin" "$work/"
"$assembler" "$source" -o "$work/xvfb_grab"

# A free display number of our own.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }

server_pid= program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$display" "$work/xvfb_grab" \
  >"$work/out.txt" 2>"$work/err.txt" &
program_pid=$!

# The client area starts after the 8-pixel frame and the 23-pixel caption:
# its centre is at (8 + 100, 31 + 50). Nothing decorates windows here (no
# window manager), so the client lies exactly where the program put it.
pixel_of() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header, width, height, order, bpp, line, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
x, y = 108, 81
at = header + ncolors * 12 + y * line + x * (bpp // 8)
value = int.from_bytes(data[at:at + bpp // 8], 'little' if order == 0 else 'big')
print('%06x' % (value & 0xFFFFFF))
PY
}

found=
for _ in $(seq 1 100); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    echo "the program ended early:"; cat "$work/err.txt"; exit 1
  fi
  if xwd -root -silent -display ":$display" >"$work/root.xwd" 2>/dev/null; then
    found=$(pixel_of "$work/root.xwd")
    [ "$found" = "ff0000" ] && break
  fi
  sleep 0.05
done
echo "centre pixel: $found"
[ "$(tr -d '\r' <"$work/out.txt")" = "200" ] || { echo "output: $(cat "$work/out.txt")"; exit 1; }
[ "$found" = "ff0000" ]
