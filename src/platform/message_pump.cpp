/*
 * Runs an event loop over three sources of work: a queue of window messages, timers, and watched
 * file descriptors. waitForWork sleeps until one of them may have something to do, and
 * processPending then makes one pass over all three, calling the procedures and callbacks. These
 * may post, kill, unwatch or pump again while they run, so the pass works from copied ids, looks
 * each entry up again, and holds a shared pointer to the function it calls. With a driver set,
 * waiting goes through it instead of straight to poll.
 */
#include "platform/message_pump.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/clock.h"

namespace carrier {
namespace {

constexpr int32_t kMinimumIntervalMs = 10;

uint64_t nowMs() {
  return fineCounter() / 1'000'000;
}

// The next free id after from, skipping live ones; ids stay above 0.
template <typename Map>
int32_t freeId(const Map& live, int32_t& next) {
  while (live.contains(next)) next = next == INT32_MAX ? 1 : next + 1;
  // With next at 3 and ids 3 and 4 live, this gives 5 and leaves next at 6, so a freed id is not
  // handed out again until the counter comes round.
  int32_t id = next;
  next = next == INT32_MAX ? 1 : next + 1;
  return id;
}

// Errors and hang-ups are passed on even when the watch did not ask for them, since poll reports
// them regardless.
uint32_t toWatchEvents(short revents) {
  uint32_t events = 0;
  if (revents & POLLIN) events |= kWatchReadable;
  if (revents & POLLOUT) events |= kWatchWritable;
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) events |= kWatchError;
  return events;
}

short toPollEvents(uint32_t events) {
  short poll = 0;
  if (events & kWatchReadable) poll |= POLLIN;
  if (events & kWatchWritable) poll |= POLLOUT;
  return poll;
}

}  // namespace

WaitResult waitDescriptors(std::span<pollfd> fds, int timeoutMs) {
  int ready = ::poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs);
  if (ready > 0) return WaitResult::Ready;
  if (ready == 0) return WaitResult::TimedOut;
  return errno == EINTR ? WaitResult::Interrupted : WaitResult::Failed;
}

bool MessageFilter::matches(const WindowMessage& m) const {
  // Window -1 takes only messages that belong to no window, 0 takes those of any window, and
  // another value must match exactly.
  if (window == -1 ? m.window != 0 : window != 0 && m.window != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

// --- Windows and messages ----------------------------------------------------

bool MessagePump::setProcedure(int32_t window, WindowProcedure procedure) {
  if (!isWindow(window)) return false;
  if (procedure)
    procedures_[window] = std::make_shared<WindowProcedure>(std::move(procedure));
  else
    procedures_.erase(window);
  return true;
}

void MessagePump::removeWindow(int32_t window) {
  // Messages with window 0 belong to no window; without this check they would all be dropped from
  // the queue.
  if (window == 0) return;
  procedures_.erase(window);
  std::erase_if(queue_, [&](const WindowMessage& m) { return m.window == window; });
}

bool MessagePump::post(const WindowMessage& message) {
  if (message.window != 0 && !isWindow(message.window)) return false;
  queue_.push_back(message);
  return true;
}

// Calls the procedure at once, ahead of messages already queued. The result is empty when there is
// no such window, and 0 when the window has no procedure.
std::optional<int32_t> MessagePump::send(const WindowMessage& message) {
  if (!isWindow(message.window)) return std::nullopt;
  auto found = procedures_.find(message.window);
  if (found == procedures_.end()) return 0;
  // Held while it runs: the procedure may replace or remove itself.
  std::shared_ptr<WindowProcedure> procedure = found->second;
  return (*procedure)(message);
}

std::optional<WindowMessage> MessagePump::peek(const MessageFilter& filter, bool remove) {
  auto found = std::find_if(queue_.begin(), queue_.end(),
                            [&](const WindowMessage& m) { return filter.matches(m); });
  if (found == queue_.end()) return std::nullopt;
  // Copied before the erase, which invalidates the iterator. Earlier messages that did not match
  // keep their place.
  WindowMessage message = *found;
  if (remove) queue_.erase(found);
  return message;
}

size_t MessagePump::remove(int32_t window, uint32_t message) {
  return std::erase_if(queue_, [&](const WindowMessage& m) {
    return (window == 0 || m.window == window) && m.message == message;
  });
}

// --- Timers and watches -------------------------------------------------------

int32_t MessagePump::setTimer(int32_t intervalMs, std::function<void()> callback) {
  if (!callback) return 0;
  // An interval of 0 or below becomes 10, so a timer cannot be due again the moment it has run.
  int32_t interval = std::max(intervalMs, kMinimumIntervalMs);
  int32_t id = freeId(timers_, nextTimer_);
  timers_.emplace(id, Timer{interval, nowMs() + static_cast<uint64_t>(interval),
                            std::make_shared<std::function<void()>>(std::move(callback))});
  return id;
}

bool MessagePump::killTimer(int32_t id) {
  return timers_.erase(id) > 0;
}

int32_t MessagePump::watch(int fd, uint32_t events, std::function<void(int, uint32_t)> callback) {
  // A watch must ask for reading or writing; one for errors alone is refused with 0, which is
  // never a valid id.
  if (fd < 0 || !callback || toPollEvents(events) == 0) return 0;
  int32_t id = freeId(watches_, nextWatch_);
  watches_.emplace(
      id,
      Watch{fd, events, std::make_shared<std::function<void(int, uint32_t)>>(std::move(callback))});
  return id;
}

bool MessagePump::unwatch(int32_t id) {
  return watches_.erase(id) > 0;
}

// Milliseconds until a timer is due, 0 when one already is, -1 when there is none to wait for.
// Timers whose callback is running are left out, as runDueTimers would skip them and a nested wait
// would return at once for nothing.
int MessagePump::timeToNextTimer() const {
  if (timers_.empty()) return -1;
  uint64_t now = nowMs();
  uint64_t soonest = UINT64_MAX;
  for (const auto& [id, timer] : timers_)
    if (!timer.running) soonest = std::min(soonest, timer.dueMs);
  if (soonest == UINT64_MAX) return -1;
  return soonest <= now ? 0 : static_cast<int>(std::min<uint64_t>(soonest - now, INT_MAX));
}

size_t MessagePump::runDueTimers() {
  uint64_t now = nowMs();
  // Ids are collected first because a callback may add or kill timers, which would upset a loop
  // over the map itself.
  std::vector<int32_t> due;
  for (const auto& [id, timer] : timers_)
    if (!timer.running && timer.dueMs <= now) due.push_back(id);
  size_t ran = 0;
  for (int32_t id : due) {
    auto found = timers_.find(id);
    if (found == timers_.end() || found->second.running) continue;  // killed meanwhile
    // The next due time counts from now, not from the missed one: a timer of 100 ms due at 1000
    // but run at 1350 is next due at 1450.
    Timer& timer = found->second;
    // One firing however late it is, as timer messages coalesce.
    timer.dueMs = nowMs() + static_cast<uint64_t>(timer.intervalMs);
    timer.running = true;
    std::shared_ptr<std::function<void()>> callback = timer.callback;
    // Clears the mark even when the callback throws. It finds the timer by id because the callback
    // may have killed it, leaving the reference above dangling.
    struct Done {
      MessagePump& pump;
      int32_t id;
      ~Done() {
        auto again = pump.timers_.find(id);
        if (again != pump.timers_.end()) again->second.running = false;
      }
    } done{*this, id};
    ++ran;
    (*callback)();
  }
  return ran;
}

// Polls without waiting. Readiness is a state, not an event, so a callback that leaves its data
// unread is called again on the next pass.
size_t MessagePump::runReadyWatches() {
  if (watches_.empty()) return 0;
  std::vector<pollfd> fds;
  std::vector<int32_t> ids;
  for (const auto& [id, w] : watches_) {
    fds.push_back(pollfd{w.fd, toPollEvents(w.events), 0});
    ids.push_back(id);
  }
  if (waitOn(fds, 0) != WaitResult::Ready) return 0;
  size_t ran = 0;
  for (size_t k = 0; k < fds.size(); ++k) {
    uint32_t events = toWatchEvents(fds[k].revents);
    if (events == 0) continue;
    auto found = watches_.find(ids[k]);
    if (found == watches_.end() || found->second.fd != fds[k].fd) continue;  // unwatched meanwhile
    std::shared_ptr<std::function<void(int, uint32_t)>> callback = found->second.callback;
    ++ran;
    (*callback)(fds[k].fd, events);
  }
  return ran;
}

// --- Pumping and waiting --------------------------------------------------------

size_t MessagePump::processPending() {
  if (driver_ != nullptr) driver_->processOwnEvents();
  size_t handled = 0;
  // Only what is queued now: messages posted by the procedures wait for
  // the next pass, so a procedure that posts to itself cannot hold us here.
  for (size_t count = queue_.size(); count > 0 && !queue_.empty(); --count) {
    WindowMessage message = queue_.front();
    // Taken off before its procedure runs, so a nested pass does not deliver it a second time.
    queue_.pop_front();
    ++handled;
    if (message.message == kQuitMessage) {
      // Quitting only sets the flag and code; the rest of this pass, timers and watches included,
      // still runs.
      terminated_ = true;
      quitCode_ = message.wParam;
      continue;
    }
    auto found = message.window == 0 ? procedures_.end() : procedures_.find(message.window);
    if (found == procedures_.end()) continue;
    std::shared_ptr<WindowProcedure> procedure = found->second;
    (*procedure)(message);
  }
  handled += runDueTimers();
  handled += runReadyWatches();
  return handled;
}

WaitResult MessagePump::waitOn(std::span<pollfd> fds, int timeoutMs) {
  return driver_ != nullptr ? driver_->wait(fds, timeoutMs) : waitDescriptors(fds, timeoutMs);
}

WaitResult MessagePump::waitFor(int fd, short events, int timeoutMs) {
  pollfd watched{fd, events, 0};
  return waitOn(std::span<pollfd>(&watched, 1), timeoutMs);
}

bool MessagePump::waitForWork(int timeoutMs) {
  if (!queue_.empty()) return true;
  int timerMs = timeToNextTimer();
  if (timerMs == 0) return true;
  // A negative value means no limit: 500 with a timer in 120 gives 120, -1 with that timer also
  // 120, and 500 without a timer 500.
  int limit = timeoutMs < 0 ? timerMs : timerMs < 0 ? timeoutMs : std::min(timeoutMs, timerMs);
  std::vector<pollfd> fds;
  for (const auto& [id, w] : watches_) fds.push_back(pollfd{w.fd, toPollEvents(w.events), 0});
  // Without a driver, a timer or a watch nothing can ever arrive: waiting
  // for ever would hang.
  if (limit < 0 && fds.empty() && driver_ == nullptr) return false;
  WaitResult result = waitOn(fds, limit);
  // The queue is checked again because messages may have been posted during the wait, whatever its
  // result.
  if (result == WaitResult::Ready || !queue_.empty()) return true;
  // Tells a wait that ended because a timer came due from one that reached the caller's own limit.
  return timeToNextTimer() == 0;
}

}  // namespace carrier
