#!/usr/bin/env bash
# Two engine processes over 127.0.0.1: a bound server program and a bound
# client program, each a real process; the client's lines come back as
# echoes, the server sees both connections and ends on "quit".
# usage: sockets_two_processes.sh CARRIER_AS SOURCE_DIR WORK_DIR
set -u

assembler=$1
source=$2
work=$3
mkdir -p "$work"
server=$work/sockets_server
client=$work/sockets_client
"$assembler" "$source/sockets_server.cas" -o "$server" || { echo "FAIL: server does not assemble"; exit 1; }
"$assembler" "$source/sockets_client.cas" -o "$client" || { echo "FAIL: client does not assemble"; exit 1; }

# The server takes the first free port from a start of its own.
start=$((47500 + RANDOM % 2000))
timeout 30 "$server" "$start" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!

port=
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening \([0-9]*\)\r*$/\1/p' "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "FAIL: the server does not listen"
  kill "$server_pid" 2>/dev/null
  exit 1
fi

timeout 20 "$client" "$port" >"$work/client.out" 2>"$work/client.err"
client_status=$?
wait "$server_pid"
server_status=$?

failed=0
check() {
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

check client "connected to 127.0.0.1
echo: one
echo: two, with spaces
bye
[]
client done"
check server "listening $port
connection from 127.0.0.1
got one
got two, with spaces
connection ended
connection from 127.0.0.1
got quit
server done"
[ "$client_status" = 0 ] || { echo "FAIL: client exit status $client_status"; failed=1; }
[ "$server_status" = 0 ] || { echo "FAIL: server exit status $server_status"; failed=1; }
exit $failed
