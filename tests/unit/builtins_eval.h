// Shared helpers of the built-in function tests: a function call written in
// one line, and one expression evaluated on a fresh runtime.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "builtins/functions.h"
#include "exec/runtime.h"
#include "expr/evaluator.h"
#include "expr/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "support/errors.h"

namespace carrier::test {

// TokFunction with the code, then each argument as a nested expression.
inline Code call(uint8_t function, std::initializer_list<Code> arguments = {}) {
  Code code;
  code.fn(function);
  for (const Code& argument : arguments) code.expr(argument);
  return code;
}

struct Evaluated {
  uint8_t kind = 0;
  double number = 0;
  std::string text;
  std::string error;  // "Exception CLASS: MESSAGE" when it raised
  CodePosition end = 0;  // the cursor after the expression
};

// Evaluates one expression (tokens, then the end token) as the start of the
// main stream of `payload`; setup may prepare the runtime first.
inline Evaluated evaluate(const Code& tokens, const std::function<void(Runtime&)>& setup = {},
                          Payload payload = Payload()) {
  Code main;
  main.expr(tokens).byte(0);
  auto bytes = payload.main(main).build();
  StringSink out;
  StringSource in("");
  Runtime rt({&out, &out, &in});
  rt.stack.arm();
  loadPayload(rt, bytes);
  CodePosition start = rt.code.position();
  if (setup) setup(rt);
  Evaluated result;
  try {
    result.kind = EvaluateExpression(rt, result.number, result.text);
  } catch (const EngineError& error) {
    result.error = error.report();
  }
  result.end = rt.code.position() - start;
  return result;
}

}  // namespace carrier::test
