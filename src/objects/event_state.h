// The engine-wide state that event routines share: the two guards, the
// position of the last mouse event, the hooked form and its remembered
// procedure, the callback lists of external code, and which window handle
// each form has.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/code_stream.h"
#include "platform/message_pump.h"

namespace carrier {

// Where the last mouse event of a window happened, in the sender's client
// coordinates (functions 20 and 21 read it).
struct LastMousePosition {
  int32_t x = 0;
  int32_t y = 0;
};

// The one form whose window procedure is hooked, and the procedure it had
// before the hook.
struct WindowHookForm {
  static constexpr int32_t kNone = -1;
  int32_t form = kNone;      // the form's object index; kNone while nothing is hooked
  WindowProcedure previous;  // what the hook passes the message on to (may be empty)
};

struct EventState {
  static constexpr int kCallbackLists = 7;  // lists for 0 to 6 arguments

  // Set while a mouse-move or resize handler runs: further mouse moves and
  // mouse downs are dropped meanwhile.
  bool mouseGuard = false;
  // Set by closing a form (no close handler, or one leaving action 2); the
  // hooked procedure answers 0 while it is set. Cleared by the next form
  // resize and by the repaint member.
  bool closeGuard = false;
  LastMousePosition lastMousePosition;
  WindowHookForm windowHook;
  // CallbackList n: the handler positions registered for n arguments, in
  // the order of registration.
  std::array<std::vector<CodePosition>, kCallbackLists> callbackLists;

  // The window handle of each form that has one, by object index: the
  // forms register here when they make their window, so that socket
  // notifications and other non-graphical parts can address a form
  // without knowing its class.
  std::unordered_map<int32_t, int32_t> formWindows;

  // The window handle of form index, or 0 when it has none.
  int32_t formWindow(int32_t index) const {
    auto found = formWindows.find(index);
    return found == formWindows.end() ? 0 : found->second;
  }
};

}  // namespace carrier
