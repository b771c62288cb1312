// Control flow inside one executor run: the counting loop and its
// LoopStack, local calls, and choice statements. Jumps are inline in the
// executor.
#pragma once

#include "core/runtime.h"

namespace carrier {

void execCountLoopBegin(Runtime& rt);  // SubCountLoopBegin
void execCountLoopNext(Runtime& rt);   // SubCountLoopNext
void execCountLoopExit(Runtime& rt);   // SubCountLoopExit
void execLocalCall(Runtime& rt);       // SubLocalCall
void execLocalReturn(Runtime& rt);     // SubLocalReturn
void execChoiceBegin(Runtime& rt);     // SubChoiceBegin
void execChoiceTest(Runtime& rt);      // SubChoiceTest
void execChoiceEnd(Runtime& rt);       // SubChoiceEnd

}  // namespace carrier
