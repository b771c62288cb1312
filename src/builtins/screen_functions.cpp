#include "builtins/screen_functions.h"

#include "builtins/arguments.h"
#include "core/runtime.h"
#include "objects/cursor_table.h"
#include "objects/window_host.h"
#include "platform/metrics.h"
#include "platform/window_system.h"

namespace carrier {
namespace {

ScreenPoint pointer(Runtime& rt) {
  return requireWindowSystem(rt).cursorPosition().value_or(ScreenPoint{});
}

}  // namespace

void fnScreenWidth(Runtime& rt, Evaluation& ev) {
  requireWindowSystem(rt);
  ev.pushNumber(rt.metrics.screenWidth());
}

void fnScreenHeight(Runtime& rt, Evaluation& ev) {
  requireWindowSystem(rt);
  ev.pushNumber(rt.metrics.screenHeight());
}

void fnScreenCursor(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(cursorTable(rt).screenCursor);
}

void fnCursorHandle(Runtime& rt, Evaluation& ev) {
  int32_t n = truncatedArgument(rt);
  ev.pushNumber(cursorTable(rt).handleOf(rt, n));
}

void fnMouseX(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(pointer(rt).x);
}
void fnMouseY(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(pointer(rt).y);
}

}  // namespace carrier
