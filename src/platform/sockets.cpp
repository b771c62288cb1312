#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/memory.h"
#include "platform/win_errors.h"

namespace carrier {
namespace {

// Readable as the classic select reports it: data, a pending connection,
// an ended connection (which reads as data: the end) or a pending error.
constexpr short kReadableEvents = POLLIN | POLLERR;

// The read-ahead of line reads starts small and grows while no line feed
// is found, up to the size of one receive.
constexpr size_t kFirstLineWindow = 256;
constexpr size_t kLargestLineWindow = 32768;
// A line that outgrows a block of this size gives the old block's pages back.
constexpr size_t kTrimAfter = size_t{16} << 20;

sockaddr_in inetAddress(int32_t family, uint32_t address, int32_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = static_cast<sa_family_t>(family);
  socketAddress.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
  socketAddress.sin_addr.s_addr = htonl(address);
  return socketAddress;
}

int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Sockets::~Sockets() {
  for (auto& [handle, async] : async_)
    if (async.watch != 0 && pump_ != nullptr) pump_->unwatch(async.watch);
  for (auto& [handle, entry] : open_) ::close(entry.fd);
}

const Sockets::Entry* Sockets::find(int32_t handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) {
    lastError_ = ENOTSOCK;
    return nullptr;
  }
  return &it->second;
}

int32_t Sockets::fail(int error) {
  lastError_ = error;
  return kFailure;
}

int32_t Sockets::keep(int fd, bool stream) {
  while (open_.contains(nextHandle_))
    nextHandle_ = nextHandle_ == INT32_MAX ? kFirstHandle : nextHandle_ + 1;
  int32_t handle = nextHandle_;
  nextHandle_ = nextHandle_ == INT32_MAX ? kFirstHandle : nextHandle_ + 1;
  open_.emplace(handle, Entry{fd, stream});
  lastError_ = 0;
  return handle;
}

bool Sockets::waitFor(int fd, short events, const SocketRules& rules) {
  if (rules.waitLimitMs < 0) return true;
  int64_t deadline = monotonicMs() + rules.waitLimitMs;
  while (true) {
    int64_t left = std::max<int64_t>(0, deadline - monotonicMs());
    WaitResult ready = waitOnce(fd, events, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (ready == WaitResult::Ready) return true;
    if (ready == WaitResult::TimedOut) {
      lastError_ = ETIMEDOUT;
      return false;
    }
    if (ready == WaitResult::Failed) {
      lastError_ = errno;
      return false;
    }
  }
}

WaitResult Sockets::waitOnce(int fd, short events, int timeoutMs) {
  if (pump_ != nullptr) return pump_->waitFor(fd, events, timeoutMs);
  pollfd watched{fd, events, 0};
  return waitDescriptors(std::span<pollfd>(&watched, 1), timeoutMs);
}

int32_t Sockets::create(int32_t family, int32_t type, int32_t protocol, const SocketRules& rules) {
  if (family != kFamilyInet) return fail(EAFNOSUPPORT);
  int systemType;
  switch (type) {
    case 1: systemType = SOCK_STREAM; break;
    case 2: systemType = SOCK_DGRAM; break;
    case 3:
      if (rules.loopbackOnly) return fail(EACCES);
      systemType = SOCK_RAW;
      break;
    default: return fail(ESOCKTNOSUPPORT);
  }
  if (full(rules)) return fail(EMFILE);
  int fd = ::socket(AF_INET, systemType | SOCK_CLOEXEC, protocol);
  if (fd < 0) return fail(errno);
  return keep(fd, systemType == SOCK_STREAM);
}

int32_t Sockets::bindAny(int32_t handle, int32_t family, int32_t port, const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (entry->stream) {
    // A restarted server binds again at once, while connections of the old
    // one still linger. Two servers on one port still conflict.
    int on = 1;
    ::setsockopt(entry->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in local = inetAddress(family, rules.loopbackOnly ? kLoopbackAddress : INADDR_ANY, port);
  if (::bind(entry->fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    return fail(errno);
  lastError_ = 0;
  return 0;
}

int32_t Sockets::listen(int32_t handle) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (::listen(entry->fd, SOMAXCONN) != 0) return fail(errno);
  lastError_ = 0;
  return 0;
}

int32_t Sockets::connect(int32_t handle, int32_t family, uint32_t address, int32_t port,
                         const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (rules.loopbackOnly && !isLoopback(address)) return fail(EACCES);
  sockaddr_in remote = inetAddress(family, address, port);
  const int fd = entry->fd;
  if (entry->nonBlocking) {
    // The outcome arrives as the connect event.
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    int error = result == 0 ? 0 : errno;
    AsyncSelect& async = async_.at(handle);
    if (error == 0 || error == EINPROGRESS || error == EINTR) {
      async.connecting = true;
      updateWatch(handle);
      if (error == 0) {
        lastError_ = 0;
        return 0;
      }
      return fail(EWOULDBLOCK);
    }
    postEvent(handle, async, kNotifyConnect, error);
    async.ended = true;
    updateWatch(handle);
    return fail(error);
  }
  const bool limited = rules.waitLimitMs >= 0;
  int flags = 0;
  if (limited) {
    flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  int error = result == 0 ? 0 : errno;
  if (error == EINPROGRESS || error == EINTR) {
    // Still connecting (a limited wait, or a signal during a blocking
    // connect): the outcome comes when the socket turns writable.
    bool done;
    if (limited) {
      done = waitFor(fd, POLLOUT, rules);
    } else {
      WaitResult ready;
      do ready = waitOnce(fd, POLLOUT, -1);
      while (ready == WaitResult::Interrupted);
      done = ready == WaitResult::Ready;
      if (!done) lastError_ = errno;
    }
    if (!done) {
      error = lastError_ != 0 ? lastError_ : ETIMEDOUT;
    } else {
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  if (limited) ::fcntl(fd, F_SETFL, flags);
  if (error != 0) return fail(error);
  lastError_ = 0;
  return 0;
}

int32_t Sockets::accept(int32_t handle, const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (full(rules)) return fail(EMFILE);
  if (!entry->nonBlocking && !waitFor(entry->fd, POLLIN, rules)) return kFailure;
  int fd;
  do fd = ::accept4(entry->fd, nullptr, nullptr, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  int error = errno;
  rearm(handle, kNotifyAccept);
  if (fd < 0) return fail(error);
  return keep(fd, entry->stream);
}

int32_t Sockets::pollReadable(std::span<const int32_t> handles) {
  constexpr size_t kSetSize = 64;  // the descriptor set holds 64 sockets
  if (handles.size() > kSetSize) return fail(EINVAL);
  std::array<pollfd, kSetSize> watched{};
  for (size_t k = 0; k < handles.size(); ++k) {
    const Entry* entry = find(handles[k]);
    if (entry == nullptr) return kFailure;
    watched[k] = pollfd{entry->fd, POLLIN, 0};
  }
  int ready;
  do ready = ::poll(watched.data(), handles.size(), 0);
  while (ready < 0 && errno == EINTR);
  if (ready < 0) return fail(errno);
  int32_t count = 0;
  for (size_t k = 0; k < handles.size(); ++k)
    if ((watched[k].revents & kReadableEvents) != 0) ++count;
  lastError_ = 0;
  return count;
}

int32_t Sockets::receive(int32_t handle, void* into, int32_t count, bool peek,
                         const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (count < 0) return fail(EINVAL);
  if (count == 0) return 0;
  if (!entry->nonBlocking && !waitFor(entry->fd, POLLIN, rules)) return kFailure;
  int flags = (peek ? MSG_PEEK : 0) | (rules.waitLimitMs >= 0 ? MSG_DONTWAIT : 0);
  ssize_t received;
  do received = ::recv(entry->fd, into, static_cast<size_t>(count), flags);
  while (received < 0 && errno == EINTR);
  int error = errno;
  rearm(handle, kNotifyRead);
  if (received < 0) return fail(error);
  lastError_ = 0;
  return static_cast<int32_t>(received);
}

bool Sockets::receiveLine(int32_t handle, std::string& line, size_t maxLength,
                          const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return true;
  const int fd = entry->fd;
  const int wait = rules.waitLimitMs >= 0 ? MSG_DONTWAIT : 0;
  // A non-blocking socket reads what is there; the read is armed again.
  SocketRules rulesHere = rules;
  if (entry->nonBlocking) {
    rulesHere.waitLimitMs = -1;
    rearm(handle, kNotifyRead);
  }
  const SocketRules& lineRules = rulesHere;
  // A line too long to keep: its memory goes back to the system at once.
  auto tooLong = [&] {
    std::string().swap(line);
    returnFreedMemory();
    return false;
  };
  auto receiveInto = [&](void* into, size_t count, int flags) {
    ssize_t received;
    do received = ::recv(fd, into, count, flags);
    while (received < 0 && errno == EINTR);
    lastError_ = received < 0 ? errno : 0;
    return received;
  };

  if (!entry->stream) {
    // Every receive takes one datagram: one byte of each, as the bytes come.
    while (true) {
      if (!waitFor(fd, POLLIN, lineRules)) return true;
      char byte;
      if (receiveInto(&byte, 1, wait) <= 0) return true;
      if (line.size() >= maxLength) return tooLong();
      line.push_back(byte);
      if (byte == '\n') return true;
    }
  }

  // A byte stream: look ahead, then take exactly the bytes up to and
  // including the line feed, so what follows stays queued as it would
  // after one-byte receives.
  size_t window = kFirstLineWindow;
  while (true) {
    if (!waitFor(fd, POLLIN, lineRules)) return true;
    if (lineScratch_.size() < window) lineScratch_.resize(window);
    ssize_t seen = receiveInto(lineScratch_.data(), window, MSG_PEEK | wait);
    if (seen <= 0) return true;
    const char* start = lineScratch_.data();
    const char* feed =
        static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(seen)));
    size_t take =
        feed != nullptr ? static_cast<size_t>(feed - start) + 1 : static_cast<size_t>(seen);
    // The bytes are queued already: this receive does not wait.
    ssize_t taken = receiveInto(lineScratch_.data(), take, MSG_DONTWAIT);
    if (taken <= 0) return true;
    // Counted with its line feed, so the line's block never outgrows the limit.
    if (static_cast<size_t>(taken) > maxLength - std::min(maxLength, line.size())) return tooLong();
    size_t capacity = line.capacity();
    line.append(lineScratch_.data(), static_cast<size_t>(taken));
    // The block a long line grew out of goes back at once, so a long line
    // costs about its own size and not the sum of every size it had.
    if (line.capacity() != capacity && capacity >= kTrimAfter) returnFreedMemory();
    if (feed != nullptr && static_cast<size_t>(taken) == take) return true;
    if (feed == nullptr && window < kLargestLineWindow) window *= 2;
  }
}

int32_t Sockets::send(int32_t handle, const void* from, int32_t count, const SocketRules& rules) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return kFailure;
  if (count < 0) return fail(EINVAL);
  if (!entry->nonBlocking && !waitFor(entry->fd, POLLOUT, rules)) return kFailure;
  // No SIGPIPE: a send to a closed connection is a failure like any other.
  int flags = MSG_NOSIGNAL | (rules.waitLimitMs >= 0 ? MSG_DONTWAIT : 0);
  ssize_t sent;
  do sent = ::send(entry->fd, from, static_cast<size_t>(count), flags);
  while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    int error = errno;
    // A send that would block arms the write event: it says when to go on.
    if (error == EAGAIN || error == EWOULDBLOCK) rearm(handle, kNotifyWrite);
    return fail(error);
  }
  lastError_ = 0;
  return static_cast<int32_t>(sent);
}

void Sockets::close(int32_t handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) {
    lastError_ = ENOTSOCK;
    return;
  }
  stopNotifying(handle);
  ::close(it->second.fd);
  open_.erase(it);
  lastError_ = 0;
}

// ---- asynchronous notification ----

bool Sockets::notifyAsync(int32_t handle, int32_t window, uint32_t message, int32_t events) {
  auto it = open_.find(handle);
  if (it == open_.end() || pump_ == nullptr) return false;
  Entry& entry = it->second;
  int flags = ::fcntl(entry.fd, F_GETFL);
  if (flags < 0 || ::fcntl(entry.fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  entry.nonBlocking = true;
  stopNotifying(handle);
  AsyncSelect& async = async_[handle];
  async.window = window;
  async.message = message;
  async.mask = events;
  async.armed = kNotifyRead | kNotifyWrite | kNotifyAccept | kNotifyConnect | kNotifyClose;
  updateWatch(handle);
  return true;
}

void Sockets::stopNotifying(int32_t handle) {
  auto it = async_.find(handle);
  if (it == async_.end()) return;
  if (it->second.watch != 0 && pump_ != nullptr) pump_->unwatch(it->second.watch);
  async_.erase(it);
}

void Sockets::postEvent(int32_t handle, AsyncSelect& async, int32_t event, int error) {
  async.armed &= ~event;
  if ((async.mask & event) == 0 || pump_ == nullptr) return;
  int32_t code = windowsSocketError(error);
  pump_->post(WindowMessage{
      async.window, async.message, handle,
      static_cast<int32_t>(static_cast<uint32_t>(event) | (static_cast<uint32_t>(code) << 16))});
}

void Sockets::rearm(int32_t handle, int32_t event) {
  auto it = async_.find(handle);
  if (it == async_.end() || (it->second.armed & event) != 0) return;
  it->second.armed |= event;
  updateWatch(handle);
}

void Sockets::updateWatch(int32_t handle) {
  auto it = async_.find(handle);
  auto entry = open_.find(handle);
  if (it == async_.end() || entry == open_.end() || pump_ == nullptr) return;
  AsyncSelect& async = it->second;
  const int fd = entry->second.fd;
  uint32_t events = 0;
  if (async.connecting) {
    events = kWatchWritable;
  } else if (!async.ended) {
    int listening = 0;
    socklen_t length = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length);
    // Readable is looked at while the event it would post is armed: the
    // accept event on a listening socket, else the read event (a close is
    // seen after the data before it has been received).
    int32_t readEvent = listening != 0 ? kNotifyAccept : kNotifyRead;
    int32_t readMask = listening != 0 ? kNotifyAccept : kNotifyRead | kNotifyClose;
    if ((async.armed & readEvent) != 0 && (async.mask & readMask) != 0) events |= kWatchReadable;
    if (listening == 0 && (async.armed & async.mask & kNotifyWrite) != 0) events |= kWatchWritable;
  }
  if (async.watch != 0 && events == async.watched) return;
  if (async.watch != 0) pump_->unwatch(async.watch);
  async.watch = 0;
  async.watched = events;
  if (events != 0)
    async.watch =
        pump_->watch(fd, events, [this, handle](int, uint32_t ready) { onReady(handle, ready); });
}

void Sockets::onReady(int32_t handle, uint32_t ready) {
  auto it = async_.find(handle);
  auto entry = open_.find(handle);
  if (it == async_.end() || entry == open_.end()) return;
  AsyncSelect& async = it->second;
  const int fd = entry->second.fd;
  if (async.connecting) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    async.connecting = false;
    postEvent(handle, async, kNotifyConnect, error);
    if (error != 0)
      async.ended = true;
    else if ((async.armed & kNotifyWrite) != 0)
      postEvent(handle, async, kNotifyWrite, 0);
    updateWatch(handle);
    return;
  }
  if ((ready & kWatchWritable) != 0 && (async.armed & kNotifyWrite) != 0)
    postEvent(handle, async, kNotifyWrite, 0);
  if ((ready & (kWatchReadable | kWatchError)) != 0 && !async.ended) {
    int listening = 0;
    socklen_t length = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length);
    if (listening != 0) {
      if ((async.armed & kNotifyAccept) != 0) postEvent(handle, async, kNotifyAccept, 0);
    } else {
      char byte;
      ssize_t seen;
      do seen = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      while (seen < 0 && errno == EINTR);
      int error = seen < 0 ? errno : 0;
      if (seen > 0) {
        // Data: the read event, armed again by the next receive.
        postEvent(handle, async, kNotifyRead, 0);
      } else if (seen == 0 || (error != EAGAIN && error != EWOULDBLOCK)) {
        // The end of the connection, or its failure: the close event, once.
        async.ended = true;
        if ((async.armed & kNotifyClose) != 0) postEvent(handle, async, kNotifyClose, error);
      }
    }
  }
  updateWatch(handle);
}

std::optional<uint32_t> Sockets::peerAddress(int32_t handle) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return std::nullopt;
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(entry->fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    lastError_ = errno;
    return std::nullopt;
  }
  if (peer.sin_family != AF_INET) {
    lastError_ = EAFNOSUPPORT;
    return std::nullopt;
  }
  lastError_ = 0;
  return ntohl(peer.sin_addr.s_addr);
}

std::optional<Sockets::Endpoint> Sockets::localEndpoint(int32_t handle) {
  const Entry* entry = find(handle);
  if (entry == nullptr) return std::nullopt;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(entry->fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    lastError_ = errno;
    return std::nullopt;
  }
  if (local.sin_family != AF_INET) {
    lastError_ = EAFNOSUPPORT;
    return std::nullopt;
  }
  lastError_ = 0;
  return Endpoint{ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

// ---- host names and addresses ----

namespace {

// The classic dotted form, the all-ones address included.
std::optional<uint32_t> parseDotted(const std::string& text) {
  std::array<uint64_t, 4> parts{};
  size_t count = 0;
  const char* p = text.c_str();
  while (true) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
    uint64_t value = 0;
    unsigned base = 10;
    if (*p == '0') {
      ++p;
      if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
      } else {
        base = 8;
      }
    }
    while (true) {
      unsigned char c = static_cast<unsigned char>(*p);
      unsigned digit;
      if (std::isdigit(c)) {
        digit = static_cast<unsigned>(c - '0');
        if (digit >= base) return std::nullopt;
      } else if (base == 16 && std::isxdigit(c)) {
        digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
      } else {
        break;
      }
      value = value * base + digit;
      if (value > 0xFFFFFFFFu) return std::nullopt;
      ++p;
    }
    parts[count++] = value;
    if (*p != '.') break;
    if (count == 4) return std::nullopt;
    ++p;
  }
  if (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) return std::nullopt;
  // The last part fills the bytes the earlier parts leave.
  uint64_t last = parts[count - 1];
  static constexpr uint64_t kLastLimit[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  if (last > kLastLimit[count - 1]) return std::nullopt;
  uint32_t address = static_cast<uint32_t>(last);
  for (size_t k = 0; k + 1 < count; ++k) {
    if (parts[k] > 0xFF) return std::nullopt;
    address |= static_cast<uint32_t>(parts[k]) << (24 - 8 * k);
  }
  return address;
}

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<HostEntry> lookupByNameService(const std::string& name) {
  hostent entry{};
  hostent* found = nullptr;
  int error = 0;
  std::vector<char> buffer(2048);
  while (::gethostbyname2_r(name.c_str(), AF_INET, &entry, buffer.data(), buffer.size(), &found,
                            &error) == ERANGE &&
         buffer.size() < (size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->h_addrtype != AF_INET || found->h_length != 4) return std::nullopt;
  HostEntry result;
  result.officialName = found->h_name != nullptr ? found->h_name : name;
  for (char** address = found->h_addr_list; address != nullptr && *address != nullptr; ++address) {
    uint32_t networkOrder;
    std::memcpy(&networkOrder, *address, 4);
    result.addresses.push_back(ntohl(networkOrder));
  }
  if (result.addresses.empty()) return std::nullopt;
  return result;
}

}  // namespace

std::optional<uint32_t> parseDottedAddress(const std::string& text) {
  std::optional<uint32_t> address = parseDotted(text);
  if (address && *address == 0xFFFFFFFFu) return std::nullopt;
  return address;
}

std::string dottedAddress(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool isLoopback(uint32_t address) {
  return (address >> 24) == 127;
}

std::optional<HostEntry> hostsFileEntry(const std::string& hostsText, const std::string& name) {
  std::istringstream lines(hostsText);
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string address;
    if (!(fields >> address)) continue;
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) continue;
    std::string official;
    std::string alias;
    bool listed = false;
    while (fields >> alias) {
      if (official.empty()) official = alias;
      if (sameName(alias, name)) listed = true;
    }
    if (listed) return HostEntry{official, {ntohl(parsed.s_addr)}};
  }
  return std::nullopt;
}

std::optional<HostEntry> lookupHost(const std::string& name, const SocketRules& rules) {
  // The empty name stands for the local host, as with the classic lookup.
  std::string wanted = name.empty() ? localHostName() : name;
  if (wanted.empty()) return std::nullopt;
  if (std::optional<uint32_t> address = parseDotted(wanted)) return HostEntry{wanted, {*address}};
  if (rules.loopbackOnly) {
    std::ifstream file("/etc/hosts");
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return hostsFileEntry(text.str(), wanted);
  }
  return lookupByNameService(wanted);
}

std::string localHostName() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return std::string(buffer);
}

}  // namespace carrier
