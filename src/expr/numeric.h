// The two integer conversions and the floating-point error rules.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/errors.h"

namespace carrier {

// Rounded to nearest, halves to even, as a signed 32-bit integer; a value
// outside the range or not a number raises the invalid-operation error.
inline int32_t roundToInt(double value) {
  double r = std::nearbyint(value);  // the default rounding mode: halves to even
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) errors::invalidOp();
  return static_cast<int32_t>(r);
}

// Truncated toward zero, as a signed 32-bit integer; out of range raises.
inline int32_t truncToInt(double value) {
  double t = std::trunc(value);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) errors::invalidOp();
  return static_cast<int32_t>(t);
}

// Checks the result of an arithmetic operation on a and b as the engine's
// floating-point control word would: an infinite result from finite operands
// is an overflow, a NaN from non-NaN operands an invalid operation.
inline double checkedResult(double result, double a, double b) {
  if (!std::isfinite(result)) [[unlikely]] {
    if (std::isnan(result)) {
      if (!std::isnan(a) && !std::isnan(b)) errors::invalidOp();
    } else if (std::isfinite(a) && std::isfinite(b)) {
      errors::overflow();
    }
  }
  return result;
}

}  // namespace carrier
