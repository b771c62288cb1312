// The record state that the Runtime holds: record layouts, record bytes, the
// record-instance list and the descriptors of the arrays of records. The
// operations on records are in exec/records.h.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/stores.h"

namespace carrier {

// The shape of one record layout, shared by every instance declared with it
// (the copies of an array of records share their template's). It never
// changes after the declaration.
struct RecordLayout {
  int32_t recordSize = 0;             // the byte size of one record (sum of the field sizes)
  std::vector<int32_t> fieldSizes;    // per field, in declaration order: its size in bytes
  std::vector<int64_t> fieldOffsets;  // offset of field f = sum of sizes 0..f-1; one extra entry
  std::vector<int32_t> slices;        // per array field of an array of records: one record's
                                      // share of the field array (bytes; entries for
                                      // fixed-length strings); empty for single records
  bool elementOfArray = false;        // declared as an array of records
};

// One array field: the global array holding its elements, and where the
// record holds that array's address.
struct ArrayFieldLink {
  static constexpr uint8_t kNoArray = 0xFF;  // an element type outside 14..21: nothing laid out
  int32_t array = 0;                         // the array number (the array-field-number table)
  uint8_t type = kNoArray;                   // the ValueType the array was laid out with
  int32_t wordOffset = 0;                    // where the record holds the address word
  int32_t base = 0;  // element 0 as laid out: byte offset in the element stream, or entry
};
using ArrayFieldLinks = std::vector<ArrayFieldLink>;

// The bytes of one record: one heap block of exactly the record's size, so
// that its address stays put for as long as the record is not re-declared.
class RecordBytes {
 public:
  RecordBytes() = default;
  explicit RecordBytes(int64_t size);
  RecordBytes(const RecordBytes& other);
  RecordBytes& operator=(const RecordBytes& other);
  RecordBytes(RecordBytes&&) noexcept = default;
  RecordBytes& operator=(RecordBytes&&) noexcept = default;

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  int64_t size() const { return size_; }

  // Copies count bytes at offset out of (into) the block. The part of the
  // range outside the block reads as zero bytes (is not written): a record
  // never grows after its declaration, so its address stays valid.
  void read(int64_t offset, void* into, int64_t count) const;
  void write(int64_t offset, const void* from, int64_t count);

 private:
  std::unique_ptr<uint8_t[]> data_;
  int64_t size_ = 0;
};

// A record instance.
struct TStructs {
  std::shared_ptr<const RecordLayout> layout;          // sizes, offsets, slices
  std::shared_ptr<const ArrayFieldLinks> arrayFields;  // replaced whole by a copy
  RecordBytes bytes;                                   // the record's content
  std::vector<int32_t> addressWords;  // per array field: the address the engine wrote last
  int32_t ordinal = 0;                // position in its array of records (0 for single records)

  int32_t recordSize() const { return layout ? layout->recordSize : 0; }
  int64_t fieldCount() const {
    return layout ? static_cast<int64_t>(layout->fieldSizes.size()) : 0;
  }
  int64_t arrayFieldCount() const {
    return arrayFields ? static_cast<int64_t>(arrayFields->size()) : 0;
  }
};

// The record-instance list and the descriptors of the arrays of records.
struct RecordStore {
  static constexpr int kRecordArrays = 51;     // record-array numbers 0..50
  static constexpr int kReservedRecords = 51;  // records 0..50: single records

  std::deque<TStructs> instances;  // entries never move: the list only grows
  std::array<std::unique_ptr<ArrayDescriptor>, kRecordArrays> arrays;  // base = record of element 0
};

}  // namespace carrier
