// The dispatch tables of the executor and the evaluator: one expansion of
// each vocabulary's rows into its table, and a check per row that it names
// a handler unless its flags say the dispatch loop performs it.
#include <cstddef>

#include "builtins/console_input.h"
#include "builtins/numeric_functions.h"
#include "builtins/operands_only.h"
#include "builtins/program_state_functions.h"
#include "builtins/screen_functions.h"
#include "builtins/string_functions.h"
#include "builtins/system_functions.h"
#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "exec/calls.h"
#include "exec/control_flow.h"
#include "exec/declare.h"
#include "exec/dispatch.h"
#include "exec/operands_only.h"
#include "exec/records.h"
#include "expr/call_operands.h"
#include "expr/operators.h"
#include "expr/record_operands.h"
#include "expr/variables.h"
#include "objects/dialogs.h"
#include "objects/members.h"
#include "objects/window_messages.h"
#include "statements/console.h"
#include "statements/files.h"
#include "statements/output.h"
#include "statements/registers.h"
#include "statements/screen.h"
#include "statements/sort.h"
#include "statements/system.h"

namespace carrier {
namespace {

// A row names a handler exactly when its flags do not say that the
// dispatch loop performs it.
constexpr bool namesHandler(RowFlags flags, std::nullptr_t) {
  return (flags & kNoHandler) != 0;
}
constexpr bool namesHandler(RowFlags flags, StatementHandler handler) {
  return (flags & kNoHandler) == 0 && handler != nullptr;
}
constexpr bool namesHandler(RowFlags flags, TokenHandler handler) {
  return (flags & kNoHandler) == 0 && handler != nullptr;
}

#define CARRIER_CHECK_ROW(code, name, operands, flags, handler, effect) \
  static_assert(namesHandler(flags, handler), #name ": a row with an effect names its handler");
#define CARRIER_CHECK_FUNCTION(code, name, operands, result, handler, effect) \
  static_assert(namesHandler(kNoFlags, handler), #name ": a function row names its handler");
CARRIER_OPCODES(CARRIER_CHECK_ROW)
CARRIER_SUBSTATEMENTS(CARRIER_CHECK_ROW)
CARRIER_TOKENS(CARRIER_CHECK_ROW)
CARRIER_FUNCTIONS(CARRIER_CHECK_FUNCTION)
#undef CARRIER_CHECK_ROW
#undef CARRIER_CHECK_FUNCTION

#define CARRIER_HANDLER(code, name, operands, flags, handler, effect) t[code] = handler;

constexpr StatementTable makeOpcodeHandlers() {
  StatementTable t{};
  CARRIER_OPCODES(CARRIER_HANDLER)
  return t;
}

constexpr StatementTable makeSubStatementHandlers() {
  StatementTable t{};
  CARRIER_SUBSTATEMENTS(CARRIER_HANDLER)
  return t;
}

constexpr TokenTable makeTokenHandlers() {
  TokenTable t{};
  CARRIER_TOKENS(CARRIER_HANDLER)
  return t;
}

constexpr TokenTable makeFunctionHandlers() {
  TokenTable t{};
  CARRIER_FUNCTIONS(CARRIER_HANDLER)
  return t;
}

#undef CARRIER_HANDLER

}  // namespace

constinit const StatementTable kOpcodeHandlers = makeOpcodeHandlers();
constinit const StatementTable kSubStatementHandlers = makeSubStatementHandlers();
constinit const TokenTable kTokenHandlers = makeTokenHandlers();
constinit const TokenTable kFunctionHandlers = makeFunctionHandlers();

}  // namespace carrier
