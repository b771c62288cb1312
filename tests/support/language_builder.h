// Higher-level payload pieces for the language core: declarations, stores,
// variable operands, counting loops, local calls and choice statements, and
// a runner that keeps the Runtime for inspecting the stores afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
#include "support/errors.h"

namespace carrier::test {

// ---- expression pieces (no end token) ----

inline Code var(uint8_t type, uint16_t number) {
  return Code().tok(TokVariable).byte(type).word(number);
}
inline Code local(uint8_t type, uint16_t number) {
  return Code().tok(TokLocal).byte(type).word(number);
}
// A subscript list: the count byte, then each subscript as an expression.
inline Code subs(const std::vector<Code>& subscripts) {
  Code code;
  code.byte(static_cast<uint8_t>(subscripts.size()));
  for (const Code& s : subscripts) code.expr(s);
  return code;
}
inline Code element(uint8_t type, uint16_t array, const std::vector<Code>& subscripts) {
  return Code().tok(TokElement).byte(type).word(array).append(subs(subscripts));
}

// ---- declarations and stores ----

// One dimension: a plain upper bound, or a range lower..upper.
struct Dim {
  std::optional<double> lower;
  double upper;
  Dim(double upperBound) : upper(upperBound) {}  // NOLINT: a plain bound reads naturally
  Dim(double lowerBound, double upperBound) : lower(lowerBound), upper(upperBound) {}
};

inline Code dimensionList(const std::vector<Dim>& dims) {
  Code code;
  for (size_t k = 0; k < dims.size(); ++k) {
    if (dims[k].lower) {
      code.expr(Code().num(*dims[k].lower)).byte(9).expr(Code().num(dims[k].upper));
    } else {
      code.expr(Code().num(dims[k].upper)).byte(1);
    }
    code.byte(k + 1 == dims.size() ? 11 : 1);
  }
  return code;
}

inline Code declare(uint8_t type, uint16_t number, bool keep = false) {
  return Code().sub(SubDeclare).byte(keep ? 1 : 0).byte(1).byte(type).word(number);
}
inline Code declareFix(uint16_t number, const Code& length, bool keep = false) {
  return declare(TypeFixString, number, keep).expr(length);
}
inline Code declareArray(uint8_t type, uint16_t array, const std::vector<Dim>& dims,
                         std::optional<double> fixLength = std::nullopt) {
  Code code = Code().sub(SubDeclare).byte(0).byte(3).append(dimensionList(dims));
  code.byte(type).word(array);
  if (fixLength) code.expr(Code().num(*fixLength));
  return code;
}
inline Code resizeArray(uint8_t type, uint16_t array, const std::vector<Dim>& dims, bool preserve,
                        std::optional<double> fixLength = std::nullopt) {
  Code code = Code().sub(SubResizeArray).byte(0).append(dimensionList(dims));
  code.byte(preserve ? 1 : 11).byte(type).word(array);
  if (fixLength) code.expr(Code().num(*fixLength));
  return code;
}
inline Code fillArray(uint8_t type, uint16_t array, const std::vector<Code>& values) {
  Code code = Code().sub(SubFillArray).byte(type).word(array);
  for (const Code& v : values) code.byte(1).expr(v);
  return code.byte(11);
}
inline Code assignGlobal(uint8_t type, uint16_t number, const Code& value) {
  return Code().op(OpAssignGlobal).byte(type).word(number).expr(value);
}
inline Code assignLocal(uint8_t type, uint16_t number, const Code& value) {
  return Code().op(OpAssignLocal).byte(type).word(number).expr(value);
}
inline Code assignElement(uint8_t type, uint16_t array, const std::vector<Code>& subscripts,
                          const Code& value) {
  return Code()
      .op(OpAssignGlobalElement)
      .byte(type)
      .word(array)
      .append(subs(subscripts))
      .expr(value);
}

// ---- control flow ----

inline Code jump(const std::string& label) {
  return Code().sub(SubJump).jumpTo(label);
}
inline Code jumpIfFalse(const Code& condition, const std::string& label) {
  return Code().sub(SubJumpIfFalse).expr(condition).jumpTo(label);
}

// A whole counting loop: begin, body, next; the variable is global for
// scope 1. Labels are made unique by name.
inline Code countLoop(const std::string& name, uint8_t scope, uint8_t type, uint16_t number,
                      const Code& start, const Code& limit, const Code& step, const Code& body) {
  Code code = Code().sub(SubCountLoopBegin).byte(scope).byte(type).word(number);
  code.expr(start).expr(limit).expr(step).jumpTo(name + ".end");
  code.label(name + ".body").append(body);
  code.sub(SubCountLoopNext).jumpTo(name + ".body").label(name + ".end");
  return code;
}

inline Code choiceBegin(uint8_t reg, const Code& subject) {
  return Code().sub(SubChoiceBegin).byte(reg).expr(subject);
}
// Choice items; the count written is the number of expressions.
struct ChoiceItem {
  uint8_t form;
  Code first;
  std::optional<Code> second;  // the upper bound of a range item
};
inline ChoiceItem equal(const Code& value) {
  return {2, value, std::nullopt};
}
inline ChoiceItem condition(const Code& value) {
  return {19, value, std::nullopt};
}
inline ChoiceItem range(const Code& low, const Code& high) {
  return {1, low, high};
}

inline Code choiceTest(const std::vector<ChoiceItem>& items, const std::string& next,
                       std::optional<int> count = std::nullopt) {
  int expressions = 0;
  Code body;
  for (const ChoiceItem& item : items) {
    body.byte(item.form).expr(item.first);
    ++expressions;
    if (item.second) {
      body.byte(0).expr(*item.second);
      ++expressions;
    }
  }
  Code code = Code().sub(SubChoiceTest).byte(static_cast<uint8_t>(count.value_or(expressions)));
  return code.append(body).jumpTo(next);
}

// ---- running ----

// Runs the statements like runStatements on a fresh Runtime: prepare sees
// it after loading and before the first statement, inspect after the run
// (also when the program ended with an error).
inline RunResult runAndInspect(const Code& statements, const std::function<void(Runtime&)>& inspect,
                               int64_t stepBudget = 1'000'000,
                               const std::function<void(Runtime&)>& prepare = nullptr) {
  Code mainStream;
  mainStream.append(statements).byte(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(mainStream).build();
  StringSink out;
  StringSink err;
  StringSource in("");
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.stepBudget = stepBudget;
  rt.stepsLeft = stepBudget;
  rt.commandLine.push_back("/test/program");
  RunResult result;
  bool run = loadPayload(rt, payload);
  if (prepare) prepare(rt);
  result.status = runLoadedProgram(rt, run);
  rt.flushOutput();
  result.out = out.text;
  result.err = err.text;
  inspect(rt);
  return result;
}

// Prints a value and ends the line.
inline Code show(const Code& value) {
  return Code().print(value);
}
// Prints "[" value "]", so that spaces and empty strings are visible.
inline Code showQuoted(const Code& value) {
  return Code().print(Code().str("[").append(value).tok(TokAdd).str("]").tok(TokAdd));
}

// ---- subroutines ----

// A callable body at a label: the 4-byte header, the statements, OpReturn.
inline Code body(const std::string& name, const Code& statements) {
  return Code().label(name).dword(0).append(statements).op(OpReturn);
}
// SubCall without arguments; the next statement follows directly.
inline Code call(const std::string& target) {
  return Code().sub(SubCall).byte(0).positionOf(target);
}
// A user function call without arguments inside an expression.
inline Code callFunction(uint8_t resultType, const std::string& target) {
  return Code().tok(TokCall).byte(resultType).byte(0).positionOf(target);
}
// The main statements, the end of the main stream, then the bodies.
inline Code program(const Code& mainStatements, const Code& bodies) {
  return Code().append(mainStatements).op(OpEndBlock).append(bodies);
}

}  // namespace carrier::test
