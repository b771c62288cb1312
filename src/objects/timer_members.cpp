// Timer members. A timer lives in the message pump, with or without the
// window system: its handler runs (trapped, with the timer as its argument)
// only while a statement processes messages, at most once per pass, and a
// handler slower than the interval gets one tick after it, not a backlog.
// The pump refuses no timer, so a timer that becomes active always starts.
#include "objects/timer_members.h"

#include <algorithm>
#include <climits>

#include "core/numeric.h"
#include "core/object_kinds.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "expr/evaluator.h"
#include "objects/members.h"
#include "objects/object_tables.h"
#include "platform/message_pump.h"

namespace carrier {

TimerObject::TimerObject(MessagePump& messagePump) : ObjectInstance(KindTimer), pump(messagePump) {}

TimerObject::~TimerObject() {
  if (pumpTimer != 0) pump.killTimer(pumpTimer);
}

std::unique_ptr<ObjectInstance> createTimer(Runtime& rt, int32_t) {
  return std::make_unique<TimerObject>(rt.pump);
}

void restartTimer(Runtime& rt, TimerObject& timer) {
  if (timer.pumpTimer != 0) {
    timer.pump.killTimer(timer.pumpTimer);
    timer.pumpTimer = 0;
  }
  if (!timer.enabled || timer.interval == 0 || !timer.bound) return;
  int32_t interval = static_cast<int32_t>(std::min<uint32_t>(timer.interval, INT32_MAX));
  TimerObject* self = &timer;
  timer.pumpTimer = timer.pump.setTimer(interval, [&rt, self] {
    const EventArgument argument =
        EventArgument::ofObject(KindTimer, static_cast<uint16_t>(self->tag));
    dispatchEvent(rt, self->handler, std::span<const EventArgument>(&argument, 1),
                  EventMode::Trapped);
  });
}

namespace {

TimerObject& timerAt(Runtime& rt, int32_t index) {
  return tableObjectAs<TimerObject>(rt, KindTimer, index);
}

void readInterval(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(timerAt(rt, index).interval);
}

void readEnabled(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(timerAt(rt, index).enabled ? 1 : 0);
}

void readUserValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(timerAt(rt, index).userValue);
}

// The interval is unsigned: a negative number reads back as its 32-bit
// pattern. A changed interval restarts the countdown; the same one keeps it.
void writeInterval(Runtime& rt, int32_t index) {
  auto interval = static_cast<uint32_t>(memberTruncated(rt));
  TimerObject& timer = timerAt(rt, index);
  if (interval == timer.interval) return;
  timer.interval = interval;
  restartTimer(rt, timer);
}

void writeEnabled(Runtime& rt, int32_t index) {
  bool enabled = (memberTruncated(rt) & 0xFF) != 0;
  TimerObject& timer = timerAt(rt, index);
  if (enabled == timer.enabled) return;
  timer.enabled = enabled;
  restartTimer(rt, timer);
}

// Binds the handler. The first binding installs the timer event, which
// starts the countdown; binding again only replaces the position.
void bindHandler(Runtime& rt, int32_t index) {
  CodePosition handler = rt.code.readInt();
  TimerObject& timer = timerAt(rt, index);
  timer.handler = handler;
  if (timer.bound) return;
  timer.bound = true;
  restartTimer(rt, timer);
}

void writeUserValue(Runtime& rt, int32_t index) {
  int32_t value = memberTruncated(rt);
  timerAt(rt, index).userValue = value;
}

// clang-format off
constexpr MemberRow kRows[] = {
    {.code = 0, .name = "interval", .read = readInterval, .readOperands = "", .write = writeInterval, .writeOperands = "E"},
    {.code = 1, .name = "enabled", .read = readEnabled, .readOperands = "", .write = writeEnabled, .writeOperands = "E"},
    {.code = 2, .name = "on timer", .write = bindHandler, .writeOperands = "p"},
    {.code = 3, .name = "user value", .read = readUserValue, .readOperands = "", .write = writeUserValue, .writeOperands = "E"},
};
// clang-format on

}  // namespace

constexpr MemberTable timerMembers{kRows};
static_assert(timerMembers.valid());

}  // namespace carrier
