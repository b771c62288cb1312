// Member access: the two entry points MemberRead (expressions) and
// MemberWrite (statements) that dispatch by kind and member code to the
// kinds' member tables, the two member statements, and the operand readers
// that members share (object operands, argument lists, skipped bytes).
#pragma once

#include <cstdint>

#include "core/runtime.h"
#include "expr/evaluator.h"

namespace carrier {

// MemberRead: a known member reads its operands and pushes exactly one
// value; an unknown kind or member pushes nothing, reads nothing more, and
// leaves the result kind as it was.
void MemberRead(Runtime& rt, Evaluation& ev, uint8_t kind, int32_t index, uint8_t member);

// MemberWrite: a known member reads its operands and performs the write or
// the method call; an unknown kind or member reads nothing and does nothing.
void MemberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member);

// OpSetMember: b kind, w object index, b member, then the member's operands.
void execSetMember(Runtime& rt);
// OpSetElementMember: b kind, w array, the subscripts of ObjectElementIndex,
// b member, then the member's operands.
void execSetElementMember(Runtime& rt);

// An object named inside a member's operands.
struct ObjectOperand {
  uint8_t form = 0;
  uint8_t kind = 0;
  int32_t index = 0;
};

// ObjectOperand: b form, b kind, then by the form: 12 a slot byte p (the
// index in ArgumentDescriptor p of the running call level), 29 a 16-bit
// array number and the subscripts of ObjectElementIndex, otherwise a signed
// 16-bit object index.
ObjectOperand readObjectOperand(Runtime& rt);
// The kind-first form of object lists, canvas operands and list and stream
// sources: b kind, b form, then the index part as above. Without
// elementForm the form 29 is an ordinary 16-bit index.
ObjectOperand readKindFirstOperand(Runtime& rt, bool elementForm = true);
// The index part after the form byte.
int32_t readOperandIndex(Runtime& rt, uint8_t form, uint8_t kind, bool elementForm = true);

// The object index held by ParameterSlot p of the running call level (area
// CallDepth - 1, area 0 in the main program).
int32_t parameterObjectIndex(Runtime& rt, uint8_t slot);

// An argument list: a start byte, and unless it is 11, one expression after
// another, each followed by one byte, until that byte is 11. Each expression
// is evaluated into ScratchResult and handed to each(resultKind). The end
// of the payload also ends the list.
template <typename Each>
void forEachArgument(Runtime& rt, Each each) {
  CodeStream& code = rt.code;
  if (code.readByte() == 11 || !code.inside()) return;
  do {
    uint8_t kind = evaluateScratch(rt);
    each(kind);
  } while (code.readByte() != 11 && code.inside());
}

// One operand byte that the member reads and does not look at.
inline void skipByte(Runtime& rt) {
  rt.code.readByte();
}

// Operand readers of the members: the next expression's text or number,
// the number rounded (value forms) or truncated (statement forms).
std::string memberText(Runtime& rt);
double memberNumber(Runtime& rt);
int32_t memberRounded(Runtime& rt);
int32_t memberTruncated(Runtime& rt);

}  // namespace carrier
