#include "core/opcodes.h"

#include <array>

#include "core/tokens.h"

namespace carrier {
namespace {

template <typename Fill>
constexpr std::array<CodeInfo, 256> makeTable(Fill fill) {
  std::array<CodeInfo, 256> table{};
  fill(table);
  return table;
}

#define CARRIER_ROW(code, name, operands, effect) t[code] = CodeInfo{#name, operands, effect};

constexpr auto opcodeTable = makeTable([](auto& t) { CARRIER_OPCODES(CARRIER_ROW) });
constexpr auto subCodeTable = makeTable([](auto& t) { CARRIER_SUBSTATEMENTS(CARRIER_ROW) });
constexpr auto tokenTable = makeTable([](auto& t) { CARRIER_TOKENS(CARRIER_ROW) });

#undef CARRIER_ROW

}  // namespace

const CodeInfo& opcodeInfo(uint8_t code) { return opcodeTable[code]; }
const CodeInfo& subCodeInfo(uint8_t code) { return subCodeTable[code]; }
const CodeInfo& tokenInfo(uint8_t code) { return tokenTable[code]; }

}  // namespace carrier
