// The engine-wide state of event dispatch: the two guards, the position of
// the last mouse event, the form whose window procedure is hooked, and the
// handlers registered for the external callback entry points.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/code_stream.h"

namespace carrier {

// A point in a window's client coordinates.
struct MousePosition {
  int32_t x = 0;
  int32_t y = 0;
};

struct EventState {
  // Keeps mouse-move and mouse-down handlers from running inside a
  // mouse-move or resize handler.
  bool mouseGuard = false;
  // Set when a form closes (no close handler, or one that leaves action
  // 2); the hooked window procedure then answers 0, and the next resize
  // or repaint clears it.
  bool closeGuard = false;
  // X and Y of the most recent mouse event of a window (functions 20, 21).
  MousePosition lastMousePosition;
  // The object index of the form whose window procedure was hooked last.
  int32_t windowHookForm = 0;
  // The handlers of the callback entry points, by argument count 0..6.
  std::array<std::vector<CodePosition>, 7> callbackList;
};

}  // namespace carrier
