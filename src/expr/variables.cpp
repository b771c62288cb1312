#include "expr/variables.h"

#include <cstring>

#include "core/numeric.h"
#include "core/tokens.h"
#include "expr/convert.h"
#include "support/errors.h"

namespace carrier {

namespace {

// The next subscript, truncated to 32 bits (as truncToInt does, without a
// libm call on this hot path); outside the range it raises the
// invalid-operation error.
int32_t readSubscript(Runtime& rt) {
  evaluateOperand(rt);
  double value = rt.scratch.number;
  if (!(value > -2147483649.0 && value < 2147483648.0)) [[unlikely]]
    errors::invalidOp();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ElementAddress(Runtime& rt, uint8_t type, int32_t array) {
  Stores& stores = rt.stores;
  if (stores.findDescriptor(type, array) == nullptr) listIndexError(array);
  CodeStream& code = rt.code;
  constexpr int kWords = ArrayDescriptor::kMaxDimensions;
  int count = code.readByte();
  // 32-bit arithmetic that wraps, as the element arithmetic always has.
  uint32_t linear = 0;
  for (int k = 1; k < count; ++k) {
    uint32_t x = static_cast<uint32_t>(readSubscript(rt));
    // The descriptor is read after each subscript: a function call inside
    // a subscript may have re-declared the array. Subscripts beyond the
    // fifth dimension have offset 0 and stride 1.
    const ArrayDescriptor& d = *stores.findDescriptor(type, array);
    uint32_t offset = k <= kWords ? static_cast<uint32_t>(d.offset[k - 1]) : 0;
    uint32_t stride = k < kWords ? static_cast<uint32_t>(d.stride[k]) : 1;
    linear += (x + offset) * stride;
  }
  // The last subscript; a count of 0 or 1 reads just this one.
  int last = count < 1 ? 1 : count;
  uint32_t x = static_cast<uint32_t>(readSubscript(rt));
  const ArrayDescriptor& d = *stores.findDescriptor(type, array);
  linear += x + (last <= kWords ? static_cast<uint32_t>(d.offset[last - 1]) : 0);
  uint32_t base = static_cast<uint32_t>(d.base);
  if (isNumericType(type)) return static_cast<int32_t>(base + linear * kValueSize[type]);
  return static_cast<int32_t>(base + linear);
}

int32_t ElementPositionByType(Runtime& rt, uint8_t type, int32_t array, int32_t defaultPosition) {
  if (type > TypeFixString) return defaultPosition;
  return ElementAddress(rt, type, array);
}

void pushVariant(Runtime& rt, Evaluation& ev, const VariantCell& cell) {
  // The kind produced just before the push decides between text and number.
  bool numberContext = ev.kind != kStringResult || ev.stringCount == 0;
  switch (cell.kind) {
    case VariantCell::kText:
      if (ev.kind != kNumberResult)
        ev.pushString(cell.text);
      else
        ev.pushNumber(LenientValue(cell.text, rt.decimalSeparator));
      break;
    case VariantCell::kInteger:
      if (numberContext)
        ev.pushNumber(cell.integer);
      else
        ev.pushString(decimalForm(cell.integer));
      break;
    default:
      if (numberContext)
        ev.pushNumber(static_cast<double>(cell.extended));
      else
        ev.pushString(generalForm(static_cast<double>(cell.extended), rt.decimalSeparator));
      break;
  }
}

void pushScalar(Runtime& rt, Evaluation& ev, const ScalarStores& scope, uint8_t type,
                int32_t variable) {
  switch (type) {
    case TypeByte:
    case TypeShort:
    case TypeLong:
    case TypeWord:
    case TypeDword:
    case TypeSingle:
    case TypeDouble:
      ev.pushNumber(
          loadNumber(scope.numeric[type], type, static_cast<int64_t>(variable) * kValueSize[type]));
      break;
    case TypeString:
      if (static_cast<uint64_t>(variable) >= scope.strings.size()) stringListIndexError(variable);
      ev.pushString(scope.strings[variable]);
      break;
    case TypeFixString:
      if (static_cast<uint64_t>(variable) >= scope.fixStrings.size()) listIndexError(variable);
      ev.pushString(scope.fixStrings[variable].read());
      break;
    case TypeVariant: pushVariant(rt, ev, variantCell(rt.stores, variable)); break;
    default: break;
  }
}

void pushElement(Runtime& rt, Evaluation& ev, uint8_t type, int32_t position) {
  Stores& stores = rt.stores;
  switch (type) {
    case TypeByte:
    case TypeShort:
    case TypeLong:
    case TypeWord:
    case TypeDword:
    case TypeSingle:
    case TypeDouble:
      ev.pushNumber(loadNumber(stores.elements.numeric[type], type, position));
      break;
    case TypeString: ev.pushString(stringElement(stores, position)); break;
    case TypeFixString: ev.pushString(fixStringElement(stores, position).read()); break;
    case TypeVariant: pushVariant(rt, ev, variantCell(stores, position)); break;
    default: break;
  }
}

uint8_t evaluateOperand(Runtime& rt) {
  return evaluateOperandInline(rt);
}

void tokVariable(Runtime& rt, Evaluation& ev) {
  auto [type, variable] = readTypedNumber(rt.code);
  if (isNumericType(type)) [[likely]] {
    ev.pushNumber(loadNumber(rt.stores.globals.numeric[type], type,
                             static_cast<int64_t>(variable) * kValueSize[type]));
    return;
  }
  pushScalar(rt, ev, rt.stores.globals, type, variable);
}

void tokLocal(Runtime& rt, Evaluation& ev) {
  auto [type, variable] = readTypedNumber(rt.code);
  if (type >= TypeVariant) return;  // there are no local variants
  const CallFrame& frame = currentFrame(rt);
  if (isNumericType(type)) [[likely]] {
    ev.pushNumber(
        loadNumber(frame.numeric[type], type, static_cast<int64_t>(variable) * kValueSize[type]));
    return;
  }
  pushScalar(rt, ev, frame, type, variable);
}

void tokElement(Runtime& rt, Evaluation& ev) {
  auto [type, array] = readTypedNumber(rt.code);
  if (type >= kValueTypeCount) return;
  int32_t position = ElementAddress(rt, type, array);
  pushElement(rt, ev, type, position);
}

}  // namespace carrier
