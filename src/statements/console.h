// The console statements: colours, cursor position and size, clearing, the
// window title, screen pages, direct screen bytes, the raw-key mode and the
// speaker tone. Numbers are truncated to 32 bits and narrowed to the
// operation's width (8 bits for colours, columns, rows and pages, 16 for
// offsets and values).
#pragma once

#include <cstdint>

#include "core/runtime.h"

namespace carrier {

void execConsoleColour(Runtime& rt);  // m [E foreground] m [E background]; m1 = 11: E background
void execMoveCursor(Runtime& rt);     // marker-led row, column and cursor size
void execClearScreen(Runtime& rt);    // none
void execConsoleTitle(Runtime& rt);   // E text
void execPageCopy(Runtime& rt);       // E source, E target
void execPokeScreen(Runtime& rt);     // E offset, E value
void execPokePage(Runtime& rt);       // E page, E offset, E value
void execRawKeys(Runtime& rt);        // b flag
void execTone(Runtime& rt);           // E frequency, E duration in ticks of 1/18 s

// The pause of a tone of duration ticks, in milliseconds (never negative).
int64_t toneMilliseconds(int32_t ticks);

}  // namespace carrier
