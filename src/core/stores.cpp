#include "core/stores.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/numeric.h"
#include "core/runtime.h"
#include "support/errors.h"

namespace carrier {

namespace {
[[noreturn]] void outOfMemory() {
  raiseError(ErrorText::OutOfMemory);
}

// Bytes charged per list entry, so that lists count against the budget too.
constexpr int64_t kStringEntryCost = sizeof(std::string);
constexpr int64_t kFixStringEntryCost = sizeof(TFixString) + sizeof(void*);
constexpr int64_t kVariantEntryCost = sizeof(VariantCell) + sizeof(void*);

// The zero descriptor of variant arrays that were never declared.
const ArrayDescriptor kZeroDescriptor{};
}  // namespace

void MemoryBudget::charge(int64_t bytes) {
  if (bytes <= 0) return;
  if (bytes > limit - used) outOfMemory();
  used += bytes;
}

// ---- ByteStream -----------------------------------------------------------

ByteStream::~ByteStream() {
  if (VisibleMemory* visible = listing()) visible->remove(data_);
  std::free(data_);
}

ByteStream::ByteStream(ByteStream&& other) noexcept
    : data_(other.data_),
      size_(other.size_),
      capacity_(other.capacity_),
      budget_(other.budget_),
      programVisible_(other.programVisible_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

ByteStream& ByteStream::operator=(ByteStream&& other) noexcept {
  if (this != &other) {
    if (VisibleMemory* visible = listing()) visible->remove(data_);
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    budget_ = other.budget_;
    programVisible_ = other.programVisible_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void ByteStream::growTo(int64_t newSize) {
  if (newSize <= size_) return;
  if (newSize > capacity_) {
    // Geometric growth keeps appends cheap; the budget is charged for the
    // capacity actually taken.
    int64_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity < newSize) capacity = capacity > (int64_t{1} << 40) ? newSize : capacity * 2;
    int64_t limitLeft = budget_ ? budget_->limit - budget_->used + capacity_ : capacity;
    if (capacity > limitLeft) capacity = newSize;  // exact fit when the budget is tight
    if (budget_) budget_->charge(capacity - capacity_);
    void* grown = std::realloc(data_, static_cast<size_t>(capacity));
    if (grown == nullptr) {
      if (budget_) budget_->used -= capacity - capacity_;
      outOfMemory();
    }
    if (VisibleMemory* visible = listing()) {
      visible->remove(data_);
      visible->add(grown, static_cast<uint64_t>(capacity));
    }
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = capacity;
  }
  std::memset(data_ + size_, 0, static_cast<size_t>(newSize - size_));
  size_ = newSize;
}

void ByteStream::loadPartial(int64_t offset, void* out, size_t count) const {
  std::memset(out, 0, count);
  if (offset < 0 || offset >= size_) return;
  // Cut short by the end: the bytes that are there, zero for the rest.
  std::memcpy(out, data_ + offset, static_cast<size_t>(size_ - offset));
}

// ---- records --------------------------------------------------------------

std::string TFixString::read() const {
  if (static_cast<int64_t>(text.size()) >= length) return text;
  std::string padded = text;
  padded.append(static_cast<size_t>(length) - text.size(), ' ');
  return padded;
}

void TFixString::assign(const std::string& value) {
  size_t keep = length > 0 ? static_cast<size_t>(length) : 0;
  text.assign(value, 0, keep);
}

int32_t ArrayShape::elementCount() const {
  return truncToInt(count);
}

void LoopStack::push(const LoopRecord& record) {
  uint8_t raw[kRecordSize];
  raw[0] = record.scope;
  raw[1] = record.type;
  std::memcpy(raw + 2, &record.variable, 2);
  std::memcpy(raw + 4, &record.limit, 8);
  std::memcpy(raw + 12, &record.step, 8);
  bytes.growTo(position + kRecordSize);
  std::memcpy(bytes.data() + position, raw, kRecordSize);
  position += kRecordSize;
}

// ---- Stores ---------------------------------------------------------------

ScalarStores::ScalarStores(MemoryBudget* budget) {
  for (ByteStream& stream : numeric) stream.setBudget(budget);
}

ElementStores::ElementStores(MemoryBudget* budget) {
  for (ByteStream& stream : numeric) stream.setBudget(budget);
}

Stores::Stores() : globals(&budget), elements(&budget) {
  budget.visible = &visible;
  loops.bytes.setBudget(&budget);
  loops.bytes.setProgramVisible(false);  // the engine's own records
}

const ArrayDescriptor* Stores::findVariantDescriptor(uint8_t type, int32_t array) const {
  if (type != TypeVariant || array < 0 || array >= kVariantArrays) return nullptr;
  const ArrayDescriptor* found = variantDescriptors[array].get();
  return found ? found : &kZeroDescriptor;
}

const ArrayDescriptor& Stores::descriptor(uint8_t type, int32_t array) const {
  const ArrayDescriptor* found = findDescriptor(type, array);
  if (found == nullptr) listIndexError(array);
  return *found;
}

ArrayDescriptor& Stores::declareDescriptor(uint8_t type, int32_t array) {
  if (type == TypeVariant) {
    if (array < 0 || array >= kVariantArrays) listIndexError(array);
    variantDescriptors[array] = std::make_unique<ArrayDescriptor>();
    return *variantDescriptors[array];
  }
  if (type >= TypeVariant || array < 0 || array >= kArraysPerType) listIndexError(array);
  return descriptors[type][array];
}

void Stores::growVariants(int64_t count) {
  if (count <= variants.size()) return;
  budget.charge((count - variants.size()) * kVariantEntryCost);
  while (variants.size() < count) variants.appendNew();
}

void Stores::growStrings(std::vector<std::string>& list, int64_t count) {
  if (count <= static_cast<int64_t>(list.size())) return;
  budget.charge((count - static_cast<int64_t>(list.size())) * kStringEntryCost);
  list.resize(static_cast<size_t>(count));
}

void Stores::growFixStrings(std::vector<TFixString>& list, int64_t count) {
  if (count <= static_cast<int64_t>(list.size())) return;
  budget.charge((count - static_cast<int64_t>(list.size())) * kFixStringEntryCost);
  list.resize(static_cast<size_t>(count));
}

// ---- typed values ---------------------------------------------------------

void storeVariant(VariantCell& cell, uint8_t resultKind, const EvalResult& value) {
  if (resultKind == 1) {
    cell.kind = VariantCell::kText;
    // The cell holds zero-terminated text: it ends at the first zero byte.
    cell.text.assign(value.text, 0, value.text.find('\0'));
    return;
  }
  double number = value.number;
  if (!std::isfinite(number) || std::trunc(number) != number) {
    cell.kind = VariantCell::kExtended;
    cell.extended = number;
  } else {
    cell.integer = truncToInt(number);
    cell.kind = VariantCell::kInteger;
  }
  cell.text.clear();
}

// ---- scalars --------------------------------------------------------------

void ensureCallFrame(Runtime& rt) {
  auto& frames = rt.stores.callFrames;
  while (static_cast<int64_t>(frames.size()) < rt.callDepth)
    frames.push_back(std::make_unique<CallFrame>(&rt.stores.budget));
}

CallFrame& currentFrame(Runtime& rt) {
  int32_t depth = rt.callDepth;
  if (depth <= 0) listIndexError(static_cast<int64_t>(depth) - 1);
  if (static_cast<int64_t>(rt.stores.callFrames.size()) < depth) ensureCallFrame(rt);
  return *rt.stores.callFrames[depth - 1];
}

void assignScalar(Stores& stores, ScalarStores& scope, uint8_t type, int32_t variable,
                  uint8_t resultKind, const EvalResult& value) {
  (void)resultKind;
  (void)stores;
  if (isNumericType(type)) {
    storeNumber(scope.numeric[type], type, static_cast<int64_t>(variable) * kValueSize[type],
                value.number);
  } else if (type == TypeString) {
    if (static_cast<uint64_t>(variable) >= scope.strings.size()) stringListIndexError(variable);
    scope.strings[variable] = value.text;
  } else if (type == TypeFixString) {
    if (static_cast<uint64_t>(variable) >= scope.fixStrings.size()) listIndexError(variable);
    scope.fixStrings[variable].assign(value.text);
  }
}

void assignGlobal(Runtime& rt, uint8_t type, int32_t variable, uint8_t resultKind,
                  const EvalResult& value) {
  if (type == TypeVariant)
    storeVariant(variantCell(rt.stores, variable), resultKind, value);
  else
    assignScalar(rt.stores, rt.stores.globals, type, variable, resultKind, value);
}

void assignLocal(Runtime& rt, uint8_t type, int32_t variable, uint8_t resultKind,
                 const EvalResult& value) {
  if (type >= TypeVariant) return;  // there are no local variants
  assignScalar(rt.stores, currentFrame(rt), type, variable, resultKind, value);
}

// ---- array elements -------------------------------------------------------

VariantCell& variantCell(Stores& stores, int32_t cell) {
  VariantCell* found = stores.variants.at(cell);
  if (found == nullptr) listIndexError(cell);
  return *found;
}

TFixString& fixStringElement(Stores& stores, int32_t position) {
  TFixString* found = stores.elements.fixStrings.at(position);
  if (found == nullptr) listIndexError(position);
  return *found;
}

std::string& stringElement(Stores& stores, int32_t position) {
  auto& list = stores.elements.strings;
  if (static_cast<uint64_t>(position) >= list.size()) {
    if (position < 0) stringListIndexError(position);
    stores.growStrings(list, static_cast<int64_t>(position) + 1);
  }
  return list[position];
}

void assignElement(Runtime& rt, uint8_t type, int32_t position, uint8_t resultKind,
                   const EvalResult& value) {
  Stores& stores = rt.stores;
  if (isNumericType(type)) {
    storeNumber(stores.elements.numeric[type], type, position, value.number);
  } else if (type == TypeString) {
    stringElement(stores, position) = value.text;
  } else if (type == TypeFixString) {
    fixStringElement(stores, position).assign(value.text);
  } else if (type == TypeVariant) {
    storeVariant(variantCell(stores, position), resultKind, value);
  }
}

void stringListIndexError(int64_t index) {
  errors::listIndex(index);
}

void listIndexError(int64_t index) {
  raiseError(ErrorClass::EListError, ErrorText::ListIndex, index);
}

}  // namespace carrier
