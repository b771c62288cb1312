// Builders for call forms and a runner that keeps the Runtime for
// inspection, shared by the calls tests.
#pragma once

#include <memory>
#include <string>

#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/stdio.h"
#include "support/errors.h"

namespace carrier::test::calls {

// A callable body at a label: the 4-byte header, the statements, OpReturn.
inline Code body(const std::string& name, const Code& statements) {
  return Code().label(name).dword(0x12345678).append(statements).op(OpReturn);
}

// Argument items.
inline Code value(const Code& expression, uint8_t kind = 7) {
  return Code().byte(kind).expr(expression);
}
inline Code reference(uint8_t kind, uint16_t index) {
  return Code().byte(kind).word(index);
}
inline Code passedOn(uint8_t kind, uint8_t callerSlot) {
  return Code().byte(kind).word(0xFFFF).byte(callerSlot);
}

// SubCall with n items (the post-call byte is whatever follows).
inline Code callSub(const std::string& target, int count, const Code& items = Code()) {
  return Code().sub(SubCall).byte(static_cast<uint8_t>(count)).positionOf(target).append(items);
}
// TokCall inside an expression.
inline Code callFn(uint8_t type, const std::string& target, int count, const Code& items = Code()) {
  return Code()
      .tok(TokCall)
      .byte(type)
      .byte(static_cast<uint8_t>(count))
      .positionOf(target)
      .append(items);
}
// TokParameter with its form and slot.
inline Code param(uint8_t form, uint8_t slot) {
  return Code().tok(TokParameter).byte(form).byte(slot);
}
inline Code setResult(const Code& expression) {
  return Code().op(OpSetResult).expr(expression);
}
inline Code assignParam(uint8_t kind, uint8_t slot, const Code& expression) {
  return Code().op(OpAssignParameter).byte(kind).byte(slot).expr(expression);
}
// Global scalar reads and stores, local scalars.
inline Code variable(uint8_t type, uint16_t number) {
  return Code().tok(TokVariable).byte(type).word(number);
}
inline Code local(uint8_t type, uint16_t number) {
  return Code().tok(TokLocal).byte(type).word(number);
}
inline Code assignGlobal(uint8_t type, uint16_t number, const Code& expression) {
  return Code().op(OpAssignGlobal).byte(type).word(number).expr(expression);
}
inline Code assignLocal(uint8_t type, uint16_t number, const Code& expression) {
  return Code().op(OpAssignLocal).byte(type).word(number).expr(expression);
}
// SubDeclare of one scalar (keep flag 0).
inline Code declare(uint8_t type, uint16_t number) {
  return Code().sub(SubDeclare).byte(0).byte(1).byte(type).word(number);
}
// SubDeclare of a one-dimensional array 0..upper.
inline Code declareArray(uint8_t type, uint16_t number, int32_t upper) {
  return Code()
      .sub(SubDeclare)
      .byte(0)
      .byte(3)
      .expr(Code().lng(upper))
      .byte(0)
      .byte(11)
      .byte(type)
      .word(number);
}
// A one-subscript list.
inline Code subscript(const Code& expression) {
  return Code().byte(1).expr(expression);
}
// Jump when the condition is 0.
inline Code jumpIfFalse(const Code& condition, const std::string& target) {
  return Code().sub(SubJumpIfFalse).expr(condition).jumpTo(target);
}

// Runs statements on a Runtime kept for inspection afterwards.
using CallRun = KeptRun;

}  // namespace carrier::test::calls
