// Shared helpers of the built-in function tests: a function call written in
// one line, and one expression evaluated on a fresh runtime.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/functions.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "expr/evaluator.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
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
  std::string error;     // "Exception CLASS: MESSAGE" when it raised
  CodePosition end = 0;  // the cursor after the expression
};

// Evaluates expressions one after the other on one fresh runtime, with
// `payload` around them as the main stream; setup may prepare the runtime
// first. Each result's `end` is the length its evaluation consumed.
inline std::vector<Evaluated> evaluateAll(const std::vector<Code>& expressions,
                                          const std::function<void(Runtime&)>& setup = {},
                                          Payload payload = Payload()) {
  Code main;
  for (const Code& tokens : expressions) main.expr(tokens);
  main.byte(0);
  auto bytes = payload.main(main).build();
  StringSink out;
  StringSource in("");
  Runtime rt({&out, &out, &in});
  rt.stack.arm(threadStackEnd());
  loadPayload(rt, bytes);
  if (setup) setup(rt);
  std::vector<Evaluated> results;
  for (const Code& tokens : expressions) {
    CodePosition start = rt.code.position();
    Evaluated result;
    try {
      result.kind = EvaluateExpression(rt, result.number, result.text);
    } catch (const EngineError& error) {
      result.error = error.report();
    }
    result.end = rt.code.position() - start;
    results.push_back(std::move(result));
    // The next expression starts where this one was meant to end.
    rt.code.seek(start + static_cast<CodePosition>(tokens.size()) + 1);
  }
  return results;
}

// One expression (tokens, then the end token).
inline Evaluated evaluate(const Code& tokens, const std::function<void(Runtime&)>& setup = {},
                          Payload payload = Payload()) {
  return evaluateAll({tokens}, setup, std::move(payload))[0];
}

}  // namespace carrier::test
