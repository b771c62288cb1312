#include "exec/events.h"

#include <exception>

#include "core/runtime.h"

namespace carrier {
namespace {

// The one pointer through which the fixed callback entry points and signal
// handlers reach the running program.
Runtime* current = nullptr;

void writeArguments(Runtime& rt, std::span<const EventArgument> arguments) {
  ArgumentSlots& slots = rt.calls.slots;
  int64_t area = rt.callDepth;
  for (size_t slot = 0; slot < arguments.size(); ++slot) {
    const EventArgument& a = arguments[slot];
    auto at = static_cast<int64_t>(slot);
    switch (a.kind) {
      case EventArgument::Kind::Number: slots.setNumber(area, at, a.number); break;
      case EventArgument::Kind::Text: slots.setText(area, at, a.text); break;
      case EventArgument::Kind::Object: slots.setDescriptor(area, at, a.object); break;
    }
  }
}

void runWithArguments(Runtime& rt, CodePosition handler, std::span<const EventArgument> arguments) {
  writeArguments(rt, arguments);
  runHandler(rt, handler);
}

}  // namespace

bool dispatchEvent(Runtime& rt, CodePosition handler, std::span<const EventArgument> arguments,
                   EventMode mode) {
  if (handler <= 0 || rt.pendingEventError) return false;
  if (mode == EventMode::Trapped) {
    try {
      runWithArguments(rt, handler, arguments);
      return true;
    } catch (const std::exception&) {
      // Program errors (and memory the system refused) end the event; the
      // call level has already put CallDepth, the ReturnStack and the
      // cursor back.
      return false;
    }
  }
  try {
    runWithArguments(rt, handler, arguments);
    return true;
  } catch (...) {
    rt.pendingEventError = std::current_exception();
    return false;
  }
}

void raisePendingEvent(Runtime& rt) {
  if (!rt.pendingEventError) return;
  std::exception_ptr error = rt.pendingEventError;
  rt.pendingEventError = nullptr;
  std::rethrow_exception(error);
}

Runtime* currentRuntime() {
  return current;
}

CurrentRuntimeScope::CurrentRuntimeScope(Runtime& rt) : previous_(current) {
  current = &rt;
}

CurrentRuntimeScope::~CurrentRuntimeScope() {
  current = previous_;
}

}  // namespace carrier
