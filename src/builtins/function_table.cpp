// The built-in functions by code: the vocabulary rows and the handlers.
#include <array>

#include "builtins/functions.h"
#include "expr/evaluator.h"

namespace carrier {
namespace {

constexpr std::array<CodeInfo, 256> makeFunctionInfo() {
  std::array<CodeInfo, 256> table{};
#define CARRIER_FUNCTION_ROW(code, name, operands, result) \
  table[code] = CodeInfo{#name, operands, result};
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_ROW)
#undef CARRIER_FUNCTION_ROW
  return table;
}

constexpr std::array<CodeInfo, 256> functionRows = makeFunctionInfo();

constexpr std::array<TokenHandler, 256> makeFunctionHandlers() {
  std::array<TokenHandler, 256> table{};
  return table;
}

constexpr std::array<TokenHandler, 256> functionHandlers = makeFunctionHandlers();

}  // namespace

const CodeInfo& functionInfo(uint8_t code) { return functionRows[code]; }
TokenHandler builtinFunctionHandler(uint8_t code) { return functionHandlers[code]; }

}  // namespace carrier
