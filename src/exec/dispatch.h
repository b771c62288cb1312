// The dispatch tables of the executor and the evaluator: one handler per
// code, generated from the vocabulary rows by the binding layer
// (image/dispatch_tables.cpp). A code indexes its table directly; a null
// entry is a code without a row, or a row the dispatch loop performs itself.
#pragma once

#include <array>

namespace carrier {

class Runtime;
struct Evaluation;

// A statement handler reads the statement's operands from the cursor and
// performs it.
using StatementHandler = void (*)(Runtime&);
// A token handler reads the token's operands from the cursor and works on
// the evaluation's stacks.
using TokenHandler = void (*)(Runtime&, Evaluation&);

using StatementTable = std::array<StatementHandler, 256>;
using TokenTable = std::array<TokenHandler, 256>;

// The handlers of the opcodes and of the sub-statements of opcode 0.
extern const StatementTable kOpcodeHandlers;
extern const StatementTable kSubStatementHandlers;
// The handlers of the expression tokens and of the built-in functions.
extern const TokenTable kTokenHandlers;
extern const TokenTable kFunctionHandlers;

}  // namespace carrier
