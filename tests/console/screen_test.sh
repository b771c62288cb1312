#!/bin/sh
# The screen program on a terminal and through a pipe.
#
#   screen_test.sh PROGRAM
#
# 1. Output to a pipe: the program's bytes go out as they are, without a
#    single escape sequence, and keys come from the piped input.
# 2. In tmux: coloured text at its places, a box of code page 437 lines,
#    reactions to Up, F1 and Down sent as keys, and the terminal's line
#    mode back after the program ends. Skipped (77) without tmux.
prog=$1
esc=$(printf '\033')
work=$(mktemp -d)
sock=""

cleanup() {
  [ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# --- 1. through a pipe -------------------------------------------------------
printf 'a\033[A\033OP\033[Bq' | timeout 30 "$prog" > "$work/piped" || fail "the program failed with its output to a pipe"
if grep -q "$esc" "$work/piped"; then
  fail "escape sequences in the piped output: $(od -c "$work/piped" | head -5)"
fi
for text in "Yellow on blue" "White on red" "Press keys (q ends):" "key: a" "UP pressed" "F1 pressed" "DOWN pressed" "bye"; do
  grep -a -q -F -- "$text" "$work/piped" || fail "'$text' missing from the piped output"
done
# The box as code page 437 bytes: corner, lines, corner.
box=$(printf '\311\315\315\315')
grep -a -q -F -- "$box" "$work/piped" || fail "the box's code page 437 bytes are missing from the piped output"
echo "pipe: plain bytes, keys decoded"

# --- 2. in tmux --------------------------------------------------------------
if ! command -v tmux > /dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi
sock="carrier-screen-$$"
t() { tmux -L "$sock" -f /dev/null "$@"; }

t -u new-session -d -x 100 -y 30 "$prog; echo EXIT=\$?; stty -a; sleep 120" || fail "tmux did not start"

# Waits until the pane shows a text.
wait_for() {
  i=0
  while [ $i -lt 150 ]; do
    t capture-pane -p > "$work/plain" 2> /dev/null
    if grep -q -F -- "$1" "$work/plain"; then return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  cat "$work/plain"
  fail "'$1' did not appear in the pane"
}

line() { sed -n "$1p" "$2"; }

wait_for "Press keys (q ends):"
t capture-pane -e -p > "$work/screen"
t capture-pane -p > "$work/plain"

# Places (1-based column, row) and colours (console 0x1E yellow on blue is
# ANSI 93 on 44; 0x4F white on red is 97 on 41; 11 light cyan is 96).
[ "$(line 3 "$work/plain")" = "         Yellow on blue" ] || fail "row 3: '$(line 3 "$work/plain")'"
[ "$(line 5 "$work/plain")" = "                             White on red" ] || fail "row 5: '$(line 5 "$work/plain")'"
colour() {  # row, foreground, background, text
  line "$1" "$work/screen" | grep -q -E -- "$esc\[($2m$esc\[$3|$2;$3)m$4" || fail "row $1: '$4' not in colours $2 on $3: $(line "$1" "$work/screen" | od -c | head -3)"
}
colour 3 93 44 "Yellow on blue"
colour 5 97 41 "White on red"
colour 8 96 40 "╔"
[ "$(line 8 "$work/plain")" = "    ╔══════════════════╗" ] || fail "box top: '$(line 8 "$work/plain")'"
[ "$(line 10 "$work/plain")" = "    ║                  ║" ] || fail "box side: '$(line 10 "$work/plain")'"
[ "$(line 12 "$work/plain")" = "    ╚══════════════════╝" ] || fail "box bottom: '$(line 12 "$work/plain")'"
echo "tmux: colours, places and the box"

t send-keys Up
wait_for "UP pressed"
t send-keys F1
wait_for "F1 pressed"
t send-keys Down
wait_for "DOWN pressed"
t send-keys z
wait_for "key: z"
t capture-pane -e -p > "$work/screen"
t capture-pane -p > "$work/plain"
[ "$(line 16 "$work/plain")" = "UP pressed" ] || fail "row 16: '$(line 16 "$work/plain")'"
[ "$(line 17 "$work/plain")" = "DOWN pressed" ] || fail "row 17: '$(line 17 "$work/plain")'"
[ "$(line 18 "$work/plain")" = "F1 pressed" ] || fail "row 18: '$(line 18 "$work/plain")'"
colour 18 91 40 "F1 pressed"
echo "tmux: Up, F1, Down and z decoded"

t send-keys q
wait_for "EXIT=0"
# The terminal is back in its line mode with echo.
t capture-pane -p -S 0 -E 100 > "$work/plain"
grep -q -E '(^| )icanon( |$)' "$work/plain" || fail "the terminal was left without line editing"
grep -q -E '(^| )echo( |$)' "$work/plain" || fail "the terminal was left without echo"
echo "tmux: the terminal is restored at the end"
exit 0
