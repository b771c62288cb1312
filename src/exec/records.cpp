#include "exec/records.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/numeric.h"
#include "core/runtime.h"
#include "exec/declare.h"
#include "expr/evaluator.h"
#include "expr/variables.h"
#include "platform/memory.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr uint8_t kEndOfList = 11;
constexpr uint8_t kShapeSingle = 1;
constexpr uint8_t kFormDeclare = 0;
constexpr uint8_t kFormFieldStore = 63;
constexpr uint8_t kFieldArray = 0;
constexpr uint8_t kFieldFixString = 8;
constexpr uint8_t kFirstElementField = 14;  // 13 + ValueType byte
constexpr uint8_t kLastElementField = 21;   // 13 + ValueType fixed-length string
constexpr uint8_t kElementFieldBias = 13;
constexpr uint8_t kSourceParameter = 12;
constexpr uint8_t kSourceRecord = 37;

bool isPlainField(uint8_t code) {
  return code >= TypeByte && code <= TypeDouble;
}
bool isElementField(uint8_t code) {
  return code >= kFirstElementField && code <= kLastElementField;
}

// Budget bytes of one instance besides its record bytes (the list entry and
// its bookkeeping), and of its record bytes.
constexpr int64_t kInstanceCost = static_cast<int64_t>(sizeof(TStructs)) + 16;
int64_t bytesCost(int64_t size) {
  return size > 0 ? size + 16 : 0;
}

int64_t nonNegative(int64_t value) {
  return value > 0 ? value : 0;
}

// The error of the memory budget, for sizes no budget could grant.
[[noreturn]] void outOfMemory() {
  raiseError(ErrorText::OutOfMemory);
}

// A number the program sees for an engine address; 0 when it does not fit
// 32 bits (the words of a record are never truncated addresses).
int32_t visibleAddress(const void* pointer, int64_t offset) {
  auto raw = reinterpret_cast<uintptr_t>(pointer);
  int64_t value = static_cast<int64_t>(raw) + offset;
  if (raw > static_cast<uintptr_t>(INT32_MAX) || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

// What an array field's word holds now: the address of element 0 of the
// array as laid out (the entry number for fixed-length strings), 0 when
// nothing was laid out.
int32_t currentWord(const Stores& stores, const ArrayFieldLink& link) {
  if (link.type == TypeFixString) return link.base;
  if (!isNumericType(link.type)) return 0;
  return visibleAddress(stores.elements.numeric[link.type].data(), link.base);
}

// ---- extended-precision conversions of element sums ------------------------

// A sum that a double holds exactly (nearly always: whole numbers and
// halves) takes the double conversions, which are much cheaper than the
// extended ones.
int32_t truncExtended(long double value) {
  auto near = static_cast<double>(value);
  if (static_cast<long double>(near) == value) [[likely]]
    return truncToInt(near);
  long double t = std::truncl(value);
  if (!(t >= -2147483648.0L && t <= 2147483647.0L)) errors::invalidOp();
  return static_cast<int32_t>(t);
}

int32_t roundExtended(long double value) {
  auto near = static_cast<double>(value);
  if (static_cast<long double>(near) == value) [[likely]]
    return roundToInt(near);
  long double r = std::nearbyintl(value);  // the default rounding mode: halves to even
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) errors::invalidOp();
  return static_cast<int32_t>(r);
}

// Dimensions beyond the fifth address like unused ones: offset 0, stride 1.
long double dimensionOffset(const ArrayDescriptor& d, int k) {
  return k <= ArrayDescriptor::kMaxDimensions ? d.offset[k - 1] : 0;
}
long double dimensionStride(const ArrayDescriptor& d, int k) {
  return k <= ArrayDescriptor::kMaxDimensions ? d.stride[k - 1] : 1;
}

void checkRecordArrayNumber(int32_t array) {
  if (array < 0 || array >= RecordStore::kRecordArrays) listIndexError(array);
}

// The descriptor of a checked record-array number; the zero descriptor
// while undeclared.
const ArrayDescriptor& recordArray(const Runtime& rt, int32_t array) {
  static const ArrayDescriptor zero{};
  const ArrayDescriptor* d = rt.records.arrays[array].get();
  return d != nullptr ? *d : zero;
}

// ---- building a layout ------------------------------------------------------

// A record layout while its field list is read: the instance is filled only
// once the whole list has been read, so a function called from a length or
// bound expression never sees a half-built record.
struct LayoutBuilder {
  RecordLayout layout;
  ArrayFieldLinks links;
  std::vector<uint8_t> bytes;

  void addField(int64_t size, uint8_t fill) {
    layout.fieldSizes.push_back(static_cast<int32_t>(size));
    bytes.resize(bytes.size() + static_cast<size_t>(size), fill);
    layout.fieldOffsets.push_back(static_cast<int64_t>(bytes.size()));
  }
};

// An array field: size 4; its dimension list, element type and array
// number (and the length for fixed-length strings); the global array is
// laid out now. For an array of records of `records` elements the array
// holds every element's share.
void readArrayField(Runtime& rt, LayoutBuilder& builder, bool inArray, int64_t records) {
  CodeStream& code = rt.code;
  ArrayShape shape = readDimensionList(rt);
  uint8_t elementType = code.readByte();
  int32_t array = code.readShort();
  ArrayFieldLink link;
  link.array = array;
  link.wordOffset = static_cast<int32_t>(builder.bytes.size());
  int32_t slice = 0;
  if (isElementField(elementType)) {
    auto type = static_cast<uint8_t>(elementType - kElementFieldBias);
    int64_t count = nonNegative(shape.elementCount());
    ArrayShape laidOut = shape;
    if (inArray) laidOut.count = static_cast<double>(records) * static_cast<double>(count);
    const ArrayDescriptor& d = layOutArray(rt, type, array, laidOut);  // reads the length for 21
    link.type = type;
    link.base = d.base;
    int64_t share = type == TypeFixString ? count : count * kValueSize[type];
    slice = static_cast<int32_t>(static_cast<uint32_t>(share));
  }
  builder.links.push_back(link);
  if (inArray) builder.layout.slices.push_back(slice);
  builder.addField(4, 0);
}

// Reads a field list up to its code 11 (or the end of the payload).
void readFieldList(Runtime& rt, LayoutBuilder& builder, bool inArray, int64_t records) {
  CodeStream& code = rt.code;
  Stores& stores = rt.stores;
  builder.layout.fieldOffsets.assign(1, 0);
  builder.layout.elementOfArray = inArray;
  while (code.inside()) {
    uint8_t field = code.readByte();
    if (field == kEndOfList) break;
    if (isPlainField(field)) {
      stores.budget.charge(kValueSize[field]);
      builder.addField(kValueSize[field], 0);
    } else if (field == kFieldFixString) {
      evaluateScratch(rt);
      // A negative length lays out nothing and counts as size 0, so the
      // record size always matches the record's bytes.
      int64_t length = nonNegative(truncToInt(rt.scratch.number));
      stores.budget.charge(length);
      builder.addField(length, ' ');
    } else if (field == kFieldArray) {
      stores.budget.charge(4);
      readArrayField(rt, builder, inArray, records);
    }
    // Other codes lay out no field.
    if (builder.bytes.size() > static_cast<size_t>(INT32_MAX)) outOfMemory();
  }
  builder.layout.recordSize = static_cast<int32_t>(builder.bytes.size());
}

// Writes the current address of every array field into its word.
void writeAddressWords(const Stores& stores, TStructs& record) {
  record.addressWords.clear();
  if (!record.arrayFields) return;
  for (const ArrayFieldLink& link : *record.arrayFields) {
    int32_t word = currentWord(stores, link);
    record.bytes.write(link.wordOffset, &word, 4);
    record.addressWords.push_back(word);
  }
}

// The instance a builder describes (element 0 of an array, or a single
// record), with its address words written.
TStructs makeInstance(const Stores& stores, LayoutBuilder&& builder) {
  TStructs record;
  record.layout = std::make_shared<const RecordLayout>(std::move(builder.layout));
  if (!builder.links.empty())
    record.arrayFields = std::make_shared<const ArrayFieldLinks>(std::move(builder.links));
  record.bytes = RecordBytes(static_cast<int64_t>(builder.bytes.size()));
  if (!builder.bytes.empty())
    std::memcpy(record.bytes.data(), builder.bytes.data(), builder.bytes.size());
  writeAddressWords(stores, record);
  return record;
}

// Appends empty instances until the list holds count of them.
void growInstances(Runtime& rt, int64_t count) {
  auto& instances = rt.records.instances;
  int64_t missing = count - static_cast<int64_t>(instances.size());
  if (missing <= 0) return;
  rt.stores.budget.charge(missing * kInstanceCost);
  for (; missing > 0; --missing) instances.emplace_back();
}

// Declaring a single record r: it is reset and laid out afresh (its bytes
// and tables start empty).
void declareSingle(Runtime& rt) {
  int32_t record = rt.code.readShort();
  if (record < 0) listIndexError(record);
  growInstances(rt, static_cast<int64_t>(record) + 1);
  LayoutBuilder builder;
  readFieldList(rt, builder, false, 0);
  TStructs& instance = rt.records.instances[record];
  // The bytes of the instance replaced go back to the budget.
  MemoryBudget& budget = rt.stores.budget;
  budget.used = std::max<int64_t>(0, budget.used - instance.bytes.size());
  instance = makeInstance(rt.stores, std::move(builder));
}

// Declaring an array of records: the template (element 0) and T copies are
// appended in one run, after the reserved single records.
void declareArray(Runtime& rt) {
  ArrayShape shape = readDimensionList(rt);
  int32_t array = rt.code.readShort();
  checkRecordArrayNumber(array);
  growInstances(rt, RecordStore::kReservedRecords);
  int64_t count = nonNegative(shape.elementCount());
  LayoutBuilder builder;
  readFieldList(rt, builder, true, count);
  int64_t size = static_cast<int64_t>(builder.bytes.size());
  // Charged in one step, so that an absurd array fails before it is built.
  auto& instances = rt.records.instances;
  if (count > INT32_MAX - 1 - static_cast<int64_t>(instances.size())) outOfMemory();
  rt.stores.budget.charge(kInstanceCost + count * (kInstanceCost + bytesCost(size)));
  auto base = static_cast<int32_t>(instances.size());
  instances.push_back(makeInstance(rt.stores, std::move(builder)));
  const TStructs& first = instances.back();
  for (int64_t k = 1; k <= count; ++k) {
    TStructs copy;
    copy.layout = first.layout;
    copy.arrayFields = first.arrayFields;
    copy.bytes = first.bytes;
    copy.addressWords = first.addressWords;
    copy.ordinal = static_cast<int32_t>(k);
    instances.push_back(std::move(copy));
  }
  auto descriptor = std::make_unique<ArrayDescriptor>();
  descriptor->base = base;
  descriptor->offset = shape.offset;
  descriptor->stride = shape.stride;
  rt.records.arrays[array] = std::move(descriptor);
}

void declareRecord(Runtime& rt) {
  CodeStream& code = rt.code;
  code.readByte();  // the keep flag: not used
  if (code.readByte() == kShapeSingle)
    declareSingle(rt);
  else
    declareArray(rt);
}

// ---- field stores -------------------------------------------------------------

// The value of a plain field code in its stored form; returns the width.
int encodePlain(uint8_t code, double value, uint8_t* raw) {
  auto put = [raw](auto stored) {
    std::memcpy(raw, &stored, sizeof stored);
    return static_cast<int>(sizeof stored);
  };
  switch (code) {
    case TypeByte: return put(static_cast<uint8_t>(truncToInt(value)));
    case TypeShort: return put(static_cast<int16_t>(truncToInt(value)));
    case TypeWord: return put(static_cast<uint16_t>(truncToInt(value)));
    case TypeLong:
    case TypeDword: return put(truncToInt(value));
    case TypeSingle: return put(toSingle(value));
    default: return put(value);
  }
}

// The text cut to `length` bytes and padded with spaces to it.
std::string fixedText(const std::string& text, int64_t length) {
  if (length <= 0) return std::string();
  std::string fixed(text, 0, static_cast<size_t>(std::min<int64_t>(length, text.size())));
  fixed.resize(static_cast<size_t>(length), ' ');
  return fixed;
}

// Reads the copy source (b form, then a parameter slot, a record number or
// an array element) and gives its record number.
int64_t readCopySource(Runtime& rt) {
  CodeStream& code = rt.code;
  switch (code.readByte()) {
    case kSourceParameter: {
      uint8_t slot = code.readByte();
      return rt.calls.slots.descriptor(int64_t{rt.callDepth} - 1, slot).index;
    }
    case kSourceRecord: return code.readShort();
    default: {
      int32_t array = code.readShort();
      return recordElementTruncated(rt, array);
    }
  }
}

// Replaces the destination's bytes by the first (destination size) bytes of
// the source, and its array fields by the source's: the destination's array
// fields then name the source's arrays (their data are not copied). A
// source shorter than the destination raises the stream read error and
// changes nothing.
void copyRecord(Runtime& rt, int64_t destination, int64_t source) {
  TStructs& to = recordAt(rt, destination);
  TStructs& from = recordAt(rt, source);
  refreshAddressWords(rt, from);
  int64_t count = to.bytes.size();
  if (from.bytes.size() < count) errors::readError();
  if (&to == &from) return;
  if (count > 0) std::memcpy(to.bytes.data(), from.bytes.data(), static_cast<size_t>(count));
  to.arrayFields = from.arrayFields;
  to.addressWords = from.addressWords;
}

}  // namespace

// ---- looking records up -----------------------------------------------------

TStructs& recordAt(Runtime& rt, int64_t record) {
  auto& instances = rt.records.instances;
  if (record < 0 || record >= static_cast<int64_t>(instances.size())) [[unlikely]]
    listIndexError(record);
  return instances[static_cast<size_t>(record)];
}

ArrayDescriptor recordArrayDescriptor(const Runtime& rt, int32_t array) {
  checkRecordArrayNumber(array);
  return recordArray(rt, array);
}

long double recordElementSum(Runtime& rt, int32_t array) {
  checkRecordArrayNumber(array);
  // The last subscript is always read: a count of 0 reads one, as 1 does.
  int count = std::max<int>(rt.code.readByte(), 1);
  long double sum = 0;
  for (int k = 1; k <= count; ++k) {
    evaluateOperand(rt);
    long double x = rt.scratch.number;
    // Read after each subscript: a function called in one may re-declare
    // the array.
    const ArrayDescriptor& d = recordArray(rt, array);
    if (k < count)
      sum += (dimensionOffset(d, k) + x) * dimensionStride(d, k + 1);
    else
      sum = sum + d.base + dimensionOffset(d, k) + x;
  }
  return sum;
}

int32_t recordElementTruncated(Runtime& rt, int32_t array) {
  return truncExtended(recordElementSum(rt, array));
}

int32_t recordElementRounded(Runtime& rt, int32_t array) {
  return roundExtended(recordElementSum(rt, array));
}

// ---- field access -------------------------------------------------------------

int64_t fieldOffset(const TStructs& record, int32_t field) {
  if (field < 0 || field >= record.fieldCount()) listIndexError(field);
  return record.layout->fieldOffsets[static_cast<size_t>(field)];
}

int32_t fieldSize(const TStructs& record, int32_t field) {
  if (field < 0 || field >= record.fieldCount()) listIndexError(field);
  return record.layout->fieldSizes[static_cast<size_t>(field)];
}

RecordArrayField recordArrayField(Runtime& rt, int32_t record, int32_t field) {
  const TStructs& instance = recordAt(rt, record);
  if (field < 0 || field >= instance.arrayFieldCount()) listIndexError(field);
  RecordArrayField result;
  result.array = (*instance.arrayFields)[static_cast<size_t>(field)].array;
  result.inArray = instance.layout->elementOfArray;
  result.ordinal = instance.ordinal;
  const std::vector<int32_t>& slices = instance.layout->slices;
  // A copy may have brought in more array fields than the layout has slices.
  if (static_cast<size_t>(field) < slices.size()) result.slice = slices[static_cast<size_t>(field)];
  return result;
}

int32_t arrayFieldElement(Runtime& rt, int32_t record, uint8_t type, int32_t field) {
  int32_t array = recordArrayField(rt, record, field).array;
  int32_t position = ElementAddress(rt, type, array);
  // The share is taken after the subscripts: one of them may have
  // re-declared the record.
  RecordArrayField share = recordArrayField(rt, record, field);
  return static_cast<int32_t>(static_cast<uint32_t>(position) +
                              static_cast<uint32_t>(share.shift()));
}

void refreshAddressWords(Runtime& rt, TStructs& record) {
  if (!record.arrayFields) return;
  const ArrayFieldLinks& links = *record.arrayFields;
  for (size_t k = 0; k < links.size() && k < record.addressWords.size(); ++k) {
    const ArrayFieldLink& link = links[k];
    int32_t now = currentWord(rt.stores, link);
    int32_t& last = record.addressWords[k];
    if (now == last) continue;
    int32_t word = 0;
    record.bytes.read(link.wordOffset, &word, 4);
    if (word == last) record.bytes.write(link.wordOffset, &now, 4);
    last = now;
  }
}

int32_t recordSizeOf(Runtime& rt, int32_t record) {
  return recordAt(rt, record).recordSize();
}

int32_t recordBytesAddress(Runtime& rt, int32_t record) {
  TStructs& instance = recordAt(rt, record);
  refreshAddressWords(rt, instance);
  return programAddress(instance.bytes.data());
}

void storeRecordField(Runtime& rt, int32_t record) {
  CodeStream& code = rt.code;
  TStructs& instance = recordAt(rt, record);
  uint8_t field = code.readByte();
  int32_t number = code.readShort();
  if (isPlainField(field)) {
    int64_t offset = fieldOffset(instance, number);
    evaluateOperand(rt);
    uint8_t raw[8];
    int width = encodePlain(field, rt.scratch.number, raw);
    instance.bytes.write(offset, raw, width);
  } else if (field == kFieldFixString) {
    int64_t offset = fieldOffset(instance, number);
    int32_t size = fieldSize(instance, number);
    evaluateOperand(rt);
    std::string text = fixedText(rt.scratch.text, size);
    instance.bytes.write(offset, text.data(), static_cast<int64_t>(text.size()));
  } else if (isElementField(field)) {
    auto type = static_cast<uint8_t>(field - kElementFieldBias);
    // The element is addressed before the value is evaluated.
    int32_t position = arrayFieldElement(rt, record, type, number);
    uint8_t kind = evaluateOperand(rt);
    if (type == TypeFixString) {
      // An element outside the list is not stored into, and no error is
      // raised.
      if (TFixString* element = rt.stores.elements.fixStrings.at(position))
        element->text = fixedText(rt.scratch.text, element->length);
    } else {
      assignElement(rt, type, position, kind, rt.scratch);
    }
  }
  // Codes 0 and 9 to 13 (and any other) read nothing more.
}

// ---- statements -------------------------------------------------------------------

void execRecord(Runtime& rt) {
  switch (rt.code.readByte()) {
    case kFormDeclare: declareRecord(rt); break;
    case kFormFieldStore: {
      int32_t record = rt.code.readShort();
      storeRecordField(rt, record);
      break;
    }
    default: break;  // nothing more is read
  }
}

void execAssignRecordElementField(Runtime& rt) {
  if (rt.code.readByte() != kFormFieldStore) return;
  int32_t array = rt.code.readShort();
  int32_t record = recordElementTruncated(rt, array);
  storeRecordField(rt, record);
}

void execCopyRecord(Runtime& rt) {
  rt.code.readByte();  // not used
  int32_t destination = rt.code.readShort();
  int64_t source = readCopySource(rt);
  copyRecord(rt, destination, source);
}

void execCopyRecordElement(Runtime& rt) {
  rt.code.readByte();  // not used
  int32_t array = rt.code.readShort();
  int32_t destination = recordElementTruncated(rt, array);
  int64_t source = readCopySource(rt);
  copyRecord(rt, destination, source);
}

}  // namespace carrier
