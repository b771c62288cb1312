// Socket notifications: a socket watched by the pump posts its events to a
// window as messages, each once until the call that re-enables it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "event_program.h"
#include "objects/event_state.h"
#include "objects/window_messages.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/sockets.h"
#include "platform/win_errors.h"
#include "sockets_support.h"

namespace carrier::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint32_t kMessage = 1025;
constexpr int32_t kAll = kNotifyRead | kNotifyWrite | kNotifyAccept | kNotifyConnect | kNotifyClose;

// One notification as the window received it.
struct Notice {
  int32_t socket;
  int32_t event;
  int32_t error;
  bool operator==(const Notice&) const = default;
};

// A pump with one window that keeps every notification it gets.
struct SocketNotify : testing::Test {
  HandleTable handles;
  MessagePump pump{handles};
  Sockets sockets;
  SocketRules rules{.loopbackOnly = true, .waitLimitMs = 3000, .openLimit = -1};
  int32_t window = 0;
  std::vector<Notice> notices;

  void SetUp() override {
    sockets.setPump(&pump);
    window = handles.allocate(HandleType::Window, 0);
    pump.setProcedure(window, [this](const WindowMessage& m) {
      EXPECT_EQ(m.message, kMessage);
      notices.push_back(Notice{m.wParam, m.lParam & 0xFFFF, (m.lParam >> 16) & 0xFFFF});
      return 0;
    });
  }

  // Pumps until a notice of event arrives; false after the limit.
  bool waitFor(int32_t event, milliseconds limit = milliseconds(3000)) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pump.processPending();
      for (const Notice& n : notices)
        if (n.event == event) return true;
      pump.waitForWork(20);
    }
    return false;
  }
  // Pumps a while and gives the events that arrived meanwhile.
  std::vector<int32_t> settle(milliseconds span = milliseconds(60)) {
    notices.clear();
    auto end = Clock::now() + span;
    while (Clock::now() < end) {
      pump.processPending();
      pump.waitForWork(5);
    }
    std::vector<int32_t> events;
    for (const Notice& n : notices) events.push_back(n.event);
    return events;
  }
  int32_t asyncSocket(int32_t events) {
    int32_t handle = sockets.create(Sockets::kFamilyInet, 1, 0, rules);
    EXPECT_TRUE(sockets.notifyAsync(handle, window, kMessage, events));
    return handle;
  }
};

// A listener of the test's own on 127.0.0.1.
struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 5);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
  int accept() { return ::accept(fd, nullptr, nullptr); }
  int fd = -1;
  int port = 0;
};

TEST_F(SocketNotify, ConnectWriteReadAndCloseFollowTheReenablingRules) {
  Listener server;
  int32_t handle = asyncSocket(kAll);
  // The connect returns at once; its outcome is the connect event, and a
  // connected socket is writable.
  int32_t connected =
      sockets.connect(handle, Sockets::kFamilyInet, kLoopbackAddress, server.port, rules);
  if (connected != 0) {
    EXPECT_EQ(sockets.lastError(), EWOULDBLOCK);
  }
  ASSERT_TRUE(waitFor(kNotifyConnect));
  EXPECT_EQ(notices[0], (Notice{handle, kNotifyConnect, 0}));
  ASSERT_TRUE(waitFor(kNotifyWrite));
  int peer = server.accept();
  ASSERT_GE(peer, 0);

  // Nothing to read: a receive gives -1 at once.
  char buffer[16];
  EXPECT_EQ(sockets.receive(handle, buffer, 16, false, rules), -1);
  EXPECT_EQ(sockets.lastError(), EAGAIN);
  EXPECT_TRUE(settle().empty());  // write is not posted again without a blocked send

  // Read once, and only again after a receive (data left: at once).
  ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
  EXPECT_EQ(settle(), std::vector<int32_t>{kNotifyRead});
  ASSERT_EQ(::send(peer, "def", 3, 0), 3);
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(sockets.receive(handle, buffer, 2, false, rules), 2);
  EXPECT_EQ(settle(), std::vector<int32_t>{kNotifyRead});
  EXPECT_EQ(sockets.receive(handle, buffer, 16, false, rules), 4);
  EXPECT_TRUE(settle().empty());

  // The end of the connection: close, once.
  ::close(peer);
  EXPECT_EQ(settle(), std::vector<int32_t>{kNotifyClose});
  EXPECT_EQ(sockets.receive(handle, buffer, 16, false, rules), 0);
  EXPECT_TRUE(settle().empty());
  sockets.close(handle);
}

TEST_F(SocketNotify, OnlyTheEventsAskedForArePosted) {
  Listener server;
  int32_t handle = asyncSocket(kNotifyConnect);
  sockets.connect(handle, Sockets::kFamilyInet, kLoopbackAddress, server.port, rules);
  ASSERT_TRUE(waitFor(kNotifyConnect));
  int peer = server.accept();
  ASSERT_EQ(::send(peer, "x", 1, 0), 1);
  ::close(peer);
  EXPECT_TRUE(settle(milliseconds(80)).empty());
  ASSERT_EQ(notices.size(), 0u);
  sockets.close(handle);
}

TEST_F(SocketNotify, RefusedConnectReportsItsWindowsSocketsError) {
  int port = net::freePort();
  int32_t handle = asyncSocket(kNotifyConnect | kNotifyWrite | kNotifyClose);
  sockets.connect(handle, Sockets::kFamilyInet, kLoopbackAddress, port, rules);
  ASSERT_TRUE(waitFor(kNotifyConnect));
  EXPECT_EQ(notices[0], (Notice{handle, kNotifyConnect, 10061}));
  // A failed connection posts neither write nor close.
  EXPECT_TRUE(settle().empty());
}

TEST_F(SocketNotify, WriteIsPostedAgainAfterASendThatWouldBlock) {
  Listener server;
  int32_t handle = asyncSocket(kNotifyWrite);
  sockets.connect(handle, Sockets::kFamilyInet, kLoopbackAddress, server.port, rules);
  ASSERT_TRUE(waitFor(kNotifyWrite));
  int peer = server.accept();
  // Sends are partial or refused once the buffers are full; none waits.
  std::string block(65536, 'z');
  int32_t sent = 0;
  for (int k = 0; k < 10000 && sent >= 0; ++k)
    sent = sockets.send(handle, block.data(), 65536, rules);
  ASSERT_EQ(sent, -1);
  EXPECT_EQ(sockets.lastError(), EAGAIN);
  EXPECT_TRUE(settle().empty());
  // The peer drains: writable again, and said once.
  std::thread drain([peer] { net::collect(peer, 300); });
  EXPECT_TRUE(waitFor(kNotifyWrite));
  drain.join();
  ::close(peer);
  sockets.close(handle);
}

TEST_F(SocketNotify, AcceptIsPostedAgainAfterAnAccept) {
  int32_t listener = asyncSocket(kNotifyAccept | kNotifyRead);
  ASSERT_EQ(sockets.bindAny(listener, Sockets::kFamilyInet, 0, rules), 0);
  ASSERT_EQ(sockets.listen(listener), 0);
  std::optional<Sockets::Endpoint> local = sockets.localEndpoint(listener);
  ASSERT_TRUE(local);
  auto dial = [&] {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(local->port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  int first = dial();
  int second = dial();
  EXPECT_EQ(settle(), std::vector<int32_t>{kNotifyAccept});
  int32_t accepted = sockets.accept(listener, rules);
  EXPECT_GT(accepted, 0);
  EXPECT_EQ(settle(), std::vector<int32_t>{kNotifyAccept});  // the second one waits
  EXPECT_GT(sockets.accept(listener, rules), 0);
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(sockets.accept(listener, rules), -1);  // none pending: no wait
  ::close(first);
  ::close(second);
}

TEST_F(SocketNotify, ClosingTheSocketEndsItsWatch) {
  Listener server;
  int32_t handle = asyncSocket(kAll);
  sockets.connect(handle, Sockets::kFamilyInet, kLoopbackAddress, server.port, rules);
  sockets.close(handle);
  EXPECT_TRUE(settle().empty());
  EXPECT_FALSE(pump.waitForWork(0));
  EXPECT_FALSE(sockets.notifyAsync(handle, window, kMessage, kAll));
}

TEST(WindowsSocketErrors, OneTableMapsErrno) {
  EXPECT_EQ(windowsSocketError(0), 0);
  EXPECT_EQ(windowsSocketError(ECONNREFUSED), 10061);
  EXPECT_EQ(windowsSocketError(ETIMEDOUT), 10060);
  EXPECT_EQ(windowsSocketError(ECONNRESET), 10054);
  EXPECT_EQ(windowsSocketError(EWOULDBLOCK), 10035);
  EXPECT_EQ(windowsSocketError(EHOSTUNREACH), 10065);
  EXPECT_EQ(windowsSocketError(EDOM), 10022);
}

// ---- through the program: the connect member and a window procedure --------------

// A form's window stand-in: a window registered as form 0's whose procedure
// runs the program's handler "proc" with the four message numbers, as the
// hooked window procedure does.
int32_t registerFormWindow(Runtime& rt, CodePosition handler) {
  int32_t window = rt.handles.allocate(HandleType::Window, 0);
  rt.events.formWindows[0] = window;
  rt.pump.setProcedure(window, [&rt, handler](const WindowMessage& m) {
    std::vector<EventArgument> arguments = {
        EventArgument::ofNumber(m.window), EventArgument::ofNumber(m.message),
        EventArgument::ofNumber(m.wParam), EventArgument::ofNumber(m.lParam)};
    dispatchEvent(rt, handler, arguments, EventMode::Untrapped);
    return 0;
  });
  return window;
}

Code notifySetup(double message, double events) {
  return Code()
      .append(net::prelude())
      .append(net::skSet(21, {net::lit(message)}))
      .append(net::skSet(22, {net::lit(events)}))
      .append(net::skSetRaw(23, Code().byte(8).byte(KindForm).word(0)));
}

TEST(SocketNotifyMembers, ConnectNotifiesTheFormsWindowProcedure) {
  Listener server;
  Code connect = net::let(0, net::sk(11, {net::text("127.0.0.1"), net::lit(server.port)}));
  EventProgram run(
      notifySetup(1025, 16 | 1),
      {{"connect", Code().append(connect).print(net::v(0))},
       {"proc",
        Code().print(Code().append(calls::param(3, 1))).print(Code().append(calls::param(3, 3)))},
       {"process", Code().sub(SubProcessMessages)}});
  Runtime& rt = run.rt();
  ASSERT_EQ(run.status(), 0) << run.err();
  registerFormWindow(rt, run.position("proc"));
  ASSERT_TRUE(run.call("connect"));
  auto end = Clock::now() + milliseconds(3000);
  while (run.out().find("1025") == std::string::npos && Clock::now() < end) {
    ASSERT_TRUE(run.call("process"));
    rt.pump.waitForWork(20);
  }
  // The connect gives -1 at once (the handle if it was made at once), then
  // the connect event reaches the procedure.
  int32_t handle = rt.objects.sockets[0]->words[2];
  std::string out = run.out();
  EXPECT_TRUE(out.rfind("-1\r\n", 0) == 0 || out.rfind(std::to_string(handle) + "\r\n", 0) == 0)
      << out;
  EXPECT_NE(out.find("1025\r\n16\r\n"), std::string::npos) << out;
  EXPECT_TRUE(rt.sockets.isNonBlocking(handle));
  int peer = server.accept();
  ::send(peer, "x", 1, 0);
  end = Clock::now() + milliseconds(3000);
  while (run.out().find("1025\r\n1\r\n") == std::string::npos && Clock::now() < end) {
    ASSERT_TRUE(run.call("process"));
    rt.pump.waitForWork(20);
  }
  EXPECT_NE(run.out().find("1025\r\n1\r\n"), std::string::npos) << run.out();
  ::close(peer);
}

TEST(SocketNotifyMembers, WithoutAFormOrBelowMessage1025TheConnectBlocks) {
  Listener server;
  for (double message : {1025.0, 1024.0}) {
    Code connect = net::let(0, net::sk(11, {net::text("127.0.0.1"), net::lit(server.port)}));
    EventProgram run(notifySetup(message, 63),
                     {{"connect", Code().append(connect).print(net::v(0))}});
    Runtime& rt = run.rt();
    if (message < 1025) registerFormWindow(rt, 0);  // a form, but no notification asked for
    ASSERT_TRUE(run.call("connect"));
    int32_t handle = rt.objects.sockets[0]->words[2];
    EXPECT_EQ(run.out(), std::to_string(handle) + "\r\n") << message;
    EXPECT_FALSE(rt.sockets.isNonBlocking(handle));
    processMessages(rt);
    EXPECT_EQ(rt.pump.queued(), 0u);
    ::close(server.accept());
  }
}

}  // namespace
}  // namespace carrier::test
