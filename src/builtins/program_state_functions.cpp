#include "builtins/program_state_functions.h"

#include <cstdlib>

#include "builtins/arguments.h"
#include "core/stores.h"
#include "exec/calls.h"
#include "exec/object_access.h"
#include "expr/convert.h"

namespace carrier {
namespace {

// An array reference names its array by number, or (form 12) through the
// ArgumentDescriptor of a parameter slot of the calling level.
constexpr uint8_t kParameterReference = 12;

void pushValue(Evaluation& ev, bool isString, const EvalResult& value) {
  if (isString)
    ev.pushString(value.text);
  else
    ev.pushNumber(value.number);
}

// Pushes without touching ResultKind: the data read sets the kind itself.
void pushNumberOnly(Evaluation& ev, double value) {
  if (ev.numberCount < Evaluation::kDepth) ev.numbers[ev.numberCount++] = value;
}
void pushStringOnly(Evaluation& ev, const std::string& value) {
  if (ev.stringCount < Evaluation::kDepth) ev.strings[ev.stringCount++] = value;
}

// The strict conversion of a data text, or false when it is not a number.
bool strictNumber(const std::string& text, char separator, double& value) {
  try {
    value = strictValue(text, separator);
    return true;
  } catch (const EngineError&) {
    return false;
  }
}

// The bound of a dimension of the array reference at the cursor, then the
// dimension expression.
int32_t bound(Runtime& rt, bool upper) {
  CodeStream& code = rt.code;
  uint8_t form = code.readByte();
  int32_t array;
  uint8_t type;
  if (form == kParameterReference) {
    uint8_t slot = code.readByte();
    array = rt.calls.slots.descriptor(int64_t{rt.callDepth} - 1, slot).index;
    type = code.readByte();
  } else {
    type = code.readByte();
    array = code.readWord();
  }
  int64_t r = roundedArgument(rt);
  // Dimensions 1 to 5, then 6 is 1 again; a negative number counts like its
  // magnitude, 0 like 1.
  int d = r == 0 ? 1 : static_cast<int>((std::llabs(r) - 1) % ArrayDescriptor::kMaxDimensions) + 1;
  const ArrayDescriptor& descriptor = rt.stores.descriptor(type, array);
  int64_t offset = descriptor.offset[d - 1];
  if (!upper) return static_cast<int32_t>(-offset);
  int64_t extent;
  if (d == ArrayDescriptor::kMaxDimensions) {
    extent = descriptor.stride[d - 1];
  } else {
    int64_t next = descriptor.stride[d];
    if (next == 0) errors::divByZero();
    extent = descriptor.stride[d - 1] / next;
  }
  return static_cast<int32_t>(extent - 1 - offset);
}

// The variant cell a variant reference at the cursor names, or null for a
// form that names none.
const VariantCell* variantReference(Runtime& rt) {
  CodeStream& code = rt.code;
  switch (code.readByte()) {
    case 1: return &variantCell(rt.stores, code.readWord());
    case 3: {
      int32_t array = code.readWord();
      return &variantCell(rt.stores, rt.objectAccess->elementIndex(rt, kArgVariant, array));
    }
    case kParameterReference: {
      uint8_t kind = code.readByte();
      uint8_t slot = code.readByte();
      int32_t index = rt.calls.slots.descriptor(int64_t{rt.callDepth} - 1, slot).index;
      if (kind == kArgVariant) return &variantCell(rt.stores, index);
      return &variantCell(rt.stores, rt.objectAccess->elementIndex(rt, kArgVariant, index));
    }
    default: return nullptr;
  }
}

// Puts the cursor back when the data read leaves early by an error.
class CursorRestore {
 public:
  CursorRestore(CodeStream& code, CodePosition position) : code_(code), position_(position) {}
  ~CursorRestore() { code_.seek(position_); }
  CursorRestore(const CursorRestore&) = delete;
  CursorRestore& operator=(const CursorRestore&) = delete;

 private:
  CodeStream& code_;
  CodePosition position_;
};

constexpr uint8_t kDataText = 2;

}  // namespace

void fnVarArgCount(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.calls.varArgNumberCount);
}
void fnVarArgStringCount(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.calls.varArgStringCount);
}

// Entries 1 to 255, by the low 8 bits of the rounded index.
void fnVarArgNumber(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.calls.varArgNumbers[roundedArgument(rt) & 0xFF]);
}
void fnVarArgString(Runtime& rt, Evaluation& ev) {
  ev.pushString(rt.calls.varArgStrings[roundedArgument(rt) & 0xFF]);
}

// Slots of area CallDepth: the area that calls from this level fill.
void fnArgumentNumber(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.calls.slots.number(rt.callDepth, roundedArgument(rt)));
}
void fnArgumentString(Runtime& rt, Evaluation& ev) {
  ev.pushString(rt.calls.slots.text(rt.callDepth, roundedArgument(rt)));
}

void fnValueA(Runtime& rt, Evaluation& ev) {
  pushValue(ev, rt.valueIsString, rt.valueA);
}
void fnValueB(Runtime& rt, Evaluation& ev) {
  pushValue(ev, rt.valueIsString, rt.valueB);
}

// b selector: not 0 for the number, 0 for the string.
void fnFunctionResult(Runtime& rt, Evaluation& ev) {
  const FunctionResult& result = rt.calls.result;
  if (rt.code.readByte() != 0)
    ev.pushNumber(result.number);
  else
    ev.pushString(result.text);
}

void fnNumberOf(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(numberArgument(rt));
}

// Both branches are evaluated, in order, whatever the condition.
void fnChoose(Runtime& rt, Evaluation& ev) {
  bool condition = numberArgument(rt) != 0;
  Argument a = fullArgument(rt);
  Argument b = fullArgument(rt);
  const Argument& chosen = condition ? a : b;
  if (chosen.isString())
    ev.pushString(chosen.text);
  else
    ev.pushNumber(chosen.number);
}

void fnLowerBound(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(bound(rt, false));
}
void fnUpperBound(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(bound(rt, true));
}

// w variable number, a raw operand.
void fnFixedLength(Runtime& rt, Evaluation& ev) {
  uint16_t variable = rt.code.readWord();
  const std::vector<TFixString>& fixStrings = rt.stores.globals.fixStrings;
  if (variable >= fixStrings.size()) listIndexError(variable);
  ev.pushNumber(fixStrings[variable].length);
}

// 0 integer, 1 floating point, 2 text; a form that names no cell gives 0.
void fnVariantKind(Runtime& rt, Evaluation& ev) {
  const VariantCell* cell = variantReference(rt);
  int kind = 0;
  if (cell && cell->kind == VariantCell::kExtended) kind = 1;
  if (cell && cell->kind == VariantCell::kText) kind = 2;
  ev.pushNumber(kind);
}

// The position of resource record n when 0 <= n < ResourceCount (tested
// before rounding); 0 otherwise, also when n rounds up to the count.
void fnResource(Runtime& rt, Evaluation& ev) {
  double n = numberArgument(rt);
  const ProgramImage& image = rt.image;
  double position = 0;
  if (n >= 0 && n < image.resourceCount) {
    int32_t index = roundToInt(n);
    if (index < image.resourceCount && index < ProgramImage::kMaxResources)
      position = image.resourceTable[index];
  }
  ev.pushNumber(position);
}

void fnResourceCount(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(rt.image.resourceCount);
}

// The next constant data item, handed over as both a string and a number:
// a text item (byte 2, w length, text) counts as a number when the strict
// conversion accepts it; an expression item keeps its own kind and delivers
// the other form as well. The cursor goes back afterwards, also on an error.
void fnReadData(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  CursorRestore restore(code, code.position());
  code.seek(rt.image.dataCursor);
  ev.kind = kNumberResult;
  double number = 0;
  if (code.readByte() == kDataText) {
    std::string text = code.readText(code.readWord());
    pushStringOnly(ev, text);
    if (strictNumber(text, rt.decimalSeparator, number)) {
      pushNumberOnly(ev, number);
      rt.scratch.number = number;
      *ev.numberOut = number;
    } else {
      ev.kind = kStringResult;
    }
    *ev.textOut = std::move(text);
  } else if (evaluateScratch(rt) == kStringResult) {
    std::string text = rt.scratch.text;
    ev.kind = kStringResult;
    *ev.textOut = text;
    pushStringOnly(ev, text);
    if (strictNumber(text, rt.decimalSeparator, number)) {
      *ev.numberOut = number;
      pushNumberOnly(ev, number);
    }
  } else {
    number = rt.scratch.number;
    std::string text = generalForm(number, rt.decimalSeparator);
    *ev.numberOut = number;
    pushNumberOnly(ev, number);
    *ev.textOut = text;
    pushStringOnly(ev, text);
  }
  rt.image.dataCursor = code.position();
}

}  // namespace carrier
