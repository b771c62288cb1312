// The operand tokens of calls and arguments: the parameters of the running
// call level, user function calls (fixed and computed targets, with fixed or
// variable argument lists), library function calls, and object members.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

// TokParameter: b form, b slot, then the form's operands; reads area
// CallDepth - 1, the parameters of the running level.
void tokParameter(Runtime& rt, Evaluation& ev);

// TokCall: b result type, b n, p target, n argument items, post-call check.
void tokCall(Runtime& rt, Evaluation& ev);
// TokCallAddress: b result type, b n, E target, n argument items, post-call check.
void tokCallAddress(Runtime& rt, Evaluation& ev);
// TokCallVarArgs: b result type, b (not used), p target, L.
void tokCallVarArgs(Runtime& rt, Evaluation& ev);
// TokCallAddressVarArgs: b result type, b (not used), E target, L.
void tokCallAddressVarArgs(Runtime& rt, Evaluation& ev);
// TokCallExternal: b result type, an external function call record,
// post-call check.
void tokCallExternal(Runtime& rt, Evaluation& ev);

// Pushes a library function's result from ScratchResult by the result
// type: 0 the string; 2 the rounded number's low 16 bits, signed; 3 and 5
// the rounded number; 4 the low 16 bits, unsigned; 6 and 7 the number.
void pushExternalResult(Evaluation& ev, uint8_t type, const EvalResult& result);

// TokMember: b kind, w object index, b member code: MemberRead.
void tokMember(Runtime& rt, Evaluation& ev);
// TokElementMember: b kind, w object-array number, subscripts, b member code.
void tokElementMember(Runtime& rt, Evaluation& ev);

}  // namespace carrier
