// The two integer conversions and the floating-point error rules.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/errors.h"

namespace carrier {

// Rounded to nearest, halves to even, as a signed 32-bit integer; a value
// outside the range or not a number raises the invalid-operation error.
inline int32_t roundToInt(double value) {
  // 2147483647.5 rounds to the even 2^31, -2147483648.5 to the even -2^31.
  if (!(value >= -2147483648.5 && value < 2147483647.5)) [[unlikely]]
    errors::invalidOp();
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(value));  // the default rounding mode: halves to even
#else
  return static_cast<int32_t>(std::nearbyint(value));
#endif
}

// Truncated toward zero, as a signed 32-bit integer; out of range raises.
inline int32_t truncToInt(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) [[unlikely]]
    errors::invalidOp();
  return static_cast<int32_t>(value);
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
