// String assignments whose value is the target followed by more text.
#pragma once

#include <cstdint>

namespace carrier {

class Runtime;
struct ScalarStores;

// With the cursor on the operand of a string assignment to `variable` of
// `scope`, whose own operand token is `selfToken` (TokVariable for a global,
// TokLocal for a local): when the operand is exactly `self T +` with T a
// string literal or an existing global or local string, appends T to the
// variable in place (amortised cost per appended byte, not per result
// byte), leaves the cursor behind the operand and answers true. Any other
// operand, or one that would raise, is left to the general path (false, the
// cursor unmoved). The outcome is the one the general path gives; only
// ScratchResult's string, which no statement reads before evaluating into
// it again, is left empty instead of holding a copy of the result.
bool appendInPlace(Runtime& rt, ScalarStores& scope, uint8_t selfToken, int32_t variable);

}  // namespace carrier
