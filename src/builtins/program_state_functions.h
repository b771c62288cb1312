// The program-state functions of TokFunction: variable-argument values and
// argument slots, the value registers and the FunctionResult, array bounds,
// variant kinds, fixed-length string lengths, resources, the constant data
// items and the conditional choice.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

void fnVarArgCount(Runtime& rt, Evaluation& ev);
void fnVarArgStringCount(Runtime& rt, Evaluation& ev);
void fnVarArgNumber(Runtime& rt, Evaluation& ev);
void fnVarArgString(Runtime& rt, Evaluation& ev);
void fnArgumentNumber(Runtime& rt, Evaluation& ev);
void fnArgumentString(Runtime& rt, Evaluation& ev);
void fnValueA(Runtime& rt, Evaluation& ev);
void fnValueB(Runtime& rt, Evaluation& ev);
void fnFunctionResult(Runtime& rt, Evaluation& ev);
void fnNumberOf(Runtime& rt, Evaluation& ev);
void fnChoose(Runtime& rt, Evaluation& ev);
void fnLowerBound(Runtime& rt, Evaluation& ev);
void fnUpperBound(Runtime& rt, Evaluation& ev);
void fnFixedLength(Runtime& rt, Evaluation& ev);
void fnVariantKind(Runtime& rt, Evaluation& ev);
void fnResource(Runtime& rt, Evaluation& ev);
void fnResourceCount(Runtime& rt, Evaluation& ev);
void fnReadData(Runtime& rt, Evaluation& ev);

}  // namespace carrier
