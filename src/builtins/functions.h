// The built-in function codes of TokFunction (0 to 115), each defined once
// with its operand layout (letters as in exec/opcodes.h: each E is one
// argument expression, m an optional one, L a marker-led list) and result.
// Codes not listed (61, 62, 116 and above) do nothing.
#pragma once

#include <cstdint>

#include "exec/opcodes.h"

namespace carrier {

// X(code, operands, result)
#define CARRIER_FUNCTIONS(X)

const CodeInfo& functionInfo(uint8_t code);

}  // namespace carrier
