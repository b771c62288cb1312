// carrier's own message queue: messages posted and sent to window handles
// of the handle table, timers, and watches on file descriptors. Nothing
// here runs by itself: everything pending is handled when a statement that
// processes messages calls processPending(). Without a plug-in it is
// poll-based on the monotonic clock; a plug-in drives it from its own event
// loop through a PumpDriver.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "platform/handles.h"

namespace carrier {

// A window message.
struct WindowMessage {
  int32_t window = 0;  // 0: a message for the thread, no window
  uint32_t message = 0;
  int32_t wParam = 0;
  int32_t lParam = 0;
};

// Which queued messages a peek or a removal takes: window 0 any message,
// window -1 only the thread's own (window 0) messages, otherwise that
// window's; the message range first..last, both 0 for every message.
struct MessageFilter {
  int32_t window = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  bool matches(const WindowMessage& m) const;
};

// A window's procedure: what a sent or dispatched message returns.
using WindowProcedure = std::function<int32_t(const WindowMessage&)>;

// Events of a descriptor watch.
inline constexpr uint32_t kWatchReadable = 1;
inline constexpr uint32_t kWatchWritable = 2;
inline constexpr uint32_t kWatchError = 4;  // reported only: hang-up, error, closed descriptor

// The outcome of waiting on descriptors.
enum class WaitResult : uint8_t {
  Ready,        // a descriptor is ready (revents filled)
  TimedOut,     // the time ran out first
  Interrupted,  // a signal arrived; the caller decides whether to wait again
  Failed,       // the wait failed; errno says why
};

// Waits on descriptors as poll(2) does, one call, no retry: timeoutMs -1
// waits for ever. The pump's wait without a driver.
WaitResult waitDescriptors(std::span<pollfd> fds, int timeoutMs);

// An event loop that drives the pump once installed (the plug-in's).
class PumpDriver {
 public:
  virtual ~PumpDriver() = default;
  // Waits as waitDescriptors does while the driver's own loop runs.
  virtual WaitResult wait(std::span<pollfd> fds, int timeoutMs) = 0;
  // Handles the driver's own pending events once (they may post messages).
  virtual void processOwnEvents() = 0;
};

class MessagePump {
 public:
  explicit MessagePump(HandleTable& handles) : handles_(handles) {}
  MessagePump(const MessagePump&) = delete;
  MessagePump& operator=(const MessagePump&) = delete;

  // --- Windows. A live window handle of the table gets a procedure; the
  // procedure goes with removeWindow (and any queued messages with it).
  bool setProcedure(int32_t window, WindowProcedure procedure);
  void removeWindow(int32_t window);

  // --- Messages.
  // Queues a message for a live window or the thread (window 0); false for
  // any other handle.
  bool post(const WindowMessage& message);
  // Calls the window's procedure now and gives its result; nothing when
  // the handle is not a live window. A window without a procedure answers 0.
  std::optional<int32_t> send(const WindowMessage& message);
  // The first queued message the filter takes, removed when remove is set.
  std::optional<WindowMessage> peek(const MessageFilter& filter, bool remove);
  // Drops every queued message of window (0: any) with that number; gives
  // how many went.
  size_t remove(int32_t window, uint32_t message);
  size_t queued() const { return queue_.size(); }

  // --- Quitting. WM_QUIT is never dispatched: a pumped one (posted to the
  // thread or a window) sets the terminated flag, which stays set.
  static constexpr uint32_t kQuitMessage = 18;
  // Posts WM_QUIT for the thread with the exit code as its wParam.
  void postQuit(int32_t exitCode) { queue_.push_back(WindowMessage{0, kQuitMessage, exitCode, 0}); }
  bool terminated() const { return terminated_; }
  int32_t quitCode() const { return quitCode_; }

  // --- Timers: callbacks run while pumping, at most once per pass, never
  // inside their own run. Intervals below 10 ms are 10 ms, as the platform
  // has it. Ids are above 0; killTimer gives false for an id not alive.
  int32_t setTimer(int32_t intervalMs, std::function<void()> callback);
  bool killTimer(int32_t id);

  // --- Descriptor watches: callback(fd, events) while pumping when fd is
  // ready for one of events (kWatchReadable, kWatchWritable).
  int32_t watch(int fd, uint32_t events, std::function<void(int, uint32_t)> callback);
  bool unwatch(int32_t id);

  // Handles everything pending once and returns: the driver's events, the
  // messages queued now (dispatched to their procedures; thread messages
  // are dropped, as a dispatch does; WM_QUIT sets the terminated flag), the
  // due timers, the ready watches.
  // Gives how many were handled.
  size_t processPending();

  // THE wait primitive: waits until fd has one of events (POLLIN, POLLOUT)
  // or timeoutMs passes (-1 for ever), through the driver when one is
  // installed. Handles nothing.
  WaitResult waitFor(int fd, short events, int timeoutMs);
  WaitResult waitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }
  // Waits until something is pending (a queued message, a due timer, a
  // ready watch) or timeoutMs passes; true when something is. With nothing
  // that could arrive (no driver, timer or watch) it gives false at once.
  bool waitForWork(int timeoutMs);

  void installDriver(PumpDriver* driver) { driver_ = driver; }
  PumpDriver* driver() const { return driver_; }

 private:
  struct Timer {
    int32_t intervalMs;
    uint64_t dueMs;
    std::shared_ptr<std::function<void()>> callback;  // shared: a callback may kill its timer
    bool running = false;
  };
  struct Watch {
    int fd;
    uint32_t events;
    std::shared_ptr<std::function<void(int, uint32_t)>> callback;
  };
  bool isWindow(int32_t window) const {
    return handles_.lookup(window, HandleType::Window).has_value();
  }
  WaitResult waitOn(std::span<pollfd> fds, int timeoutMs);
  size_t runDueTimers();
  size_t runReadyWatches();
  int timeToNextTimer() const;  // -1: no timer

  HandleTable& handles_;
  PumpDriver* driver_ = nullptr;
  std::deque<WindowMessage> queue_;
  std::unordered_map<int32_t, std::shared_ptr<WindowProcedure>> procedures_;
  std::map<int32_t, Timer> timers_;
  std::map<int32_t, Watch> watches_;
  int32_t nextTimer_ = 1;
  int32_t nextWatch_ = 1;
  bool terminated_ = false;
  int32_t quitCode_ = 0;
};

}  // namespace carrier
