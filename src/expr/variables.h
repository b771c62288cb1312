// Variable operands: reading scalars and array elements onto the
// evaluator's stacks, and the element addressers that turn a subscript list
// into a position in a type's element store.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/stores.h"
#include "core/tokens.h"
#include "expr/evaluator.h"
#include "expr/literals.h"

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

// The value of a one-operand numeric expression at `bytes` (a numeric global
// or local, or a numeric literal, followed by the end token; `end` is the end
// of the payload) and its length with the end token; 0 for any other form,
// and for a local whose frame does not exist yet (the full evaluation
// creates it). Reading it changes nothing and calls no function.
inline int simpleOperandLength(const Runtime& rt, const uint8_t* bytes, const uint8_t* end,
                               double& value) {
  if (end - bytes < 5) return 0;
  switch (bytes[0]) {
    case TokVariable:
    case TokLocal: {
      uint8_t type = bytes[1];
      if (!isNumericType(type) || bytes[4] != TokEnd) return 0;
      const ScalarStores* scope = &rt.stores.globals;
      if (bytes[0] == TokLocal) {
        int32_t depth = rt.callDepth;
        if (depth <= 0 || static_cast<size_t>(depth) > rt.stores.callFrames.size()) return 0;
        scope = rt.stores.callFrames[depth - 1].get();
      }
      int16_t variable;
      std::memcpy(&variable, bytes + 2, 2);
      value =
          loadNumber(scope->numeric[type], type, static_cast<int64_t>(variable) * kValueSize[type]);
      return 5;
    }
    case TokLiteral: {
      int width = readLiteralNumber(bytes[1], bytes + 2, value);
      if (width == 0 || end - bytes < 3 + width || bytes[2 + width] != TokEnd) return 0;
      return 3 + width;
    }
    default: return 0;
  }
}

// ElementAddress for a numeric array (type 1..7) whose subscripts are all
// single numeric operands, read from `bytes` (the subscript count) with the
// payload ending at `end`. Returns the bytes after the subscripts and sets
// `position`, leaving the scratch result as reading the last subscript
// does; returns nullptr, having changed nothing, when the general code must
// run: another subscript form, a subscript outside 32 bits (the general
// code raises the error), an array number outside the table, or more than
// five subscripts. Simple operands call no function, so the descriptor
// cannot change while the subscripts are read.
inline const uint8_t* simpleElementAddress(Runtime& rt, uint8_t type, int32_t array,
                                           const uint8_t* bytes, const uint8_t* end,
                                           int32_t& position) {
  constexpr int kWords = ArrayDescriptor::kMaxDimensions;
  if (static_cast<uint32_t>(array) >= static_cast<uint32_t>(Stores::kArraysPerType) || bytes >= end)
      [[unlikely]]
    return nullptr;
  int count = bytes[0];
  if (count > kWords) [[unlikely]]
    return nullptr;
  int last = count < 1 ? 1 : count;  // a count of 0 reads one subscript
  const ArrayDescriptor& d = rt.stores.descriptors[type][array];
  const uint8_t* q = bytes + 1;
  uint32_t linear = 0;
  double value = 0;
  if (last == 1) {  // the common one-dimensional case, unrolled
    int length = simpleOperandLength(rt, q, end, value);
    if (length == 0 || !(value > -2147483649.0 && value < 2147483648.0)) return nullptr;
    uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(value));
    linear = x + static_cast<uint32_t>(d.offset[0]);
    position = static_cast<int32_t>(static_cast<uint32_t>(d.base) + linear * kValueSize[type]);
    rt.scratch.number = value;
    rt.scratch.text.clear();
    return q + length;
  }
  for (int k = 1; k <= last; ++k) {
    int length = simpleOperandLength(rt, q, end, value);
    if (length == 0) return nullptr;
    if (!(value > -2147483649.0 && value < 2147483648.0)) [[unlikely]]
      return nullptr;
    q += length;
    // 32-bit arithmetic that wraps, as the element arithmetic always has.
    uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(value));
    if (k < last)
      linear += (x + static_cast<uint32_t>(d.offset[k - 1])) * static_cast<uint32_t>(d.stride[k]);
    else
      linear += x + static_cast<uint32_t>(d.offset[k - 1]);
  }
  position = static_cast<int32_t>(static_cast<uint32_t>(d.base) + linear * kValueSize[type]);
  rt.scratch.number = value;
  rt.scratch.text.clear();
  return q;
}

// Evaluates the expression at the cursor into ScratchResult and returns
// its ResultKind, exactly as EvaluateExpression does. An expression made of
// one numeric operand (a numeric scalar, local or literal) is decoded in
// place, without a full evaluation: subscripts, loop bounds and stored
// values are mostly of that form.
inline uint8_t evaluateOperandInline(Runtime& rt) {
  CodeStream& code = rt.code;
  CodePosition at = code.position();
  if (at >= 0 && at < code.size()) [[likely]] {
    double value = 0;
    const uint8_t* bytes = code.data() + at;
    if (int length = simpleOperandLength(rt, bytes, code.data() + code.size(), value)) {
      code.seek(at + length);
      rt.scratch.number = value;
      rt.scratch.text.clear();
      return kNumberResult;
    }
  }
  return evaluateScratch(rt);
}

// evaluateOperandInline out of line, for the operands off the hot paths.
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
