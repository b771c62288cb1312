// The operand tokens that read the program's stores, calls, records and
// objects, by token code.
#include <array>

#include "expr/evaluator.h"
#include "expr/tokens.h"

namespace carrier {
namespace {

constexpr std::array<TokenHandler, 256> makeOperandTokens() {
  std::array<TokenHandler, 256> table{};
  return table;
}

constexpr std::array<TokenHandler, 256> operandTokens = makeOperandTokens();

}  // namespace

TokenHandler operandTokenHandler(uint8_t token) { return operandTokens[token]; }

}  // namespace carrier
