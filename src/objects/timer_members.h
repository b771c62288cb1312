// Timers (KindTimer, an ObjectTable): a handler run every Interval
// milliseconds while messages are processed, once the handler is bound.
#pragma once

#include <cstdint>
#include <memory>

#include "core/code_stream.h"
#include "core/member_table.h"
#include "objects/object_instance.h"

namespace carrier {

class Runtime;
class MessagePump;

class TimerObject final : public ObjectInstance {
 public:
  static constexpr uint32_t kDefaultInterval = 1000;

  explicit TimerObject(MessagePump& pump);
  // Stops the pump's timer: it must not call an object that is gone.
  ~TimerObject() override;

  uint32_t interval = kDefaultInterval;
  bool enabled = true;
  bool bound = false;        // the timer event is installed (member 2 written, even with 0)
  CodePosition handler = 0;  // the handler's position; 0 runs nothing
  int32_t userValue = 0;
  int32_t pumpTimer = 0;  // the running timer of the pump, 0 while stopped

  MessagePump& pump;
};

// The factory of the timer table: 1000 ms, enabled, no handler.
std::unique_ptr<ObjectInstance> createTimer(Runtime& rt, int32_t index);

// Starts or stops the timer's countdown by its settings: it runs while it
// is enabled, its interval is not 0 and its event is bound; a running
// timer starts counting again from now.
void restartTimer(Runtime& rt, TimerObject& timer);

extern const MemberTable timerMembers;

}  // namespace carrier
