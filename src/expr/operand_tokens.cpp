// The operand tokens that read the program's stores, calls, records and
// objects, by token code.
#include <array>

#include "expr/call_operands.h"
#include "expr/evaluator.h"
#include "expr/record_operands.h"
#include "core/tokens.h"
#include "expr/variables.h"

namespace carrier {
namespace {

constexpr std::array<TokenHandler, 256> makeOperandTokens() {
  std::array<TokenHandler, 256> table{};
  table[TokVariable] = tokVariable;
  table[TokElement] = tokElement;
  table[TokLocal] = tokLocal;
  table[TokMember] = tokMember;
  table[TokParameter] = tokParameter;
  table[TokCall] = tokCall;
  table[TokCallVarArgs] = tokCallVarArgs;
  table[TokCallExternal] = tokCallExternal;
  table[TokCallAddress] = tokCallAddress;
  table[TokCallAddressVarArgs] = tokCallAddressVarArgs;
  table[TokElementMember] = tokElementMember;
  table[TokRecordField] = tokRecordField;
  table[TokRecordElementField] = tokRecordElementField;
  table[TokRecordSize] = tokRecordSize;
  table[TokRecordAddress] = tokRecordAddress;
  table[TokRecordElementAddress] = tokRecordElementAddress;
  return table;
}

constexpr std::array<TokenHandler, 256> operandTokens = makeOperandTokens();

}  // namespace

TokenHandler operandTokenHandler(uint8_t token) { return operandTokens[token]; }

}  // namespace carrier
