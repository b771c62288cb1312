// Variable operands: reading scalars and array elements onto the
// evaluator's stacks, and the element addressers that turn a subscript list
// into a position in a type's element store.
#pragma once

#include <cstdint>
#include <cstring>

#include "exec/stores.h"
#include "expr/evaluator.h"

namespace carrier {

// The ValueType byte and the 16-bit number of a variable operand, read in
// one step. Past the end of the payload the padding supplies zeros, as the
// single reads do, and the cursor stops at the end.
struct TypedNumber {
  uint8_t type;
  int16_t number;
};

inline TypedNumber readTypedNumber(CodeStream& code) {
  CodePosition at = code.position();
  if (at < 0 || at > code.size()) [[unlikely]]
    return {code.readByte(), code.readShort()};
  const uint8_t* bytes = code.data() + at;
  TypedNumber operand{bytes[0], 0};
  std::memcpy(&operand.number, bytes + 1, 2);
  code.seek(at + 3 <= code.size() ? at + 3 : code.size());
  return operand;
}

// Reads a subscript list (a count byte n, then n expressions evaluated into
// ScratchResult; a count of 0 still reads one) and returns the position of
// the element of array a of ValueType t (0..9): a byte offset in the type's
// element stream for numeric types, an entry number for the others. The
// arithmetic wraps in 32 bits; each subscript is truncated; nothing is
// checked against the bounds. An array number outside the type's table
// raises the list index error.
int32_t ElementAddress(Runtime& rt, uint8_t type, int32_t array);

// Evaluates the expression at the cursor into ScratchResult and returns
// its ResultKind, exactly as EvaluateExpression does. An expression made of
// one numeric operand (a numeric scalar, local or literal) is decoded in
// place, without a full evaluation: subscripts, loop bounds and stored
// values are mostly of that form.
uint8_t evaluateOperand(Runtime& rt);

// The addresser of ValueType t for t = 0..8; any other t reads nothing and
// gives defaultPosition.
int32_t ElementPositionByType(Runtime& rt, uint8_t type, int32_t array, int32_t defaultPosition);

// Pushes scalar i of a scope with the reading rules of its ValueType.
// A missing string or fixed-length string entry raises the list index
// error; a numeric slot outside its stream reads 0.
void pushScalar(Runtime& rt, Evaluation& ev, const ScalarStores& scope, uint8_t type,
                int32_t variable);
// Pushes the element at a position returned by ElementAddress. A string
// element beyond the end of the list extends the list and reads empty.
void pushElement(Runtime& rt, Evaluation& ev, uint8_t type, int32_t position);
// Pushes a variant by the evaluator's state: a text cell as text unless a
// number was produced last; a numeric cell as a number unless a string was
// produced last and a string is on the stack.
void pushVariant(Runtime& rt, Evaluation& ev, const VariantCell& cell);

// The operand tokens TokVariable, TokLocal and TokElement.
void tokVariable(Runtime& rt, Evaluation& ev);
void tokLocal(Runtime& rt, Evaluation& ev);
void tokElement(Runtime& rt, Evaluation& ev);

}  // namespace carrier
