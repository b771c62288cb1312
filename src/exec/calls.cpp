#include "exec/calls.h"

#include "core/numeric.h"
#include "core/runtime.h"
#include "core/stores.h"
#include "exec/executor.h"
#include "exec/external_calls.h"
#include "exec/object_access.h"
#include "exec/records.h"
#include "expr/evaluator.h"
#include "expr/record_operands.h"
#include "expr/variables.h"
#include "support/errors.h"

namespace carrier {

// ---------------------------------------------------------------------------
// Collecting argument items

namespace {

// The next free entry of the pending stack; entries above the top keep their
// string buffers, so a warm call path allocates nothing.
PendingArgument& pushPending(CallState& calls) {
  if (calls.pendingTop == calls.pending.size()) calls.pending.emplace_back();
  return calls.pending[calls.pendingTop++];
}

void pendValue(Runtime& rt, uint8_t slot, uint8_t kind) {
  PendingArgument& item = pushPending(rt.calls);
  item.slot = slot;
  if (kind == kStringResult) {
    item.target = PendingArgument::Target::Text;
    item.text.assign(rt.scratch.text);
  } else {
    item.target = PendingArgument::Target::Number;
    item.number = rt.scratch.number;
  }
}

// A reference item after its kind byte: the index, resolved through an
// element's subscripts or the caller's own descriptor.
void pendReference(Runtime& rt, uint8_t slot, uint8_t kind) {
  CodeStream& code = rt.code;
  uint16_t index = code.readWord();
  if (index == kPassedOnReference) {
    uint8_t callerSlot = code.readByte();
    // Whatever the caller's descriptor holds, also when that parameter was
    // passed by value (its descriptor then holds an older entry).
    index = rt.calls.slots.descriptor(int64_t{rt.callDepth} - 1, callerSlot).index;
  } else if (kind == kArgVariant || kind >= kArgRecord) {
    uint8_t form = code.readByte();
    if (form == 29 || form == 3 || form == 38)
      index = static_cast<uint16_t>(
          rt.objectAccess->elementIndex(rt, kind, static_cast<int16_t>(index)));
  }
  PendingArgument& item = pushPending(rt.calls);
  item.target = PendingArgument::Target::Descriptor;
  item.slot = slot;
  item.descriptor = ArgumentDescriptor{kind, index};
}

bool isReferenceKind(uint8_t kind) {
  return kind == kArgVariant || kind >= kArgFirstArray;
}

// Writes the items collected since mark into area CallDepth, or into the
// VarArg arrays; the pending stack is back at mark afterwards, also when a
// write fails.
void commitPending(Runtime& rt, size_t mark) {
  CallState& calls = rt.calls;
  size_t end = calls.pendingTop;
  calls.pendingTop = mark;
  if (mark == end) return;
  int64_t area = rt.callDepth;
  bool varArgs = false;
  int32_t numbers = 0;
  int32_t strings = 0;
  for (size_t at = mark; at < end; ++at) {
    PendingArgument& item = calls.pending[at];
    switch (item.target) {
      case PendingArgument::Target::Number:
        calls.slots.setNumber(area, item.slot, item.number);
        break;
      case PendingArgument::Target::Text: calls.slots.swapText(area, item.slot, item.text); break;
      case PendingArgument::Target::Descriptor:
        calls.slots.setDescriptor(area, item.slot, item.descriptor);
        break;
      case PendingArgument::Target::VarBegin: varArgs = true; break;
      case PendingArgument::Target::VarNumber: calls.varArgNumbers[++numbers] = item.number; break;
      case PendingArgument::Target::VarText: calls.varArgStrings[++strings].swap(item.text); break;
    }
  }
  if (varArgs) {
    calls.varArgNumberCount = numbers;
    calls.varArgStringCount = strings;
  }
}

}  // namespace

size_t readArgumentItems(Runtime& rt, int count) {
  CallState& calls = rt.calls;
  CodeStream& code = rt.code;
  size_t mark = calls.pendingTop;
  try {
    for (int slot = 0; slot < count; ++slot) {
      uint8_t kind = code.readByte();
      if (isReferenceKind(kind))
        pendReference(rt, static_cast<uint8_t>(slot), kind);
      else
        pendValue(rt, static_cast<uint8_t>(slot), evaluateScratch(rt));
    }
  } catch (...) {
    calls.pendingTop = mark;
    throw;
  }
  return mark;
}

size_t readVarArgList(Runtime& rt) {
  CallState& calls = rt.calls;
  CodeStream& code = rt.code;
  size_t mark = calls.pendingTop;
  int numbers = 0;
  int strings = 0;
  // Opens the list, so that an empty list still sets both counts to 0.
  pushPending(calls).target = PendingArgument::Target::VarBegin;
  try {
    while (code.inside() && code.readByte() != 11) {
      bool isString = evaluateScratch(rt) == kStringResult;
      // Values beyond the 255 entries of their kind are evaluated and dropped.
      if (isString ? strings == kVarArgCapacity : numbers == kVarArgCapacity) continue;
      PendingArgument& item = pushPending(calls);
      if (isString) {
        ++strings;
        item.target = PendingArgument::Target::VarText;
        item.text.assign(rt.scratch.text);
      } else {
        ++numbers;
        item.target = PendingArgument::Target::VarNumber;
        item.number = rt.scratch.number;
      }
    }
  } catch (...) {
    calls.pendingTop = mark;
    throw;
  }
  return mark;
}

// ---------------------------------------------------------------------------
// Opening and leaving call levels

namespace {

void enterLevel(Runtime& rt, CodePosition target, CodePosition returnTo) {
  CallState& calls = rt.calls;
  calls.returnStack.push_back(static_cast<int32_t>(returnTo));
  size_t stackBefore = calls.returnStack.size() - 1;
  int32_t depthBefore = rt.callDepth;
  ++rt.callDepth;
  calls.slots.growFor(rt.callDepth);
  CodeStream& code = rt.code;
  code.seek(target + 4);
  try {
    RunStatements(rt);
  } catch (...) {
    rt.callDepth = depthBefore;
    if (calls.returnStack.size() > stackBefore) calls.returnStack.resize(stackBefore);
    code.seek(returnTo);
    throw;
  }
  code.seek(returnTo);
}

void checkDepth(Runtime& rt, size_t mark) {
  if (rt.callDepth >= kMaxCallDepth) [[unlikely]] {
    rt.calls.pendingTop = mark;
    errors::stackOverflow();
  }
}

}  // namespace

void openCallLevel(Runtime& rt, CodePosition target, CodePosition returnTo, size_t mark) {
  checkDepth(rt, mark);
  commitPending(rt, mark);
  enterLevel(rt, target, returnTo);
}

void runHandler(Runtime& rt, CodePosition target) {
  checkDepth(rt, rt.calls.pendingTop);
  enterLevel(rt, target, rt.code.position());
}

// ---------------------------------------------------------------------------
// Call statements

namespace {

// A computed call target: the expression's number truncated.
CodePosition readComputedTarget(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

}  // namespace

void execCall(Runtime& rt) {
  CodeStream& code = rt.code;
  int count = code.readByte();
  CodePosition target = code.readInt();
  size_t mark = readArgumentItems(rt, count);
  openCallLevel(rt, target, code.position(), mark);
  postCallCheck(rt);
}

void execCallAddress(Runtime& rt) {
  int count = rt.code.readByte();
  CodePosition target = readComputedTarget(rt);
  size_t mark = readArgumentItems(rt, count);
  openCallLevel(rt, target, rt.code.position(), mark);
}

void execCallVarArgs(Runtime& rt) {
  CodeStream& code = rt.code;
  code.readByte();  // not used
  CodePosition target = code.readInt();
  size_t mark = readVarArgList(rt);
  openCallLevel(rt, target, code.position(), mark);
}

void execCallAddressVarArgs(Runtime& rt) {
  rt.code.readByte();  // not used
  CodePosition target = readComputedTarget(rt);
  size_t mark = readVarArgList(rt);
  openCallLevel(rt, target, rt.code.position(), mark);
}

// The library calls of statements; the function form discards its result.
void execCallExternal(Runtime& rt) {
  rt.externalCalls->procedureCall(rt);
  postCallCheck(rt);
}

void execCallExternalFunction(Runtime& rt) {
  rt.externalCalls->functionCall(rt);
  postCallCheck(rt);
}

void execSetResult(Runtime& rt) {
  FunctionResult& result = rt.calls.result;
  result.kind = evaluateScratch(rt);
  if (result.kind == kStringResult)
    result.text = rt.scratch.text;
  else
    result.number = rt.scratch.number;
}

// The caller resumes at its own return position, so the popped entry is not
// used.
void execReturn(Runtime& rt) {
  std::vector<int32_t>& stack = rt.calls.returnStack;
  if (!stack.empty()) stack.pop_back();
  --rt.callDepth;
}

// Leaves through the entry of the level being left. A level without an
// entry (an exit in the main program) leaves the cursor where it is.
void execExitCall(Runtime& rt) {
  std::vector<int32_t>& stack = rt.calls.returnStack;
  --rt.callDepth;
  if (rt.callDepth >= 0 && static_cast<size_t>(rt.callDepth) < stack.size())
    rt.code.seek(stack[rt.callDepth]);
  if (!stack.empty()) stack.pop_back();
}

// ---------------------------------------------------------------------------
// Stores into the parameters of the running level

namespace {

// Kinds 1, 2 and 4: the truncated value reduced to the type's range; the
// reduced value also becomes ScratchResult's number.
template <typename Narrow>
void assignNarrowed(Runtime& rt, int64_t area, uint8_t slot) {
  evaluateScratch(rt);
  double value = static_cast<Narrow>(truncToInt(rt.scratch.number));
  rt.scratch.number = value;
  rt.calls.slots.setNumber(area, slot, value);
}

}  // namespace

void execAssignParameter(Runtime& rt) {
  CodeStream& code = rt.code;
  uint8_t kind = code.readByte();
  uint8_t slot = code.readByte();
  int64_t area = int64_t{rt.callDepth} - 1;
  ArgumentSlots& slots = rt.calls.slots;
  switch (kind) {
    case 0:
      evaluateScratch(rt);
      slots.setText(area, slot, rt.scratch.text);
      break;
    case 1: assignNarrowed<uint8_t>(rt, area, slot); break;
    case 2: assignNarrowed<int16_t>(rt, area, slot); break;
    case 4: assignNarrowed<uint16_t>(rt, area, slot); break;
    case 3:
    case 5:
      evaluateScratch(rt);
      slots.setNumber(area, slot, truncToInt(rt.scratch.number));
      break;
    case 6:
    case 7:
      evaluateScratch(rt);
      slots.setNumber(area, slot, rt.scratch.number);
      break;
    case kArgVariant: {
      int32_t cell = slots.descriptor(area, slot).index;
      uint8_t resultKind = evaluateScratch(rt);
      storeVariant(variantCell(rt.stores, cell), resultKind, rt.scratch);
      break;
    }
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 22: {
      // The element address is computed before the value.
      uint8_t type = static_cast<uint8_t>(kind - kArgFirstArray);
      int16_t array = static_cast<int16_t>(slots.descriptor(area, slot).index);
      int32_t position = ElementAddress(rt, type, array);
      uint8_t resultKind = evaluateScratch(rt);
      assignElement(rt, type, position, resultKind, rt.scratch);
      break;
    }
    case 21: break;  // nothing more is read and nothing is stored
    case kArgRecord: {
      // b 37, b 63, then the field store; any other form bytes end it.
      int32_t record = slots.descriptor(area, slot).index;  // record numbers are unsigned
      if (code.readByte() != 37) break;
      if (code.readByte() != 63) break;
      storeRecordField(rt, record);
      break;
    }
    default: {
      // 8, 10..12, 23..28 and the object kinds: a member write on the object
      // passed in the slot; codes that are no object kind do nothing.
      uint8_t member = code.readByte();
      int16_t index = static_cast<int16_t>(slots.descriptor(area, slot).index);
      rt.objectAccess->memberWrite(rt, kind, index, member);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Element indices

namespace {

// Dimensions beyond the fifth address like unused ones: offset 0, stride 1.
double dimensionOffset(const ArrayDescriptor& d, int k) {
  return k <= ArrayDescriptor::kMaxDimensions ? d.offset[k - 1] : 0;
}
double dimensionStride(const ArrayDescriptor& d, int k) {
  return k <= ArrayDescriptor::kMaxDimensions ? d.stride[k - 1] : 1;
}

}  // namespace

int32_t readElementIndex(Runtime& rt, const ArrayDescriptor& d) {
  int count = rt.code.readByte();
  if (count < 1) count = 1;  // a count of 0 still reads one subscript
  double sum = 0;
  for (int k = 1; k < count; ++k) {
    evaluateScratch(rt);
    sum += (dimensionOffset(d, k) + rt.scratch.number) * dimensionStride(d, k + 1);
  }
  evaluateScratch(rt);
  sum += d.base + dimensionOffset(d, count) + rt.scratch.number;
  return truncToInt(sum);
}

}  // namespace carrier
