// The one entry through which every event, callback and hooked window
// procedure runs a program handler, and the current-Runtime pointer that
// callbacks and signal handlers use to find the running program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/code_stream.h"
#include "exec/calls.h"

namespace carrier {

class Runtime;

// One handler argument; argument i goes into slot i of its kind's store.
struct EventArgument {
  enum class Kind : uint8_t { Number, Text, Object };
  Kind kind = Kind::Number;
  double number = 0;
  std::string text;
  ArgumentDescriptor object;  // kind byte and 16-bit object index

  static EventArgument ofNumber(double value) {
    EventArgument a;
    a.number = value;
    return a;
  }
  static EventArgument ofText(std::string value) {
    EventArgument a;
    a.kind = Kind::Text;
    a.text = std::move(value);
    return a;
  }
  static EventArgument ofObject(uint8_t kind, uint16_t index) {
    EventArgument a;
    a.kind = Kind::Object;
    a.object = ArgumentDescriptor{kind, index};
    return a;
  }
};

// How an error raised inside the handler ends.
enum class EventMode : uint8_t {
  // The event ends silently; the program goes on as if the handler had
  // returned.
  Trapped,
  // The error is kept in the Runtime, to be re-raised by raisePendingEvent
  // in the engine frame that let events run; no exception leaves the
  // dispatch (a foreign frame may be between it and the engine).
  Untrapped,
};

// Runs the handler at position handler (its record; the body starts 4
// bytes after it) with the arguments in the slots of a new call level, and
// comes back to the cursor position it was called at, with CallDepth and
// the ReturnStack as they were. A position of 0 or below is no handler.
// While an untrapped error is pending nothing runs. True when the handler
// ran to its end. Ending the whole program is never caught in trapped mode.
bool dispatchEvent(Runtime& rt, CodePosition handler, std::span<const EventArgument> arguments,
                   EventMode mode);

// Raises the pending error of an untrapped handler, if any, and clears it.
void raisePendingEvent(Runtime& rt);

// The Runtime of the program running now, or null.
Runtime* currentRuntime();

// Makes rt the current Runtime while it lives; the previous one comes back
// after it.
class CurrentRuntimeScope {
 public:
  explicit CurrentRuntimeScope(Runtime& rt);
  ~CurrentRuntimeScope();
  CurrentRuntimeScope(const CurrentRuntimeScope&) = delete;
  CurrentRuntimeScope& operator=(const CurrentRuntimeScope&) = delete;

 private:
  Runtime* previous_;
};

}  // namespace carrier
