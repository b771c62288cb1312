#include "objects/members.h"

#include <algorithm>

#include "core/numeric.h"
#include "core/object_kinds.h"
#include "objects/object_tables.h"

namespace carrier {
namespace {

const MemberRow* findMember(uint8_t kind, uint8_t member) {
  const ObjectKindInfo* info = objectKindInfo(kind);
  if (info == nullptr || info->members == nullptr) return nullptr;
  return info->members->find(member);
}

}  // namespace

void MemberRead(Runtime& rt, Evaluation& ev, uint8_t kind, int32_t index, uint8_t member) {
  const MemberRow* row = findMember(kind, member);
  if (row != nullptr && row->read != nullptr) row->read(rt, ev, index);
}

void MemberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member) {
  const MemberRow* row = findMember(kind, member);
  if (row != nullptr && row->write != nullptr) row->write(rt, index);
}

void execSetMember(Runtime& rt) {
  CodeStream& code = rt.code;
  uint8_t kind = code.readByte();
  int32_t index = code.readShort();
  uint8_t member = code.readByte();
  MemberWrite(rt, kind, index, member);
}

void execSetElementMember(Runtime& rt) {
  CodeStream& code = rt.code;
  uint8_t kind = code.readByte();
  int32_t array = code.readShort();
  int32_t index = ObjectElementIndex(rt, kind, array);
  uint8_t member = code.readByte();
  MemberWrite(rt, kind, index, member);
}

// ---- operands ------------------------------------------------------------------

int32_t parameterObjectIndex(Runtime& rt, uint8_t slot) {
  int64_t area = std::max<int64_t>(int64_t{rt.callDepth} - 1, 0);
  return static_cast<int16_t>(rt.calls.slots.descriptor(area, slot).index);
}

int32_t readOperandIndex(Runtime& rt, uint8_t form, uint8_t kind, bool elementForm) {
  CodeStream& code = rt.code;
  if (form == 12) return parameterObjectIndex(rt, code.readByte());
  int32_t number = code.readShort();
  if (form == 29 && elementForm) return ObjectElementIndex(rt, kind, number);
  return number;
}

ObjectOperand readObjectOperand(Runtime& rt) {
  ObjectOperand operand;
  operand.form = rt.code.readByte();
  operand.kind = rt.code.readByte();
  operand.index = readOperandIndex(rt, operand.form, operand.kind);
  return operand;
}

ObjectOperand readKindFirstOperand(Runtime& rt, bool elementForm) {
  ObjectOperand operand;
  operand.kind = rt.code.readByte();
  operand.form = rt.code.readByte();
  operand.index = readOperandIndex(rt, operand.form, operand.kind, elementForm);
  return operand;
}

std::string memberText(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}

double memberNumber(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.number;
}

int32_t memberRounded(Runtime& rt) {
  return roundToInt(memberNumber(rt));
}

int32_t memberTruncated(Runtime& rt) {
  return truncToInt(memberNumber(rt));
}

}  // namespace carrier
