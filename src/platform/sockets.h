// The socket layer: TCP/IP sockets over IPv4 as a program sees them, on
// POSIX sockets.
//
// Handles travel as plain numbers through the program's variables, so they
// are not the system's file descriptors: each run keeps its own table from
// handle to descriptor, and a number is a socket only while it is a handle in
// that table (made by a server open, a connect or an accept, and not closed
// since). Negative numbers, closed handles and the engine's own descriptors
// (standard input and output, open files) are no sockets: every operation
// on them fails with -1 and touches nothing. Handles count up from
// kFirstHandle and are not given out again until the count wraps, so a
// stale handle does not reach a newer connection.
//
// Failures are values, never errors: -1 for the calls that return a number,
// nothing (false, an empty optional) for the others. A send to a closed
// connection fails with -1 (no SIGPIPE). Blocking calls (accept, connect,
// receive, send) wait as long as the system waits, unless the rules give a
// wait limit; polls never wait.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/message_pump.h"

namespace carrier {

// What a run lets its sockets do; the engine allows everything, the fuzz
// target and the tests narrow it.
struct SocketRules {
  // Only the loopback network 127.0.0.0/8: connects elsewhere are refused,
  // server sockets listen on 127.0.0.1 instead of every interface, and host
  // names are looked up in the hosts file only (no name-server queries).
  bool loopbackOnly = false;
  // A blocking call that has not completed after this many milliseconds
  // fails with -1 (-1: no limit).
  int32_t waitLimitMs = -1;
  // Sockets open at one time; creating or accepting one more fails with -1
  // (-1: as many as the system gives).
  int32_t openLimit = -1;
};

// The notification events of a socket, as Windows Sockets numbers them.
inline constexpr int32_t kNotifyRead = 1;
inline constexpr int32_t kNotifyWrite = 2;
inline constexpr int32_t kNotifyOutOfBand = 4;
inline constexpr int32_t kNotifyAccept = 8;
inline constexpr int32_t kNotifyConnect = 16;
inline constexpr int32_t kNotifyClose = 32;

// IPv4 addresses are 32-bit numbers in host order (127.0.0.1 is 0x7F000001).
inline constexpr uint32_t kLoopbackAddress = 0x7F000001;

// The socket families, types and protocols are the numbers programs write
// (address family 2, stream type 1, datagram type 2), which are also the
// system's.
class Sockets {
 public:
  static constexpr int32_t kFailure = -1;
  static constexpr int32_t kFirstHandle = 256;
  static constexpr int32_t kFamilyInet = 2;

  Sockets() = default;
  // Closes every socket still open.
  ~Sockets();
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;

  // A new socket of the family, type and protocol; its handle, or -1. Only
  // the IPv4 family is known; the types are stream (1), datagram (2) and
  // raw (3, where the system permits it; not under loopbackOnly).
  int32_t create(int32_t family, int32_t type, int32_t protocol, const SocketRules& rules);

  // Binds to every local interface (127.0.0.1 under loopbackOnly) at the
  // port (its low 16 bits), with address reuse so that a restarted server
  // can bind again while old connections linger. 0 or -1.
  int32_t bindAny(int32_t handle, int32_t family, int32_t port, const SocketRules& rules);
  // Listens with the system's largest queue of pending connections, so a
  // burst of connects waits in the queue instead of in SYN retries.
  int32_t listen(int32_t handle);

  // Connects to the address and port (its low 16 bits). 0 or -1; under
  // loopbackOnly an address outside 127.0.0.0/8 is refused without a try.
  int32_t connect(int32_t handle, int32_t family, uint32_t address, int32_t port,
                  const SocketRules& rules);

  // The handle of the next pending connection (waiting for one), or -1.
  int32_t accept(int32_t handle, const SocketRules& rules);

  // How many of the sockets have data to read, a pending connection, or a
  // closed or failed connection, at once; -1 when one of them is no socket.
  int32_t pollReadable(std::span<const int32_t> handles);

  // One receive call of up to count bytes (0 for count 0); with peek the
  // bytes stay queued. The number received, 0 when the connection has
  // ended, -1 on failure or a negative count.
  int32_t receive(int32_t handle, void* into, int32_t count, bool peek, const SocketRules& rules);

  // Receives bytes up to and including a line feed, until a receive fails
  // or the connection ends, and appends them to line (the line feed too,
  // when one ended it). Bytes after the line feed stay queued. A line that
  // would grow past maxLength bytes (its line feed counted) is not kept: line is emptied, the bytes
  // received for it are gone, the rest stays queued, and the answer is
  // false.
  bool receiveLine(int32_t handle, std::string& line, size_t maxLength, const SocketRules& rules);

  // One send call; the number of bytes sent or -1.
  int32_t send(int32_t handle, const void* from, int32_t count, const SocketRules& rules);

  // Closes the socket; a number that is no socket is ignored.
  void close(int32_t handle);

  // The IPv4 address of the connected peer.
  std::optional<uint32_t> peerAddress(int32_t handle);
  // The local IPv4 address and port the socket is bound to.
  struct Endpoint {
    uint32_t address = 0;
    int32_t port = 0;
  };
  std::optional<Endpoint> localEndpoint(int32_t handle);

  bool isSocket(int32_t handle) const { return open_.contains(handle); }
  size_t openCount() const { return open_.size(); }
  // The system's error number of the last failed call (0 after a success).
  int lastError() const { return lastError_; }

  // Blocking waits go through the pump's wait (a plain poll without one).
  void setPump(MessagePump* pump) { pump_ = pump; }

  // Asynchronous notification: makes the socket non-blocking for good and
  // has the pump post message to window, with wParam the handle and lParam
  // the event | its Windows Sockets error << 16, for each event of events
  // (the kNotify bits) as it happens while messages are processed. Each
  // event is posted once and then only again after the call that re-enables
  // it: read after a receive, accept after an accept, write after a send
  // that would block; connect and close are posted once. Out-of-band data is
  // not reported. A connect of such a socket returns at once (-1 while the
  // connection is being made) and its outcome arrives as the connect event;
  // receives and sends never wait (-1 when they would). False without a pump
  // or for a number that is no socket.
  bool notifyAsync(int32_t handle, int32_t window, uint32_t message, int32_t events);
  bool isNonBlocking(int32_t handle) const {
    auto it = open_.find(handle);
    return it != open_.end() && it->second.nonBlocking;
  }

 private:
  struct Entry {
    int fd = -1;
    bool stream = false;       // a byte stream (lines may be read ahead with a peek)
    bool nonBlocking = false;  // notified asynchronously: no call waits
  };
  // The notification state of a socket: which events are armed (posted at
  // their next occurrence) and the pump watch that looks for them.
  struct AsyncSelect {
    int32_t window = 0;
    uint32_t message = 0;
    int32_t mask = 0;   // the events the program asked for
    int32_t armed = 0;  // events that post at their next occurrence
    bool connecting = false;
    bool ended = false;    // the connection ended or failed: nothing more to watch
    int32_t watch = 0;     // the pump watch, 0 while none
    uint32_t watched = 0;  // the watch's events
  };

  const Entry* find(int32_t handle);
  int32_t keep(int fd, bool stream);
  int32_t fail(int error);
  bool full(const SocketRules& rules) const {
    return rules.openLimit >= 0 && open_.size() >= static_cast<size_t>(rules.openLimit);
  }
  // Waits for the events within the rules' limit; false (with the error
  // set) when they did not come.
  bool waitFor(int fd, short events, const SocketRules& rules);
  // One wait of the pump (or a plain poll) for the events.
  WaitResult waitOnce(int fd, short events, int timeoutMs);

  // Notification: the watch's events by the armed events, the watch's
  // callback, posting one event, and re-arming after a call.
  void updateWatch(int32_t handle);
  void onReady(int32_t handle, uint32_t events);
  void postEvent(int32_t handle, AsyncSelect& async, int32_t event, int error);
  void rearm(int32_t handle, int32_t event);
  void stopNotifying(int32_t handle);

  std::unordered_map<int32_t, Entry> open_;
  std::unordered_map<int32_t, AsyncSelect> async_;
  int32_t nextHandle_ = kFirstHandle;
  int lastError_ = 0;
  MessagePump* pump_ = nullptr;
  std::vector<char> lineScratch_;  // read-ahead of receiveLine
};

// ---- host names and addresses ----

// A dotted IPv4 address in the forgiving classic form: one to four parts,
// each decimal, octal (leading 0) or hexadecimal (0x), the last part filling
// the remaining bytes, ended by the end of the text or white space. The
// all-ones address is no address here (it is the classic form's failure
// value), so it goes on to name lookup like any other name.
std::optional<uint32_t> parseDottedAddress(const std::string& text);

// "a.b.c.d", most significant byte first.
std::string dottedAddress(uint32_t address);

bool isLoopback(uint32_t address);

// A host's entry: its official name and its IPv4 addresses in the order the
// system gives them.
struct HostEntry {
  std::string officialName;
  std::vector<uint32_t> addresses;
};

// Looks the name up (the hosts file, then the name service; the hosts file
// alone under loopbackOnly). A dotted address gives an entry of itself; the
// empty name is the local host.
std::optional<HostEntry> lookupHost(const std::string& name, const SocketRules& rules);

// The local host's name as the system has it (empty when it has none).
std::string localHostName();

// The hosts-file entry of a name, from the text of a hosts file: the first
// line that lists the name (case-insensitive) with an IPv4 address.
std::optional<HostEntry> hostsFileEntry(const std::string& hostsText, const std::string& name);

}  // namespace carrier
