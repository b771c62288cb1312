#include "expr/call_operands.h"

#include "core/numeric.h"
#include "core/stores.h"
#include "exec/calls.h"
#include "exec/executor.h"
#include "exec/external_calls.h"
#include "exec/object_access.h"
#include "exec/records.h"
#include "expr/record_operands.h"
#include "expr/variables.h"

namespace carrier {
namespace {

// The reference parameter j of the running level.
ArgumentDescriptor parameterDescriptor(const Runtime& rt, uint8_t slot) {
  return rt.calls.slots.descriptor(int64_t{rt.callDepth} - 1, slot);
}

// A value of a record passed by reference: b sub-form, then its operands.
void pushRecordParameter(Runtime& rt, Evaluation& ev, int32_t record) {
  switch (rt.code.readByte()) {
    case 37: pushRecordField(rt, ev, record); break;
    case 39: ev.pushNumber(recordSizeOf(rt, record)); break;
    case 40: {
      // The address is of the record named by another slot k.
      int32_t other = parameterDescriptor(rt, rt.code.readByte()).index;
      ev.pushNumber(recordBytesAddress(rt, other));
      break;
    }
    default: break;  // reads nothing more, pushes nothing
  }
}

// Result types of user function calls: 0 string, 2..8 number, 9 variant.
// Any other type reads nothing more and pushes nothing.
bool isFunctionResultType(uint8_t type) {
  return type == 0 || (type >= 2 && type <= 9);
}

// Runs a user function whose arguments were collected since mark and pushes
// its value. The caller's FunctionResult is saved around the call and the
// saved halves are restored afterwards: the string always, the number for
// the numeric and variant result types (a string function saves no number).
void callFunction(Runtime& rt, Evaluation& ev, uint8_t type, CodePosition target, size_t mark) {
  CallState& calls = rt.calls;
  CodePosition returnTo = rt.code.position();
  // The saved strings live on a reusable stack: an index, not a reference,
  // because nested calls may grow it.
  size_t at = calls.savedTop;
  if (at == calls.savedTexts.size()) calls.savedTexts.emplace_back();
  calls.savedTexts[at].assign(calls.result.text);
  ++calls.savedTop;
  double savedNumber = calls.result.number;
  try {
    openCallLevel(rt, target, returnTo, mark);
  } catch (...) {
    calls.savedTop = at;
    throw;
  }
  calls.savedTop = at;
  FunctionResult& result = calls.result;
  if (type == 0 || (type == 9 && result.kind == kStringResult))
    ev.pushString(std::move(result.text));
  else
    ev.pushNumber(result.number);
  result.text.swap(calls.savedTexts[at]);
  if (type != 0) result.number = savedNumber;
}

CodePosition readComputedTarget(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

}  // namespace

void tokParameter(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t form = code.readByte();
  uint8_t slot = code.readByte();
  int64_t area = int64_t{rt.callDepth} - 1;
  const ArgumentSlots& slots = rt.calls.slots;
  switch (form) {
    case 0: ev.pushString(slots.text(area, slot)); break;
    case 1: ev.pushNumber(static_cast<uint8_t>(roundToInt(slots.number(area, slot)))); break;
    case 2: ev.pushNumber(static_cast<int16_t>(roundToInt(slots.number(area, slot)))); break;
    case 3:
    case 5: ev.pushNumber(roundToInt(slots.number(area, slot))); break;
    case 4: ev.pushNumber(static_cast<uint16_t>(roundToInt(slots.number(area, slot)))); break;
    case 6:
    case 7: ev.pushNumber(slots.number(area, slot)); break;
    case kArgVariant:
      pushVariant(rt, ev, variantCell(rt.stores, slots.descriptor(area, slot).index));
      break;
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22: {
      uint8_t type = static_cast<uint8_t>(form - kArgFirstArray);
      int16_t array = static_cast<int16_t>(slots.descriptor(area, slot).index);
      pushElement(rt, ev, type, ElementAddress(rt, type, array));
      break;
    }
    case kArgRecord:
      pushRecordParameter(rt, ev, slots.descriptor(area, slot).index);  // unsigned record number
      break;
    default: {
      // 8, 10..12, 21, 23..28 and the object kinds: a member of the object
      // passed in the slot; codes that are no object kind push nothing.
      uint8_t member = code.readByte();
      int16_t index = static_cast<int16_t>(slots.descriptor(area, slot).index);
      rt.objectAccess->memberRead(rt, ev, form, index, member);
      break;
    }
  }
}

void tokCall(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  if (!isFunctionResultType(type)) return;
  int count = code.readByte();
  CodePosition target = code.readInt();
  size_t mark = readArgumentItems(rt, count);
  callFunction(rt, ev, type, target, mark);
  postCallCheck(rt);
}

void tokCallAddress(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  if (!isFunctionResultType(type)) return;
  int count = code.readByte();
  CodePosition target = readComputedTarget(rt);
  size_t mark = readArgumentItems(rt, count);
  callFunction(rt, ev, type, target, mark);
  postCallCheck(rt);
}

void tokCallVarArgs(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  if (!isFunctionResultType(type)) return;
  code.readByte();  // not used
  CodePosition target = code.readInt();
  size_t mark = readVarArgList(rt);
  callFunction(rt, ev, type, target, mark);
}

void tokCallAddressVarArgs(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  if (!isFunctionResultType(type)) return;
  code.readByte();  // not used
  CodePosition target = readComputedTarget(rt);
  size_t mark = readVarArgList(rt);
  callFunction(rt, ev, type, target, mark);
}

void pushExternalResult(Evaluation& ev, uint8_t type, const EvalResult& result) {
  switch (type) {
    case 0: ev.pushString(result.text); break;
    case 2: ev.pushNumber(static_cast<int16_t>(roundToInt(result.number))); break;
    case 3:
    case 5: ev.pushNumber(roundToInt(result.number)); break;
    case 4: ev.pushNumber(static_cast<uint16_t>(roundToInt(result.number))); break;
    case 6:
    case 7: ev.pushNumber(result.number); break;
    default: break;
  }
}

void tokCallExternal(Runtime& rt, Evaluation& ev) {
  uint8_t type = rt.code.readByte();
  // Types 1 and 8 and above make no call and leave the record unread.
  if (type != 1 && type < 8) {
    rt.externalCalls->functionCall(rt);
    pushExternalResult(ev, type, rt.scratch);
  }
  postCallCheck(rt);
}

void tokMember(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t kind = code.readByte();
  int16_t index = code.readShort();
  uint8_t member = code.readByte();
  rt.objectAccess->memberRead(rt, ev, kind, index, member);
}

void tokElementMember(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t kind = code.readByte();
  int16_t array = code.readShort();
  int32_t index = rt.objectAccess->elementIndex(rt, kind, array);
  uint8_t member = code.readByte();
  rt.objectAccess->memberRead(rt, ev, kind, index, member);
}

}  // namespace carrier
