#!/usr/bin/env bash
# One fault case, run on real engine processes.
#   faults.sh CASE ASSEMBLER WORKDIR SANITIZED(0|1)
# Exits 0 when the engine behaved, 1 with a message when it did not, and
# prints "skipped" for a case that does not apply to a sanitizer build.
set -euo pipefail

case_name=$1
assembler=$2
work=$3
sanitized=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() { printf 'faults.sh %s: %s\n' "$case_name" "$*" >&2; exit 1; }
skip_when_sanitized() {
  if [ "$sanitized" = 1 ]; then echo "skipped: $*"; exit 0; fi
}

# bind NAME: assembles NAME.cas (from standard input) into ./NAME.
bind() {
  cat >"$1.cas"
  "$assembler" "$1.cas" -o "$1"
}

# peak_kib COMMAND...: runs it, leaves its status in $status and its peak
# resident set (KiB) in $peak.
peak_kib() {
  status=0
  /usr/bin/time -f '%M' -o peak.txt "$@" >out.txt 2>err.txt || status=$?
  peak=$(tail -n 1 peak.txt | tr -dc 0-9)
}

case $case_name in

file_size_limit)
  # A file stream write and a resource save past `ulimit -f` fail with the
  # write error (status 1, one line), not SIGXFSZ (status 153); the save
  # leaves the old file as it was.
  bind writer <<'CAS'
.main
  SubDeclare 0 1 3 0
  OpSetMember 46 0 0 ("big.txt") (65535)
  SubCountLoopBegin 1 3 0 (1) (64) (1) done
body:
  OpSetMember 46 0 5 (FnSpaces (16384)) (16384)
  SubCountLoopNext body
done:
  SubPrint ("not reached") 0
  OpEndBlock
CAS
  status=0
  (ulimit -f 256; ./writer) >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "file stream: status $status (153 is death by SIGXFSZ): $(cat err.txt)"
  grep -q 'Stream write error' err.txt || fail "file stream: $(cat err.txt)"
  [ "$(wc -l <err.txt)" = 1 ] || fail "file stream: more than one line: $(cat err.txt)"

  { echo '.resource'; printf '  .bytes "'; head -c 1048576 /dev/zero | tr '\0' 'n'; echo '"'
    echo '.main'; echo '  SubSaveResource (1) ("target.bin")'; echo '  OpEndBlock'; } >saver.cas
  "$assembler" saver.cas -o saver
  printf 'the old content' >target.bin
  status=0
  (ulimit -f 256; ./saver) >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "save: status $status: $(cat err.txt)"
  grep -q 'Stream write error' err.txt || fail "save: $(cat err.txt)"
  [ "$(cat target.bin)" = "the old content" ] || fail "save: the old file was changed"
  ;;

broken_stdout)
  # Standard output to a pipe whose reader has gone: the write fails with
  # the I/O error (status 1, one line), not SIGPIPE (status 141).
  bind spammer <<'CAS'
.main
  SubDeclare 0 1 3 0
  SubCountLoopBegin 1 3 0 (1) (100000) (1) done
body:
  SubPrint (FnSpaces (1000)) 0
  SubCountLoopNext body
done:
  OpEndBlock
CAS
  set +o pipefail
  ./spammer 2>err.txt | head -c 10 >/dev/null
  status=${PIPESTATUS[0]}
  set -o pipefail
  [ "$status" = 1 ] || fail "status $status (141 is death by SIGPIPE): $(cat err.txt)"
  [ "$(cat err.txt)" = "Exception EInOutError: I/O error 232" ] || fail "$(cat err.txt)"
  ;;

save_killed)
  # A save killed while it writes leaves either the old file or the whole
  # new one, never a part.
  { echo '.resource'; printf '  .bytes "'; head -c 16777216 /dev/zero | tr '\0' 'n'; echo '"'
    echo '.main'; echo '  SubDeclare 0 1 3 0'
    echo '  SubCountLoopBegin 1 3 0 (1) (100000) (1) done'
    echo 'body:'; echo '  SubSaveResource (1) ("target.bin")'
    echo '  SubCountLoopNext body'; echo 'done:'; echo '  OpEndBlock'; } >saver.cas
  "$assembler" saver.cas -o saver
  new_size=16777216
  for delay in 0.05 0.2 0.35 0.5 0.8; do
    printf 'the old content' >target.bin
    ./saver & pid=$!
    sleep "$delay"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    size=$(stat -c %s target.bin)
    if [ "$size" != "$new_size" ]; then
      [ "$(cat target.bin)" = "the old content" ] || fail "killed after $delay s: a file of $size bytes"
    elif [ "$(tr -d n <target.bin | wc -c)" != 0 ]; then
      fail "killed after $delay s: the new file holds other bytes"
    fi
  done
  ;;

long_file_line)
  # A line longer than the text limit (256 MiB) from a file raises the
  # out-of-memory error, and the engine never holds much more than it.
  skip_when_sanitized "peak memory differs under the sanitizers"
  head -c $((300 << 20)) /dev/zero | tr '\0' 'x' >long.txt
  bind reader <<'CAS'
.main
  SubDeclare 0 1 0 0
  OpSetMember 46 0 0 ("long.txt") (0)
  OpAssignGlobal 0 0 (TokMember 46 0 10)
  SubPrint ("not reached") 0
  OpEndBlock
CAS
  peak_kib ./reader
  rm -f long.txt
  [ "$status" = 1 ] || fail "status $status: $(cat err.txt)"
  [ "$(cat err.txt)" = "Exception EOutOfMemory: Out of memory" ] || fail "$(cat err.txt)"
  [ "$peak" -lt $((800 * 1024)) ] || fail "peak $peak KiB"
  echo "peak ${peak} KiB"
  ;;

long_socket_line)
  # A peer's 600 MB line without a line feed: the receive raises the
  # out-of-memory error and the server stays below 800 MB.
  skip_when_sanitized "peak memory differs under the sanitizers"
  bind server <<'CAS'
.main
  SubDeclare 0 1 7 0
  SubDeclare 0 1 7 1
  SubDeclare 0 1 7 2
  SubDeclare 0 1 0 0
  SubDeclare 0 1 52 0
  OpAssignGlobal 7 0 (FnVal (FnArg (1)))
  OpAssignGlobal 7 1 (TokMember 52 0 0 (TokVariable 7 0))
  SubPrint ("listening") 0
  OpAssignGlobal 7 2 (TokMember 52 0 7 (TokVariable 7 1))
  OpAssignGlobal 0 0 (TokMember 52 0 13 (TokVariable 7 2))
  SubPrint ("not reached") 0
  OpEndBlock
CAS
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  status=0
  /usr/bin/time -f '%M' -o peak.txt ./server "$port" >out.txt 2>err.txt & pid=$!
  python3 - "$port" <<'PY' || fail "the peer failed"
import socket, sys, time
port = int(sys.argv[1])
for _ in range(100):
    try:
        peer = socket.create_connection(("127.0.0.1", port))
        break
    except OSError:
        time.sleep(0.05)
chunk = b"y" * (1 << 20)
try:
    for _ in range(600):
        peer.sendall(chunk)
except OSError:
    pass  # the server gave up on the line and ended
peer.close()
PY
  wait "$pid" || status=$?
  peak=$(tail -n 1 peak.txt | tr -dc 0-9)
  [ "$status" = 1 ] || fail "status $status: $(cat err.txt)"
  [ "$(cat err.txt)" = "Exception EOutOfMemory: Out of memory" ] || fail "$(cat err.txt)"
  [ "$peak" -lt $((800 * 1024)) ] || fail "peak $peak KiB"
  echo "peak ${peak} KiB"
  ;;

connection_burst)
  # 200 connects at once to a server that answers one connection after the
  # other: every one is answered within 20 s (a small listen queue leaves
  # connects to SYN retries of up to a minute).
  bind server <<'CAS'
.main
  SubDeclare 0 1 7 0
  SubDeclare 0 1 7 1
  SubDeclare 0 1 7 2
  SubDeclare 0 1 0 0
  SubDeclare 0 1 52 0
  OpAssignGlobal 7 0 (FnVal (FnArg (1)))
  OpAssignGlobal 7 1 (TokMember 52 0 0 (TokVariable 7 0))
next:
  OpAssignGlobal 7 2 (TokMember 52 0 7 (TokVariable 7 1))
  OpAssignGlobal 0 0 (TokMember 52 0 13 (TokVariable 7 2))
  OpSetMember 52 0 14 (TokVariable 7 2) ("echo " TokVariable 0 0 +)
  OpSetMember 52 0 1 0 (TokVariable 7 2) 0
  SubJumpIfFalse (TokVariable 0 0 "quit" =) next
  OpEndBlock
CAS
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ./server "$port" >out.txt 2>err.txt & pid=$!
  python3 - "$port" <<'PY' || { kill "$pid" 2>/dev/null; fail "not every connection was answered"; }
import selectors, socket, sys, time
port = int(sys.argv[1])
deadline = time.monotonic() + 5
while True:  # the server is up when one connection goes through
    try:
        probe = socket.create_connection(("127.0.0.1", port)); probe.sendall(b"probe\n")
        probe.recv(64); probe.close(); break
    except OSError:
        if time.monotonic() > deadline: sys.exit("no server")
        time.sleep(0.05)
sel = selectors.DefaultSelector()
pending = {}
for k in range(200):
    s = socket.socket(); s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))
    pending[s] = b""
    sel.register(s, selectors.EVENT_WRITE, k)
answered = 0; started = time.monotonic(); slowest = 0.0
while pending and time.monotonic() - started < 20:
    for key, events in sel.select(timeout=1):
        s = key.fileobj
        if events & selectors.EVENT_WRITE:
            s.sendall(b"line %d\n" % key.data)
            sel.modify(s, selectors.EVENT_READ, key.data)
            continue
        data = s.recv(4096)
        if data:
            pending[s] += data
            continue
        sel.unregister(s); s.close()
        if pending.pop(s).startswith(b"echo line"):
            answered += 1; slowest = time.monotonic() - started
quit = socket.create_connection(("127.0.0.1", port)); quit.sendall(b"quit\n"); quit.recv(64); quit.close()
print("answered %d of 200, the last after %.2f s" % (answered, slowest))
sys.exit(0 if answered == 200 else 1)
PY
  wait "$pid" || fail "the server ended with an error: $(cat err.txt)"
  ;;

engine_heap_write)
  # A fill that starts 64 KiB below a memory stream's block would reach the
  # engine's own heap: it raises the access violation before a byte is
  # written, and the engine ends with status 1, not by an abort at shutdown.
  skip_when_sanitized "store addresses lie above 2 GiB there"
  bind writer <<'CAS'
.main
  SubDeclare 0 1 47 1
  OpSetMember 47 0 0 (16)
  SubFillMemory (TokMember 47 0 17 65536 -) (0) (65552)
  SubPrint ("not reached") 0
  OpEndBlock
CAS
  status=0
  ./writer >out.txt 2>err.txt || status=$?
  [ "$status" = 1 ] || fail "status $status: $(cat err.txt)"
  grep -q '^Exception EAccessViolation: Access violation at address 00000000. Write of address ' err.txt ||
    fail "$(cat err.txt)"
  ;;

*) fail "unknown case" ;;
esac
echo "ok"
