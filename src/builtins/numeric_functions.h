// The numeric functions of TokFunction: elementary functions, rounding, the
// random generator, the tick counter and colour composition. Each pushes a
// number; floating-point faults raise as the engine's arithmetic does.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

void fnAbs(Runtime& rt, Evaluation& ev);
void fnCos(Runtime& rt, Evaluation& ev);
void fnSin(Runtime& rt, Evaluation& ev);
void fnTan(Runtime& rt, Evaluation& ev);
void fnArcTan(Runtime& rt, Evaluation& ev);
void fnSqrt(Runtime& rt, Evaluation& ev);
void fnExp(Runtime& rt, Evaluation& ev);
void fnLn(Runtime& rt, Evaluation& ev);
void fnInt(Runtime& rt, Evaluation& ev);  // also code 71
void fnFrac(Runtime& rt, Evaluation& ev);
void fnArcCos(Runtime& rt, Evaluation& ev);
void fnArcSin(Runtime& rt, Evaluation& ev);
void fnCeil(Runtime& rt, Evaluation& ev);
void fnFloor(Runtime& rt, Evaluation& ev);
void fnSign(Runtime& rt, Evaluation& ev);
void fnRound(Runtime& rt, Evaluation& ev);
void fnRandom(Runtime& rt, Evaluation& ev);
void fnTimer(Runtime& rt, Evaluation& ev);
void fnRgb(Runtime& rt, Evaluation& ev);

// SubSeedRandom: m [E]: the seed from the clock when the marker is 11, else
// the truncated value of E.
void execSeedRandom(Runtime& rt);

}  // namespace carrier
