// Statement handlers by opcode and sub-statement code.
#include <array>

#include "exec/executor.h"
#include "exec/opcodes.h"
#include "statements/output.h"
#include "statements/registers.h"

namespace carrier {
namespace {

using Table = std::array<StatementHandler, 256>;

constexpr Table makeOpcodeHandlers() {
  Table t{};
  return t;
}

constexpr Table makeSubStatementHandlers() {
  Table t{};
  t[SubPrint] = execPrint;
  t[SubPrintPage] = execPrintPage;
  t[SubPrintPrinter] = execPrintPrinter;
  t[SubClosePrinter] = execClosePrinter;
  t[SubPrintStdOut] = execPrintStdOut;
  t[SubSetDecimalSeparator] = execSetDecimalSeparator;
  t[SubStoreValueA] = execStoreValueA;
  t[SubStoreValueB] = execStoreValueB;
  t[SubRestoreData] = execRestoreData;
  return t;
}

constexpr Table opcodeHandlers = makeOpcodeHandlers();
constexpr Table subStatementHandlers = makeSubStatementHandlers();

}  // namespace

StatementHandler opcodeHandler(uint8_t opcode) { return opcodeHandlers[opcode]; }
StatementHandler subStatementHandler(uint8_t subcode) { return subStatementHandlers[subcode]; }

}  // namespace carrier
