// Shared pieces of the socket tests: socket member forms, a runner whose
// Runtime stays for inspection (loopback only, blocking calls limited to a
// few seconds so that no test can hang), and peers of the test's own on
// 127.0.0.1 that run a scripted exchange in a thread while the program runs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime.h"
#include "image/program.h"
#include "objects/object_tables.h"
#include "objects/socket_record.h"
#include "objects_support.h"
#include "platform/process_setup.h"

namespace carrier::test::net {

using obj::number;
using obj::text;

// ---- socket members ----

// The value form of socket object `object`'s member, its operands following.
inline Code sk(uint8_t code, std::initializer_list<Code> operands = {}, uint16_t object = 0) {
  return obj::member(KindSocket, object, code, operands);
}
// The statement form with expression operands.
inline Code skSet(uint8_t code, std::initializer_list<Code> operands = {}, uint16_t object = 0) {
  return obj::setMemberE(KindSocket, object, code, operands);
}
// The statement form with raw operands (bytes between expressions).
inline Code skSetRaw(uint8_t code, const Code& rest, uint16_t object = 0) {
  return obj::setMember(KindSocket, object, code, rest);
}
inline Code declareSocket(uint16_t index) {
  return obj::declareObject(KindSocket, index);
}

// Close: byte, socket, byte.
inline Code closeSocket(const Code& handle, uint16_t object = 0) {
  return skSetRaw(1, Code().byte(0).expr(handle).byte(0), object);
}
// Send: byte, socket, byte, text, byte, count, byte.
inline Code sendFirst(const Code& handle, const Code& bytes, const Code& count,
                      uint16_t object = 0) {
  return skSetRaw(10, Code().byte(0).expr(handle).byte(0).expr(bytes).byte(0).expr(count).byte(11),
                  object);
}

// Global double variables 0..9, declared by prelude().
inline Code v(uint16_t n) {
  return var(TypeDouble, n);
}
inline Code let(uint16_t n, const Code& value) {
  return assignGlobal(TypeDouble, n, value);
}
inline Code prelude(int sockets = 1) {
  Code code;
  for (uint16_t n = 0; n < 10; ++n) code.append(declare(TypeDouble, n));
  for (int k = 0; k < sockets; ++k) code.append(declareSocket(static_cast<uint16_t>(k)));
  return code;
}
inline Code plus(const Code& a, const Code& b) {
  return Code().append(a).append(b).tok(TokAdd);
}
inline Code lit(double value) {
  return Code().num(value);
}

// ---- running ----

struct RunPolicy {
  bool loopbackOnly = true;
  int32_t waitMs = 3000;
};

// Runs the statements (ended for you) on a Runtime kept for inspection.
class SocketRun {
 public:
  explicit SocketRun(const Code& statements, RunPolicy policy = {}) {
    rt.stack.arm(threadStackEnd());
    rt.policy.allowProcesses = false;
    rt.policy.loopbackOnly = policy.loopbackOnly;
    rt.policy.socketWaitMs = policy.waitMs;
    rt.policy.stepBudget = 1'000'000;
    rt.stepsLeft = 1'000'000;
    rt.commandLine.push_back("/test/program");
    Code main;
    main.append(statements).byte(OpEndBlock).byte(0);
    bool runMain = loadPayload(rt, Payload().main(main).build());
    status = runLoadedProgram(rt, runMain);
    rt.flushOutput();
  }

  const std::string& out() const { return outSink.text; }
  const std::string& err() const { return errSink.text; }
  int32_t word(int object, int number) {
    return rt.objects.sockets[static_cast<size_t>(object)]->words[static_cast<size_t>(number)];
  }

  StringSink outSink;
  StringSink errSink;
  StringSource inSource;
  Runtime rt{HostIo{&outSink, &errSink, &inSource}};
  int status = 0;
};

// Printed lines end with CR LF.
inline std::string lines(std::initializer_list<std::string> each) {
  std::string all;
  for (const std::string& line : each) all += line + "\r\n";
  return all;
}

// ---- peers of the test's own ----

// A port on 127.0.0.1 that nothing listens on right now.
inline int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A free even port: the odd ones found on the way stay bound until one is
// found, so the system hands out another port each time.
inline int freeEvenPort() {
  std::vector<int> held;
  int port = 0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    held.push_back(fd);
    port = ntohs(address.sin_port);
    if (port % 2 == 0) break;
  }
  for (int fd : held) ::close(fd);
  return port;
}

// Everything that arrives on fd until the connection ends or nothing came
// for a while.
inline std::string collect(int fd, int quietMs = 5000) {
  std::string all;
  char buffer[65536];
  while (true) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, quietMs) <= 0) break;
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    all.append(buffer, static_cast<size_t>(got));
  }
  return all;
}

inline void sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += static_cast<size_t>(sent);
  }
}

// What a peer does with its one connection.
struct Script {
  std::string send;         // sent at once
  bool closeAfter = false;  // then closed (else it collects until the end)
};

// A server of the test's own on 127.0.0.1: accepts one connection, runs its
// script, and hands over what it received.
class ServingPeer {
 public:
  explicit ServingPeer(Script script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 5);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    received_ = std::async(std::launch::async, [this, script] {
      pollfd watched{listener_, POLLIN, 0};
      if (::poll(&watched, 1, 10000) <= 0) return std::string("<no connection>");
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return std::string("<accept failed>");
      sendAll(fd, script.send);
      std::string got;
      if (!script.closeAfter) got = collect(fd);
      ::close(fd);
      return got;
    });
  }
  ~ServingPeer() {
    if (received_.valid()) received_.wait();
    ::close(listener_);
  }
  // What the program sent (waits for the exchange to end).
  std::string received() { return received_.get(); }

  int port = 0;

 private:
  int listener_ = -1;
  std::future<std::string> received_;
};

// A client of the test's own: connects to the program's server (retrying
// while nothing listens yet), runs its script, and hands over what it got.
class ConnectingPeer {
 public:
  ConnectingPeer(int port, Script script) {
    received_ = std::async(std::launch::async, [port, script] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
          sendAll(fd, script.send);
          std::string got;
          if (!script.closeAfter) got = collect(fd);
          ::close(fd);
          return got;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return std::string("<no server>");
    });
  }
  ~ConnectingPeer() {
    if (received_.valid()) received_.wait();
  }
  std::string received() { return received_.get(); }

 private:
  std::future<std::string> received_;
};

}  // namespace carrier::test::net
