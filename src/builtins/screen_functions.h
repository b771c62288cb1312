// The screen and cursor functions: they load the window system.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

void fnScreenWidth(Runtime& rt, Evaluation& ev);   // the screen width in pixels
void fnScreenHeight(Runtime& rt, Evaluation& ev);  // the screen height in pixels
void fnScreenCursor(Runtime& rt, Evaluation& ev);  // the application's cursor number
void fnCursorHandle(Runtime& rt, Evaluation& ev);  // E n: the handle of cursor truncated n
void fnMouseX(Runtime& rt, Evaluation& ev);        // the pointer's X on the screen
void fnMouseY(Runtime& rt, Evaluation& ev);        // the pointer's Y on the screen

}  // namespace carrier
