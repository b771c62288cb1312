// The operand tokens that read the program's stores, calls, records and
// objects, by token code.
#include <array>

#include "expr/evaluator.h"
#include "expr/tokens.h"
#include "expr/variables.h"

namespace carrier {
namespace {

constexpr std::array<TokenHandler, 256> makeOperandTokens() {
  std::array<TokenHandler, 256> table{};
  table[TokVariable] = tokVariable;
  table[TokElement] = tokElement;
  table[TokLocal] = tokLocal;
  return table;
}

constexpr std::array<TokenHandler, 256> operandTokens = makeOperandTokens();

}  // namespace

TokenHandler operandTokenHandler(uint8_t token) { return operandTokens[token]; }

}  // namespace carrier
