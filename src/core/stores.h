// The variable stores: global scalars, CallFrames, array element stores,
// ArrayDescriptors, the variant cells, and the engine-wide control-flow
// stacks (LoopStack, LocalCallStack, ChoiceRegisters).
//
// Every store is addressed by arithmetic on a variable or array number.
// Numeric stores are contiguous byte buffers (ByteStream): a program-visible
// address is the buffer's base plus an offset, and growing a buffer may move
// it. Stores only grow while a program runs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/code_stream.h"
#include "core/numeric.h"
#include "platform/visible_memory.h"

namespace carrier {

class Runtime;
struct EvalResult;

// ValueType codes. Array kinds in argument lists and record fields are
// 13 + ValueType.
enum ValueType : uint8_t {
  TypeString = 0,     // a string-list entry
  TypeByte = 1,       // unsigned 8-bit
  TypeShort = 2,      // signed 16-bit
  TypeLong = 3,       // signed 32-bit
  TypeWord = 4,       // unsigned 16-bit
  TypeDword = 5,      // 32-bit, read back as signed
  TypeSingle = 6,     // IEEE single
  TypeDouble = 7,     // IEEE double
  TypeFixString = 8,  // a TFixString record
  TypeVariant = 9,    // a variant cell
};
inline constexpr int kValueTypeCount = 10;

inline constexpr bool isNumericType(uint8_t type) {
  return type >= TypeByte && type <= TypeDouble;
}

// Bytes per value of the numeric types, indexed by ValueType (0 for others).
inline constexpr std::array<int32_t, kValueTypeCount> kValueSize = {0, 1, 2, 4, 2, 4, 4, 8, 0, 0};

// The longest string a built-in function or an expression builds (256 MiB).
inline constexpr int64_t kMaxBuiltText = int64_t{1} << 28;

// The memory all stores of one Runtime may take together. A declaration or
// store beyond it raises EOutOfMemory "Out of memory" instead of letting
// the process die.
struct MemoryBudget {
  static constexpr int64_t kDefaultLimit = int64_t{1} << 30;  // 1 GiB
  int64_t limit = kDefaultLimit;
  int64_t used = 0;
  // Where the blocks of program-visible stores charged to this budget are
  // listed for raw writes (null: not listed).
  VisibleMemory* visible = nullptr;

  // Takes bytes from the budget or raises "Out of memory".
  void charge(int64_t bytes);
};

// The longest text a concatenation or a line read may build: a quarter of
// the budget (the evaluation holds a few copies of what it builds), at most
// kMaxBuiltText.
inline int64_t builtTextLimit(const MemoryBudget& budget) {
  return std::min(kMaxBuiltText, budget.limit / 4);
}

// A memory stream's bytes: one contiguous heap block that only grows, with
// new bytes zero. Reads outside the stream give zero bytes; a write beyond
// the end grows the stream; a write at a negative offset does nothing.
class ByteStream {
 public:
  explicit ByteStream(MemoryBudget* budget = nullptr) : budget_(budget) {}
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  ByteStream(ByteStream&& other) noexcept;
  ByteStream& operator=(ByteStream&& other) noexcept;

  void setBudget(MemoryBudget* budget) { budget_ = budget; }
  // An engine-internal stream (false) keeps its block out of the budget's
  // map of program-visible memory, so raw writes cannot reach it.
  void setProgramVisible(bool visible) { programVisible_ = visible; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }

  // Grows the stream to newSize bytes (zero-filled); a smaller size does
  // nothing. Raises "Out of memory" past the budget.
  void growTo(int64_t newSize);
  void growBy(int64_t count) {
    if (count > 0) growTo(size_ + count);
  }

  // True when [offset, offset + count) lies inside the stream.
  bool contains(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= size_ - count;
  }

  // The value at offset; bytes outside the stream read as zero.
  template <typename T>
  T load(int64_t offset) const {
    T value{};
    if (offset >= 0 && offset <= size_ - static_cast<int64_t>(sizeof(T))) [[likely]]
      std::memcpy(&value, data_ + offset, sizeof(T));
    else
      loadPartial(offset, &value, sizeof(T));
    return value;
  }

  // Writes the value at offset, growing the stream when it lies beyond the
  // end; a negative offset writes nothing.
  template <typename T>
  void store(int64_t offset, T value) {
    if (offset < 0 || offset > size_ - static_cast<int64_t>(sizeof(T))) [[unlikely]] {
      if (offset < 0) return;
      growTo(offset + static_cast<int64_t>(sizeof(T)));
    }
    std::memcpy(data_ + offset, &value, sizeof(T));
  }

 private:
  void loadPartial(int64_t offset, void* out, size_t count) const;

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  MemoryBudget* budget_ = nullptr;
  bool programVisible_ = true;

  // The budget's map of program-visible blocks, when this block belongs in it.
  VisibleMemory* listing() const {
    return budget_ != nullptr && programVisible_ ? budget_->visible : nullptr;
  }
};

// A fixed-length string: its text and its declared length. It reads as the
// text padded with spaces to the length; stores keep at most length bytes.
struct TFixString {
  std::string text;
  int32_t length = 1;

  // The text followed by (length - text length) spaces.
  std::string read() const;
  // Stores the value cut to the length.
  void assign(const std::string& value);
};

// A variant cell: integer (kind 0), extended number (kind 3) or
// zero-terminated text (kind 6), chosen by the stored value.
struct VariantCell {
  static constexpr uint8_t kInteger = 0;
  static constexpr uint8_t kExtended = 3;
  static constexpr uint8_t kText = 6;
  uint8_t kind = kInteger;
  int32_t integer = 0;
  long double extended = 0;
  std::string text;  // held up to its first zero byte
};

// A list of records that entries can share: an entry appended by reference
// names the same record as the entry it copies (re-dimensioned arrays of
// variants and fixed-length strings). Records never move.
template <typename T>
class SharedList {
 public:
  int64_t size() const { return static_cast<int64_t>(entries_.size()); }
  // Entry index, or null outside the list.
  T* at(int64_t index) const {
    return static_cast<uint64_t>(index) < entries_.size() ? entries_[index] : nullptr;
  }
  T* appendNew(T value = T()) {
    pool_.push_back(std::move(value));
    entries_.push_back(&pool_.back());
    return entries_.back();
  }
  void appendShared(T* record) { entries_.push_back(record); }

 private:
  std::deque<T> pool_;
  std::vector<T*> entries_;
};

// An ArrayDescriptor: eleven signed 32-bit words. Zero before its array is
// declared.
struct ArrayDescriptor {
  static constexpr int kMaxDimensions = 5;
  int32_t base = 0;                              // byte offset (numeric) or entry of element 0
  std::array<int32_t, kMaxDimensions> offset{};  // minus the lower bound of dimensions 1..5
  std::array<int32_t, kMaxDimensions> stride{};  // S1..S5: product of the extents k..n
};
static_assert(sizeof(ArrayDescriptor) == 44);

// The shape read from a dimension list: offsets, S words, and the element
// count T in double precision from the untruncated bounds.
struct ArrayShape {
  int dimensions = 0;
  std::array<int32_t, ArrayDescriptor::kMaxDimensions> offset{};
  std::array<int32_t, ArrayDescriptor::kMaxDimensions> stride{1, 1, 1, 1, 1};
  double count = 1.0;

  // T truncated; raises the invalid-operation error outside 32 bits.
  int32_t elementCount() const;
};

// The scalars of one scope: the global scalars, or one CallFrame's locals.
// Variable i of a numeric type lies at byte offset i x size in the type's
// stream; strings and fixed-length strings are entry i of their lists.
struct ScalarStores {
  explicit ScalarStores(MemoryBudget* budget);
  std::array<ByteStream, kValueTypeCount> numeric;  // indexed by ValueType 1..7
  std::vector<std::string> strings;
  std::vector<TFixString> fixStrings;
};
using CallFrame = ScalarStores;

// The array element stores (variant elements share the variant cells).
struct ElementStores {
  explicit ElementStores(MemoryBudget* budget);
  std::array<ByteStream, kValueTypeCount> numeric;  // indexed by ValueType 1..7
  std::vector<std::string> strings;
  SharedList<TFixString> fixStrings;
};

// LoopStack: one 20-byte record per open counting loop, innermost on top;
// the top is the stream position, the stream never shrinks.
//   0 b scope (1 global, other local)  1 b ValueType  2 w variable
//   4 double limit                     12 double step
struct LoopRecord {
  static constexpr uint8_t kGlobalScope = 1;  // the scope byte of a global variable
  uint8_t scope = 0;
  uint8_t type = 0;
  int16_t variable = 0;
  double limit = 0;
  double step = 0;
};
struct LoopStack {
  static constexpr int64_t kRecordSize = 20;
  ByteStream bytes;
  int64_t position = 0;  // the top

  void push(const LoopRecord& record);
  // The top record, or false when the stack holds none.
  bool top(LoopRecord& record) const {
    if (position < kRecordSize) [[unlikely]]
      return false;
    const uint8_t* raw = bytes.data() + position - kRecordSize;
    record.scope = raw[0];
    record.type = raw[1];
    std::memcpy(&record.variable, raw + 2, 2);
    std::memcpy(&record.limit, raw + 4, 8);
    std::memcpy(&record.step, raw + 12, 8);
    return true;
  }
  // Moves the top back one record (never below the bottom).
  void pop() { position = position >= kRecordSize ? position - kRecordSize : 0; }
};

// LocalCallStack: return positions of local calls, entries 0..100.
struct LocalCallStack {
  static constexpr int kEntries = 101;
  std::array<CodePosition, kEntries> positions{};
  int32_t count = 0;
};

// ChoiceRegisters: the subjects of open choice statements.
struct ChoiceRegister {
  std::string text;
  double number = 0;
  uint8_t kind = 0;  // 1: the subject is the text, 0: the number
};
struct ChoiceRegisters {
  static constexpr int kRegisters = 11;
  std::array<ChoiceRegister, kRegisters> registers;
  uint8_t current = 0;
};

// All variable stores and control stacks of a run.
struct Stores {
  static constexpr int kArraysPerType = 101;         // array numbers 0..100 of types 0..8
  static constexpr int kVariantArrays = 51;          // variant array numbers 0..50
  static constexpr int kReservedVariantCells = 101;  // cells 0..100: variant scalars

  Stores();
  Stores(const Stores&) = delete;
  Stores& operator=(const Stores&) = delete;

  VisibleMemory visible;  // first: it outlives every store that lists a block in it
  MemoryBudget budget;
  ScalarStores globals;
  SharedList<VariantCell> variants;  // variant scalars and variant array elements
  ElementStores elements;
  std::array<std::array<ArrayDescriptor, kArraysPerType>, TypeVariant> descriptors{};
  std::array<std::unique_ptr<ArrayDescriptor>, kVariantArrays> variantDescriptors;
  std::vector<std::unique_ptr<CallFrame>> callFrames;  // entry d - 1 serves depth d
  LoopStack loops;
  LocalCallStack localCalls;
  ChoiceRegisters choice;

  // The descriptor of array a of a ValueType (0..9), or null when the
  // number lies outside the type's table. An undeclared variant array has
  // no descriptor yet and gives the shared zero descriptor.
  const ArrayDescriptor* findDescriptor(uint8_t type, int32_t array) const {
    if (type < TypeVariant) [[likely]]
      return static_cast<uint32_t>(array) < kArraysPerType ? &descriptors[type][array] : nullptr;
    return findVariantDescriptor(type, array);
  }
  const ArrayDescriptor* findVariantDescriptor(uint8_t type, int32_t array) const;
  // As findDescriptor, but raises the list index error outside the table.
  const ArrayDescriptor& descriptor(uint8_t type, int32_t array) const;
  // The descriptor to (re)write for a declaration; a new one for variants.
  ArrayDescriptor& declareDescriptor(uint8_t type, int32_t array);

  // Appends cells of kind 0 until cell `count - 1` exists.
  void growVariants(int64_t count);
  // Appends empty strings until entry `count - 1` of the list exists.
  void growStrings(std::vector<std::string>& list, int64_t count);
  // Appends fixed-length strings (empty text, length 1) until entry
  // `count - 1` of the list exists.
  void growFixStrings(std::vector<TFixString>& list, int64_t count);
};

// ---- typed values -------------------------------------------------------

// The stored value of a numeric type at a byte offset, widened to a double;
// outside the stream it reads 0.
inline double loadNumber(const ByteStream& stream, uint8_t type, int64_t offset) {
  switch (type) {
    case TypeByte: return stream.load<uint8_t>(offset);
    case TypeShort: return stream.load<int16_t>(offset);
    case TypeLong:
    case TypeDword: return stream.load<int32_t>(offset);
    case TypeWord: return stream.load<uint16_t>(offset);
    case TypeSingle: return stream.load<float>(offset);
    case TypeDouble: return stream.load<double>(offset);
    default: return 0;
  }
}

// The value rounded to single precision; a finite value beyond the single
// range raises the overflow error.
inline float toSingle(double value) {
  float rounded = static_cast<float>(value);
  if (std::isinf(rounded) && std::isfinite(value)) [[unlikely]]
    errors::overflow();
  return rounded;
}

// Stores a number with the type's conversion: integer types take the value
// truncated to 32 bits, then its low bits; single rounds. Raises the
// invalid-operation error when the value does not fit 32 bits.
inline void storeNumber(ByteStream& stream, uint8_t type, int64_t offset, double value) {
  switch (type) {
    case TypeByte: stream.store<uint8_t>(offset, static_cast<uint8_t>(truncToInt(value))); break;
    case TypeShort: stream.store<int16_t>(offset, static_cast<int16_t>(truncToInt(value))); break;
    case TypeLong:
    case TypeDword: stream.store<int32_t>(offset, truncToInt(value)); break;
    case TypeWord: stream.store<uint16_t>(offset, static_cast<uint16_t>(truncToInt(value))); break;
    case TypeSingle: stream.store<float>(offset, toSingle(value)); break;
    case TypeDouble: stream.store<double>(offset, value); break;
    default: break;
  }
}
// Stores an evaluated value into a variant cell: text for a string result,
// an extended number when it has a fractional part, else the integer.
void storeVariant(VariantCell& cell, uint8_t resultKind, const EvalResult& value);

// ---- scalars ------------------------------------------------------------

// The CallFrame of the current CallDepth; raises the list index error at
// depth 0, where there is none.
CallFrame& currentFrame(Runtime& rt);
// Makes sure the CallFrame list has at least CallDepth entries.
void ensureCallFrame(Runtime& rt);

// Stores an evaluated value into scalar i of a scope (types 0..8). Numeric
// slots take the number, string slots the text; a missing string or
// fixed-length string entry raises the list index error.
void assignScalar(Stores& stores, ScalarStores& scope, uint8_t type, int32_t variable,
                  uint8_t resultKind, const EvalResult& value);
// Global scalar (types 0..9; a variant is cell i of the variant cells).
void assignGlobal(Runtime& rt, uint8_t type, int32_t variable, uint8_t resultKind,
                  const EvalResult& value);
// Local scalar of the current CallFrame (types 0..8).
void assignLocal(Runtime& rt, uint8_t type, int32_t variable, uint8_t resultKind,
                 const EvalResult& value);

// ---- array elements -----------------------------------------------------

// Stores an evaluated value into the element at a position returned by
// ElementAddress (byte offset for numeric types, entry for the others).
// A string element beyond the end of the list extends it; a numeric one
// beyond the end of its stream grows the stream.
void assignElement(Runtime& rt, uint8_t type, int32_t position, uint8_t resultKind,
                   const EvalResult& value);

// The variant cell at an entry of the variant-cell list; raises the list
// index error outside the list.
VariantCell& variantCell(Stores& stores, int32_t cell);
// The fixed-length string element at an entry; raises outside the list.
TFixString& fixStringElement(Stores& stores, int32_t position);
// The string element at an entry, extending the list when the entry lies
// beyond its end; a negative position raises the list index error.
std::string& stringElement(Stores& stores, int32_t position);

// The list index errors of the stores: EStringListError for string lists,
// EListError for the other lists and tables.
[[noreturn]] void stringListIndexError(int64_t index);
[[noreturn]] void listIndexError(int64_t index);

}  // namespace carrier
