// The handlers of the tokens the evaluator's loop performs itself: the
// literal, the function prefix and the operators. The loop runs the same
// routines inline; these are their entries in the token table.
#pragma once

#include "core/runtime.h"
#include "expr/evaluator.h"

namespace carrier {

// TokLiteral: b form, then the inline value.
void tokLiteral(Runtime& rt, Evaluation& ev);
// TokFunction: b function code, then the function's operands.
void tokFunction(Runtime& rt, Evaluation& ev);

// The operators work on the top entries of the stack of the kind produced
// last; an operator without enough operands leaves the stacks as they are.
void tokAnd(Runtime& rt, Evaluation& ev);
void tokOr(Runtime& rt, Evaluation& ev);
void tokXor(Runtime& rt, Evaluation& ev);
void tokNot(Runtime& rt, Evaluation& ev);
void tokAdd(Runtime& rt, Evaluation& ev);
void tokSubtract(Runtime& rt, Evaluation& ev);
void tokMultiply(Runtime& rt, Evaluation& ev);
void tokDivide(Runtime& rt, Evaluation& ev);
void tokPower(Runtime& rt, Evaluation& ev);
void tokModulo(Runtime& rt, Evaluation& ev);
void tokEqual(Runtime& rt, Evaluation& ev);
void tokNotEqual(Runtime& rt, Evaluation& ev);
void tokGreater(Runtime& rt, Evaluation& ev);
void tokLess(Runtime& rt, Evaluation& ev);
void tokGreaterEqual(Runtime& rt, Evaluation& ev);
void tokLessEqual(Runtime& rt, Evaluation& ev);
void tokShiftLeft(Runtime& rt, Evaluation& ev);
void tokShiftRight(Runtime& rt, Evaluation& ev);
void tokModInverse(Runtime& rt, Evaluation& ev);
void tokNegate(Runtime& rt, Evaluation& ev);
void tokIntDivide(Runtime& rt, Evaluation& ev);
void tokCharAt(Runtime& rt, Evaluation& ev);

}  // namespace carrier
