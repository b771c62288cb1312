#include "exec/declare.h"

#include <algorithm>
#include <cstring>

#include "core/numeric.h"
#include "core/tokens.h"
#include "core/work_budget.h"
#include "exec/object_access.h"
#include "exec/string_append.h"
#include "expr/evaluator.h"
#include "expr/variables.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr uint8_t kEndOfList = 11;
constexpr uint8_t kRangeMarker = 9;
constexpr uint8_t kShapeSingle = 1;
constexpr uint8_t kShapeArray = 3;
constexpr uint8_t kFirstObjectKind = 30;

// A count that cannot be negative: appends and growth by a negative count
// do nothing (stores only grow).
int64_t nonNegative(int64_t value) {
  return value > 0 ? value : 0;
}

// Wrapping 32-bit integer arithmetic of the descriptor words.
int32_t wrapNegate(int32_t value) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}
int32_t wrapMultiply(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The length expression of a fixed-length string, truncated.
int32_t readFixLength(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

// Budget bytes of one fixed-length string record of a length.
int64_t fixStringCost(int32_t length) {
  return static_cast<int64_t>(sizeof(TFixString)) + 8 + (length > 0 ? length : 0);
}

// A record of `length` spaces; the caller has charged the budget.
TFixString spaces(int32_t length) {
  TFixString record;
  record.length = length;
  if (length > 0) record.text.assign(static_cast<size_t>(length), ' ');
  return record;
}

void setShape(ArrayDescriptor& d, int32_t base, const ArrayShape& shape) {
  d.base = base;
  d.offset = shape.offset;
  d.stride = shape.stride;
}

// Appends count fixed-length strings of `length` spaces to the element list.
void appendFixStrings(Stores& stores, int64_t count, int32_t length) {
  if (count <= 0) return;
  // Charged in one step, so that an absurd array fails before it is built.
  int64_t cost = fixStringCost(length);
  stores.budget.charge(count * cost);
  for (int64_t k = 0; k < count; ++k) stores.elements.fixStrings.appendNew(spaces(length));
}

void appendVariantCells(Stores& stores, int64_t count) {
  if (count > 0) stores.growVariants(stores.variants.size() + count);
}

// Lays out an array at the end of its store; fixLength is the evaluated
// length of a fixed-length string array.
const ArrayDescriptor& layOut(Runtime& rt, uint8_t type, int32_t array, const ArrayShape& shape,
                              int32_t fixLength) {
  Stores& stores = rt.stores;
  int64_t count = nonNegative(shape.elementCount());
  ArrayDescriptor& d = stores.declareDescriptor(type, array);
  int64_t base = 0;
  if (isNumericType(type)) {
    ByteStream& stream = stores.elements.numeric[type];
    base = stream.size();
    stream.growBy(count * kValueSize[type]);
  } else if (type == TypeString) {
    auto& list = stores.elements.strings;
    base = static_cast<int64_t>(list.size());
    stores.growStrings(list, base + count);
  } else if (type == TypeFixString) {
    base = stores.elements.fixStrings.size();
    appendFixStrings(stores, count, fixLength);
  } else if (type == TypeVariant) {
    // Cells 0..100 stay reserved for variant scalars.
    stores.growVariants(Stores::kReservedVariantCells);
    base = stores.variants.size();
    appendVariantCells(stores, count + 1);
  }
  setShape(d, static_cast<int32_t>(base), shape);
  return d;
}

// ---- re-dimensioning -----------------------------------------------------

void resizeNumeric(Runtime& rt, uint8_t type, int32_t array, const ArrayShape& shape,
                   bool preserve) {
  if (!preserve) {
    layOut(rt, type, array, shape, 0);
    return;
  }
  Stores& stores = rt.stores;
  int64_t oldBase = stores.descriptor(type, array).base;
  int64_t bytes = nonNegative(shape.elementCount()) * kValueSize[type];
  ByteStream& stream = stores.elements.numeric[type];
  // The new array starts with the bytes from the old base on: the old
  // elements, and beyond them whatever was laid out after the old array.
  int64_t available = oldBase >= 0 ? nonNegative(stream.size() - oldBase) : 0;
  int64_t copied = std::min(available, bytes);
  int64_t newBase = stream.size();
  stream.growBy(bytes);
  if (copied > 0) std::memcpy(stream.data() + newBase, stream.data() + oldBase, copied);
  setShape(stores.declareDescriptor(type, array), static_cast<int32_t>(newBase), shape);
}

void resizeStrings(Runtime& rt, int32_t array, const ArrayShape& shape, bool preserve) {
  if (!preserve) {
    layOut(rt, TypeString, array, shape, 0);
    return;
  }
  Stores& stores = rt.stores;
  auto& list = stores.elements.strings;
  int64_t oldBase = stores.descriptor(TypeString, array).base;
  int64_t count = nonNegative(shape.elementCount());
  int64_t size = static_cast<int64_t>(list.size());
  int64_t available = oldBase >= 0 ? nonNegative(size - oldBase) : 0;
  // Every entry from the old base to the end is copied; a shorter run is
  // padded with count - available + 1 empty strings.
  int64_t padding = available >= count ? 0 : count - available + 1;
  stores.growStrings(list, size + available + padding);
  for (int64_t k = 0; k < available; ++k) list[size + k] = list[oldBase + k];
  setShape(stores.declareDescriptor(TypeString, array), static_cast<int32_t>(size), shape);
}

void resizeFixStrings(Runtime& rt, int32_t array, const ArrayShape& shape, bool preserve,
                      int32_t length) {
  if (!preserve) {
    layOut(rt, TypeFixString, array, shape, length);
    return;
  }
  Stores& stores = rt.stores;
  auto& list = stores.elements.fixStrings;
  int64_t oldBase = stores.descriptor(TypeFixString, array).base;
  int64_t count = nonNegative(shape.elementCount());
  int64_t size = list.size();
  int64_t available = oldBase >= 0 ? nonNegative(size - oldBase) : 0;
  int64_t padding = available >= count ? 0 : count - available + 1;
  stores.budget.charge((available + padding) * static_cast<int64_t>(sizeof(void*)));
  // An old record of the new length is shared by the new array; any other
  // becomes a fresh record of spaces.
  for (int64_t k = 0; k < available; ++k) {
    TFixString* old = list.at(oldBase + k);
    if (old->length == length)
      list.appendShared(old);
    else
      appendFixStrings(stores, 1, length);
  }
  appendFixStrings(stores, padding, length);
  setShape(stores.declareDescriptor(TypeFixString, array), static_cast<int32_t>(size), shape);
}

void resizeVariants(Runtime& rt, int32_t array, const ArrayShape& shape) {
  Stores& stores = rt.stores;
  const ArrayDescriptor& old = stores.descriptor(TypeVariant, array);
  int64_t oldBase = old.base;
  int64_t oldCount = nonNegative(old.stride[0]);
  int64_t count = nonNegative(shape.elementCount());
  int64_t newBase = stores.variants.size();
  // The old element cells are appended again by reference, so the values
  // survive with or without the preserve marker.
  int64_t kept = std::min(oldCount, count);
  stores.budget.charge(kept * static_cast<int64_t>(sizeof(void*)));
  for (int64_t k = 0; k < kept; ++k) {
    VariantCell* cell = stores.variants.at(oldBase + k);
    if (cell != nullptr)
      stores.variants.appendShared(cell);
    else
      appendVariantCells(stores, 1);
  }
  if (count > oldCount) appendVariantCells(stores, count - oldCount + 1);
  setShape(stores.declareDescriptor(TypeVariant, array), static_cast<int32_t>(newBase), shape);
}

// ---- scalar declarations ---------------------------------------------------

void declareScalar(Runtime& rt, bool keep) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  if (type >= kFirstObjectKind) {
    rt.objectAccess->declareObject(rt, type);
    return;
  }
  if (type >= kValueTypeCount) return;  // no type: nothing more is read
  int32_t variable = code.readShort();
  Stores& stores = rt.stores;
  // A declaration with the keep flag, or in the main program, is global;
  // variants always are.
  bool global = keep || rt.callDepth == 0;
  if (type == TypeVariant) {
    stores.growVariants(static_cast<int64_t>(variable) + 1);
    if (!keep) {
      VariantCell& cell = variantCell(stores, variable);
      cell = VariantCell();
    }
    return;
  }
  ScalarStores& scope = global ? stores.globals : currentFrame(rt);
  if (isNumericType(type)) {
    int64_t offset = static_cast<int64_t>(variable) * kValueSize[type];
    ByteStream& stream = scope.numeric[type];
    if (offset >= 0) stream.growTo(offset + kValueSize[type]);
    // A global declared again without the keep flag is reset; a local keeps
    // whatever the slot of this call level held last.
    if (global && !keep) storeNumber(stream, type, offset, 0);
  } else if (type == TypeString) {
    stores.growStrings(scope.strings, static_cast<int64_t>(variable) + 1);
    if (global && !keep) {
      if (variable < 0) stringListIndexError(variable);
      scope.strings[variable].clear();
    }
  } else if (type == TypeFixString) {
    stores.growFixStrings(scope.fixStrings, static_cast<int64_t>(variable) + 1);
    int32_t length = readFixLength(rt);
    if (variable < 0) listIndexError(variable);
    TFixString& entry = scope.fixStrings[variable];
    // A kept global keeps its text only when it fills the recorded length.
    if (!global || !keep || static_cast<int64_t>(entry.text.size()) < entry.length) {
      stores.budget.charge(length > 0 ? length : 0);
      chargeWork(rt, length);
      entry = spaces(length);
    }
  }
}

}  // namespace

// ---- dimension list ------------------------------------------------------

ArrayShape readDimensionList(Runtime& rt) {
  CodeStream& code = rt.code;
  ArrayShape shape;
  std::array<int32_t, ArrayDescriptor::kMaxDimensions> extent{1, 1, 1, 1, 1};
  for (;;) {
    if (shape.dimensions == ArrayDescriptor::kMaxDimensions)
      raiseError(ErrorText::TooManyDimensions);
    int n = shape.dimensions;
    evaluateScratch(rt);
    double first = rt.scratch.number;
    if (code.readByte() == kRangeMarker) {
      evaluateScratch(rt);
      double upper = rt.scratch.number;
      shape.count *= upper - first + 1;
      shape.offset[n] = wrapNegate(truncToInt(first));
      extent[n] = truncToInt(upper - first + 1);
    } else {
      shape.count *= first + 1;
      shape.offset[n] = 0;
      extent[n] = truncToInt(first + 1);
    }
    shape.dimensions = n + 1;
    // A list cut short by the end of the payload ends there.
    if (code.readByte() == kEndOfList || !code.inside()) break;
  }
  // Sk is the product of the extents k..n; words beyond n stay 1.
  int n = shape.dimensions;
  shape.stride[n - 1] = extent[n - 1];
  for (int k = n - 2; k >= 0; --k) shape.stride[k] = wrapMultiply(extent[k], shape.stride[k + 1]);
  return shape;
}

const ArrayDescriptor& layOutArray(Runtime& rt, uint8_t type, int32_t array,
                                   const ArrayShape& shape) {
  int32_t length = type == TypeFixString ? readFixLength(rt) : 0;
  return layOut(rt, type, array, shape, length);
}

// ---- statements ------------------------------------------------------------

namespace {

// Charges the elements a declaration or resize fills to the work budget,
// before any is made: numeric elements by their size, other entries by the
// size of a string.
void chargeElements(Runtime& rt, uint8_t type, const ArrayShape& shape) {
  if (rt.stepsLeft < 0) return;
  double count = std::clamp(shape.count, 0.0, 1e12);
  int64_t size = type < kValueTypeCount && kValueSize[type] > 0 ? kValueSize[type]
                                                                : int64_t{sizeof(std::string)};
  chargeWork(rt, static_cast<int64_t>(count) * size);
}

}  // namespace

void execDeclare(Runtime& rt) {
  CodeStream& code = rt.code;
  bool keep = code.readByte() != 0;
  uint8_t shape = code.readByte();
  if (shape == kShapeSingle) {
    declareScalar(rt, keep);
  } else if (shape == kShapeArray) {
    ArrayShape dimensions = readDimensionList(rt);
    uint8_t type = code.readByte();
    int32_t array = code.readShort();
    chargeElements(rt, type, dimensions);
    if (type < kValueTypeCount)
      layOutArray(rt, type, array, dimensions);
    else if (type >= kFirstObjectKind)
      rt.objectAccess->declareObjectArray(rt, type, array, dimensions);
  }
}

void execResizeArray(Runtime& rt) {
  CodeStream& code = rt.code;
  code.readByte();  // not used
  ArrayShape shape = readDimensionList(rt);
  bool preserve = code.readByte() != kEndOfList;
  uint8_t type = code.readByte();
  int32_t array = code.readShort();
  chargeElements(rt, type, shape);
  if (type >= kFirstObjectKind) {
    rt.objectAccess->resizeObjectArray(rt, type, array, shape);
  } else if (isNumericType(type)) {
    resizeNumeric(rt, type, array, shape, preserve);
  } else if (type == TypeString) {
    resizeStrings(rt, array, shape, preserve);
  } else if (type == TypeFixString) {
    // The length follows the array number, as in a declaration.
    int32_t length = readFixLength(rt);
    resizeFixStrings(rt, array, shape, preserve, length);
  } else if (type == TypeVariant) {
    resizeVariants(rt, array, shape);  // the preserve marker is not consulted
  }
}

void execFillArray(Runtime& rt) {
  CodeStream& code = rt.code;
  uint8_t type = code.readByte();
  int32_t array = code.readShort();
  // Fixed-length strings and variants are not filled: the list is not read.
  if (type > TypeDouble) return;
  uint32_t position = static_cast<uint32_t>(rt.stores.descriptor(type, array).base);
  uint32_t step = type == TypeString ? 1 : static_cast<uint32_t>(kValueSize[type]);
  // Each value goes into the next element in storage order, also past the
  // end of the array.
  while (code.readByte() != kEndOfList && code.inside()) {
    uint8_t kind = evaluateOperand(rt);
    assignElement(rt, type, static_cast<int32_t>(position), kind, rt.scratch);
    position += step;
  }
}

void execAssignGlobal(Runtime& rt) {
  auto [type, variable] = readTypedNumber(rt.code);
  if (type == TypeString && appendInPlace(rt, rt.stores.globals, TokVariable, variable)) return;
  uint8_t kind = evaluateOperand(rt);
  if (isNumericType(type)) [[likely]] {
    storeNumber(rt.stores.globals.numeric[type], type,
                static_cast<int64_t>(variable) * kValueSize[type], rt.scratch.number);
  } else if (type < kValueTypeCount) {
    assignGlobal(rt, type, variable, kind, rt.scratch);
  }
}

void execAssignLocal(Runtime& rt) {
  auto [type, variable] = readTypedNumber(rt.code);
  if (type == TypeString) {
    int32_t depth = rt.callDepth;
    auto& frames = rt.stores.callFrames;
    if (depth > 0 && static_cast<size_t>(depth) <= frames.size() &&
        appendInPlace(rt, *frames[depth - 1], TokLocal, variable))
      return;
  }
  uint8_t kind = evaluateOperandInline(rt);
  if (isNumericType(type)) [[likely]] {
    // The frame of the current level, when it exists; currentFrame creates
    // a missing one or raises the error at depth 0.
    int32_t depth = rt.callDepth;
    auto& frames = rt.stores.callFrames;
    CallFrame& frame = depth > 0 && static_cast<size_t>(depth) <= frames.size() ? *frames[depth - 1]
                                                                                : currentFrame(rt);
    storeNumber(frame.numeric[type], type, static_cast<int64_t>(variable) * kValueSize[type],
                rt.scratch.number);
  } else if (type < TypeVariant) {
    assignLocal(rt, type, variable, kind, rt.scratch);
  }
}

void execAssignElement(Runtime& rt) {
  auto [type, array] = readTypedNumber(rt.code);
  if (type >= kValueTypeCount) {
    evaluateOperand(rt);  // no element: the value is still read
    return;
  }
  // The element is addressed before the value is evaluated.
  int32_t position = ElementAddress(rt, type, array);
  uint8_t kind = evaluateOperand(rt);
  if (isNumericType(type)) [[likely]]
    storeNumber(rt.stores.elements.numeric[type], type, position, rt.scratch.number);
  else
    assignElement(rt, type, position, kind, rt.scratch);
}

}  // namespace carrier
