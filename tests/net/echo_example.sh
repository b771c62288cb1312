#!/usr/bin/env bash
# The echo-server example as a real server: bound and started for two
# connections, a client program talks to it, and both outputs are checked.
# usage: echo_example.sh CARRIER_AS EXAMPLES_DIR SOURCE_DIR WORK_DIR
set -u
assembler=$1
examples=$2
source=$3
work=$4
mkdir -p "$work"
"$assembler" "$examples/echo_server.cas" -o "$work/echo_server" || { echo "FAIL: the example does not assemble"; exit 1; }
"$assembler" "$source/echo_example_client.cas" -o "$work/client" || { echo "FAIL: the client does not assemble"; exit 1; }

start=$((49600 + RANDOM % 2000))
timeout 30 "$work/echo_server" "$start" 2 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening on port \([0-9]*\)\r*$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "FAIL: the server does not listen"
  kill "$server_pid" 2>/dev/null
  exit 1
fi
timeout 20 "$work/client" "$port" >"$work/client.out" 2>"$work/client.err"
wait "$server_pid"
server_status=$?

failed=0
expect() {
  local name=$1 expected=$2 actual
  actual=$(sed 's/\r$//' "$work/$name.out")
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $name output differs (expected, actual):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
    failed=1
  fi
  if [ -s "$work/$name.err" ]; then
    echo "FAIL: $name wrote to standard error:"
    cat "$work/$name.err"
    failed=1
  fi
}
expect client "echo: hello
bye
echo: second
client done"
expect server "listening on port $port
connection from 127.0.0.1
connection closed
connection from 127.0.0.1
connection closed
done"
[ "$server_status" -eq 0 ] || { echo "FAIL: the server exits with $server_status"; failed=1; }
exit $failed
