// The message pump: queue, send, peek, timers, descriptor watches, waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/message_pump.h"

namespace carrier {
namespace {

struct PumpFixture : testing::Test {
  HandleTable handles;
  MessagePump pump{handles};
  std::vector<std::string> log;

  int32_t window(const std::string& name) {
    int32_t hwnd = handles.allocate(HandleType::Window, 0);
    pump.setProcedure(hwnd, [this, name](const WindowMessage& m) {
      log.push_back(name + ":" + std::to_string(m.message));
      return static_cast<int32_t>(m.wParam + m.lParam);
    });
    return hwnd;
  }
};

TEST_F(PumpFixture, SendCallsTheProcedureAtOnce) {
  int32_t a = window("a");
  EXPECT_EQ(pump.send({a, 0x400, 2, 3}), 5);
  EXPECT_EQ(log, std::vector<std::string>{"a:1024"});
  // A window without a procedure answers 0; a handle that is no window fails.
  int32_t bare = handles.allocate(HandleType::Window, 0);
  EXPECT_EQ(pump.send({bare, 1, 0, 0}), 0);
  int32_t menu = handles.allocate(HandleType::Menu, 0);
  EXPECT_FALSE(pump.send({menu, 1, 0, 0}));
  EXPECT_FALSE(pump.send({0, 1, 0, 0}));
  EXPECT_FALSE(pump.setProcedure(menu, [](const WindowMessage&) { return 0; }));
}

TEST_F(PumpFixture, PostedMessagesWaitForTheNextPass) {
  int32_t a = window("a");
  int32_t b = window("b");
  EXPECT_TRUE(pump.post({a, 1, 0, 0}));
  EXPECT_TRUE(pump.post({b, 2, 0, 0}));
  EXPECT_TRUE(pump.post({0, 3, 0, 0}));  // a thread message
  EXPECT_FALSE(pump.post({a + 4000, 4, 0, 0}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pump.processPending(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:2"}));
  EXPECT_EQ(pump.queued(), 0u);
}

TEST_F(PumpFixture, APostFromAProcedureRunsOnTheFollowingPass) {
  int32_t a = handles.allocate(HandleType::Window, 0);
  int calls = 0;
  pump.setProcedure(a, [&](const WindowMessage& m) {
    ++calls;
    pump.post(m);  // posts itself again, for ever
    return 0;
  });
  pump.post({a, 1, 0, 0});
  pump.processPending();
  EXPECT_EQ(calls, 1);
  pump.processPending();
  EXPECT_EQ(calls, 2);
  pump.removeWindow(a);
  EXPECT_EQ(pump.queued(), 0u);
}

TEST_F(PumpFixture, PeekFiltersAndRemoves) {
  int32_t a = window("a");
  int32_t b = window("b");
  pump.post({a, 10, 0, 0});
  pump.post({b, 20, 0, 0});
  pump.post({0, 30, 0, 0});
  pump.post({a, 40, 0, 0});
  struct Case {
    MessageFilter filter;
    std::optional<uint32_t> first;
  };
  const Case cases[] = {
      {{0, 0, 0}, 10},
      {{b, 0, 0}, 20},
      {{-1, 0, 0}, 30},
      {{a, 15, 50}, 40},
      {{0, 21, 29}, std::nullopt},
      {{a, 20, 20}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<WindowMessage> m = pump.peek(c.filter, false);
    EXPECT_EQ(m ? std::optional<uint32_t>(m->message) : std::nullopt, c.first);
  }
  EXPECT_EQ(pump.queued(), 4u);
  EXPECT_EQ(pump.peek({a, 0, 0}, true)->message, 10u);
  EXPECT_EQ(pump.peek({a, 0, 0}, true)->message, 40u);
  EXPECT_FALSE(pump.peek({a, 0, 0}, true));
  EXPECT_EQ(pump.queued(), 2u);
  EXPECT_EQ(pump.remove(0, 20), 1u);
  EXPECT_EQ(pump.remove(0, 20), 0u);
  EXPECT_EQ(pump.queued(), 1u);
}

TEST_F(PumpFixture, TimersFireWhenDueAndNeverInsideThemselves) {
  int fired = 0;
  int nested = 0;
  int32_t id = 0;
  id = pump.setTimer(0, [&] {
    ++fired;
    // Pumping inside the timer's own callback does not run it again.
    usleep(12'000);
    nested += static_cast<int>(pump.processPending());
  });
  ASSERT_GT(id, 0);
  int32_t later = pump.setTimer(60'000, [] { ADD_FAILURE() << "fired a minute early"; });
  EXPECT_NE(later, id);
  EXPECT_TRUE(pump.waitForWork(1000));
  EXPECT_EQ(pump.processPending(), 1u);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(nested, 0);
  EXPECT_TRUE(pump.killTimer(id));
  EXPECT_FALSE(pump.killTimer(id));
  usleep(12'000);
  EXPECT_EQ(pump.processPending(), 0u);
  EXPECT_EQ(pump.setTimer(10, nullptr), 0);
}

TEST_F(PumpFixture, ATimerMayKillItselfAndOthers) {
  int32_t second = 0;
  int32_t first = pump.setTimer(10, [&] {
    pump.killTimer(first);
    pump.killTimer(second);
  });
  second = pump.setTimer(10, [&] { ADD_FAILURE() << "killed before it fired"; });
  usleep(12'000);
  EXPECT_EQ(pump.processPending(), 1u);
  EXPECT_FALSE(pump.killTimer(first));
}

TEST_F(PumpFixture, WatchesReportReadyDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::vector<uint32_t> seen;
  int32_t id = pump.watch(fds[0], kWatchReadable, [&](int fd, uint32_t events) {
    EXPECT_EQ(fd, fds[0]);
    seen.push_back(events);
    char c;
    EXPECT_EQ(read(fd, &c, 1), 1);
  });
  ASSERT_GT(id, 0);
  EXPECT_EQ(pump.processPending(), 0u);
  EXPECT_FALSE(pump.waitForWork(0));
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(pump.waitForWork(1000));
  EXPECT_EQ(pump.processPending(), 1u);
  EXPECT_EQ(seen, std::vector<uint32_t>{kWatchReadable});
  EXPECT_TRUE(pump.unwatch(id));
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  EXPECT_EQ(pump.processPending(), 0u);
  EXPECT_EQ(pump.watch(-1, kWatchReadable, [](int, uint32_t) {}), 0);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PumpFixture, WaitingForWorkThatCannotComeReturns) {
  EXPECT_FALSE(pump.waitForWork(-1));
  int32_t a = window("a");
  pump.post({a, 1, 0, 0});
  EXPECT_TRUE(pump.waitForWork(-1));
}

TEST_F(PumpFixture, WaitReadableTimesOutOrSeesData) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(pump.waitReadable(fds[0], 0), WaitResult::TimedOut);
  EXPECT_EQ(pump.waitReadable(fds[0], 20), WaitResult::TimedOut);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(pump.waitReadable(fds[0], -1), WaitResult::Ready);
  EXPECT_EQ(pump.waitFor(fds[1], POLLOUT, 0), WaitResult::Ready);
  close(fds[0]);
  close(fds[1]);
}

// A driver that counts what the pump asks of it.
struct CountingDriver final : PumpDriver {
  int waits = 0;
  int processed = 0;
  WaitResult wait(std::span<pollfd> fds, int timeoutMs) override {
    ++waits;
    return waitDescriptors(fds, timeoutMs);
  }
  void processOwnEvents() override { ++processed; }
};

TEST_F(PumpFixture, AnInstalledDriverDoesTheWaiting) {
  CountingDriver driver;
  pump.installDriver(&driver);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(pump.waitReadable(fds[0], 0), WaitResult::TimedOut);
  pump.processPending();
  EXPECT_EQ(driver.waits, 1);
  EXPECT_EQ(driver.processed, 1);
  pump.installDriver(nullptr);
  EXPECT_EQ(pump.waitReadable(fds[0], 0), WaitResult::TimedOut);
  EXPECT_EQ(driver.waits, 1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace carrier
