// Builders for object declarations, member statements and member operands,
// shared by the object, stream and string-list tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "language_builder.h"
#include "payload_builder.h"
#include "system_support.h"

namespace carrier::test::obj {

using sys::number;
using sys::Program;
using sys::text;

// SubDeclare of one object (shape 1): the kind and the 16-bit index.
inline Code declareObject(uint8_t kind, uint16_t index) {
  return Code().sub(SubDeclare).byte(0).byte(1).byte(kind).word(index);
}
// SubDeclare of an array of objects over the dimensions.
inline Code declareObjects(uint8_t kind, uint16_t array, const std::vector<Dim>& dims) {
  return declareArray(kind, array, dims);
}
inline Code resizeObjects(uint8_t kind, uint16_t array, const std::vector<Dim>& dims) {
  return resizeArray(kind, array, dims, false);
}

// The operands of a member: each an expression.
inline Code operands(std::initializer_list<Code> expressions) {
  Code code;
  for (const Code& e : expressions) code.expr(e);
  return code;
}

// OpSetMember: kind, object index, member, then the operands as given.
inline Code setMember(uint8_t kind, uint16_t index, uint8_t member, const Code& rest = Code()) {
  return Code().op(OpSetMember).byte(kind).word(index).byte(member).append(rest);
}
// The same with expression operands.
inline Code setMemberE(uint8_t kind, uint16_t index, uint8_t member,
                       std::initializer_list<Code> expressions) {
  return setMember(kind, index, member, operands(expressions));
}
// OpSetElementMember on an element of array a.
inline Code setElementMember(uint8_t kind, uint16_t array, const std::vector<Code>& subscripts,
                             uint8_t member, const Code& rest = Code()) {
  return Code()
      .op(OpSetElementMember)
      .byte(kind)
      .word(array)
      .append(subs(subscripts))
      .byte(member)
      .append(rest);
}

// TokMember inside an expression, its operands following.
inline Code member(uint8_t kind, uint16_t index, uint8_t code,
                   std::initializer_list<Code> expressions = {}) {
  return Code().tok(TokMember).byte(kind).word(index).byte(code).append(operands(expressions));
}
// TokElementMember on an element of array a.
inline Code elementMember(uint8_t kind, uint16_t array, const std::vector<Code>& subscripts,
                          uint8_t code, std::initializer_list<Code> expressions = {}) {
  return Code()
      .tok(TokElementMember)
      .byte(kind)
      .word(array)
      .append(subs(subscripts))
      .byte(code)
      .append(operands(expressions));
}

// An argument list: the start byte, then each expression followed by a
// byte, 11 after the last; an empty list is the single byte 11.
inline Code argumentList(std::initializer_list<Code> expressions) {
  Code code;
  if (expressions.size() == 0) return code.byte(11);
  code.byte(0);
  size_t k = 0;
  for (const Code& e : expressions) code.expr(e).byte(++k == expressions.size() ? 11 : 0);
  return code;
}

// A stream source (copy from) or list source: kind, form 8, 16-bit index.
inline Code objectByIndex(uint8_t kind, uint16_t index) {
  return Code().byte(kind).byte(8).word(index);
}

}  // namespace carrier::test::obj
