// Argument readers for the built-in functions. Each argument is the next
// nested expression at the cursor, evaluated into ScratchResult as every
// nested expression is; a reader takes the half it needs at once, because
// the next argument overwrites ScratchResult.
#pragma once

#include <cstdint>
#include <string>

#include "core/numeric.h"
#include "core/runtime.h"
#include "expr/evaluator.h"

namespace carrier {

// Both halves of an argument and the kind its expression produced.
struct Argument {
  uint8_t kind = kStringResult;
  double number = 0;
  std::string text;
  bool isString() const { return kind == kStringResult; }
};

inline Argument fullArgument(Runtime& rt) {
  Argument argument;
  argument.kind = evaluateScratch(rt);
  argument.number = rt.scratch.number;
  argument.text = rt.scratch.text;
  return argument;
}

// The string output: a numeric expression reads as the empty string.
inline std::string textArgument(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}

// The number output: a string expression reads as 0.
inline double numberArgument(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.number;
}

inline int32_t roundedArgument(Runtime& rt) {
  return roundToInt(numberArgument(rt));
}
inline int32_t truncatedArgument(Runtime& rt) {
  return truncToInt(numberArgument(rt));
}

// The marker byte before an optional argument or a list item: 11 means
// absent (and ends a list). The end of the payload also ends a list, so a
// cut-off list cannot loop.
inline constexpr uint8_t kAbsentMarker = 11;
inline bool argumentFollows(Runtime& rt) {
  return rt.code.readByte() != kAbsentMarker && rt.code.inside();
}

// A built-in function's result longer than kMaxBuiltText (core/stores.h)
// raises EOutOfMemory instead of exhausting memory.
inline void checkBuiltLength(int64_t length) {
  if (length > kMaxBuiltText) errors::outOfMemory();
}

}  // namespace carrier
