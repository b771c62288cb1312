// The text functions of TokFunction: taking apart, building, searching,
// converting and formatting strings. Each reads its arguments from the
// cursor and pushes one value.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

void fnVal(Runtime& rt, Evaluation& ev);
void fnStr(Runtime& rt, Evaluation& ev);
void fnLeft(Runtime& rt, Evaluation& ev);
void fnRight(Runtime& rt, Evaluation& ev);
void fnMid(Runtime& rt, Evaluation& ev);
void fnChr(Runtime& rt, Evaluation& ev);
void fnAsc(Runtime& rt, Evaluation& ev);
void fnLen(Runtime& rt, Evaluation& ev);
void fnUpper(Runtime& rt, Evaluation& ev);
void fnLower(Runtime& rt, Evaluation& ev);
void fnTrimLeft(Runtime& rt, Evaluation& ev);
void fnTrimRight(Runtime& rt, Evaluation& ev);
void fnPos(Runtime& rt, Evaluation& ev);
void fnRepeat(Runtime& rt, Evaluation& ev);
void fnSpaces(Runtime& rt, Evaluation& ev);
void fnHex(Runtime& rt, Evaluation& ev);
void fnDate(Runtime& rt, Evaluation& ev);
void fnTime(Runtime& rt, Evaluation& ev);
void fnDelete(Runtime& rt, Evaluation& ev);
void fnInsert(Runtime& rt, Evaluation& ev);
void fnOverwrite(Runtime& rt, Evaluation& ev);
void fnBin(Runtime& rt, Evaluation& ev);
void fnBase(Runtime& rt, Evaluation& ev);
void fnField(Runtime& rt, Evaluation& ev);
void fnCount(Runtime& rt, Evaluation& ev);
void fnReplace(Runtime& rt, Evaluation& ev);
void fnFormatFloat(Runtime& rt, Evaluation& ev);
void fnReverse(Runtime& rt, Evaluation& ev);
void fnLastPos(Runtime& rt, Evaluation& ev);
void fnFormat(Runtime& rt, Evaluation& ev);

}  // namespace carrier
