#include "statements/screen.h"

#include "core/numeric.h"
#include "core/runtime.h"
#include "expr/evaluator.h"
#include "objects/cursor_table.h"
#include "objects/window_host.h"
#include "platform/window_system.h"

namespace carrier {
namespace {

int32_t truncatedOperand(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

}  // namespace

void execMouseCursor(Runtime& rt) {
  auto number = static_cast<int16_t>(truncatedOperand(rt) & 0xFFFF);
  CursorTable& table = cursorTable(rt);
  table.screenCursor = number;
  requireWindowSystem(rt).setApplicationCursor(table.shapeOf(rt, number));
}

void execLoadCursor(Runtime& rt) {
  int32_t number = truncatedOperand(rt);
  int32_t handle = truncatedOperand(rt);
  cursorTable(rt).setHandle(number, handle);
}

}  // namespace carrier
