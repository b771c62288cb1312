// Records: the record instances (TStructs), their layout, declarations of
// records and arrays of records, field stores and whole-record copies.
//
// A record instance is a block of bytes laid out field after field, so that
// it can be handed whole to external code and copied in one step. Every
// instance, single or array element, is an entry of the record-instance
// list, addressed by its record number. Records 0..50 are reserved for
// single records; arrays of records are appended after them.
//
// Field codes (declarations and field stores):
//   1 byte (1)  2 short (2)  4 word (2)  3 long (4)  5 dword (4)  6 single (4)
//   7 double (8)  8 fixed-length string of length L (L bytes, space-filled)
//   0 array field, declarations only: 4 bytes holding the memory address of
//     the field array's element 0 (for fixed-length strings its entry number)
//   14..21 an element of an array field, field stores and reads only:
//     ValueType code - 13 (14 byte ... 20 double, 21 fixed-length string)
// Field numbers count every field for the plain codes and array fields only
// for the array-field elements.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/record_state.h"
#include "core/stores.h"

namespace carrier {

class Runtime;

// ---- looking records up ---------------------------------------------------

// Record r; a number outside the list raises the list index error.
TStructs& recordAt(Runtime& rt, int64_t record);

// The descriptor of array of records a (a copy; zero while undeclared). An
// array number outside 0..50 raises the list index error.
ArrayDescriptor recordArrayDescriptor(const Runtime& rt, int32_t array);

// Reads a count byte n and n subscript expressions and gives the element's
// linear position: base + sum of (x_k + offset_k) x S(k+1) over the first
// n - 1 subscripts + (x_n + offset_n), summed in extended precision from the
// unconverted subscripts. The last subscript is always read: a count of 0
// reads one subscript, as a count of 1 does.
long double recordElementSum(Runtime& rt, int32_t array);
// The record number of an element as statements and declarations address it
// (the sum truncated once), and as the operand tokens do (rounded, halves
// to even).
int32_t recordElementTruncated(Runtime& rt, int32_t array);
int32_t recordElementRounded(Runtime& rt, int32_t array);

// ---- field access -----------------------------------------------------------

// The byte offset of field f; raises the list index error for a field
// number outside the record's fields.
int64_t fieldOffset(const TStructs& record, int32_t field);
// The size of field f; raises as fieldOffset.
int32_t fieldSize(const TStructs& record, int32_t field);

// One array field of a record: the array that holds its elements and the
// record's share of it.
struct RecordArrayField {
  int32_t array = 0;     // the global array of the field's elements
  bool inArray = false;  // the record is an element of an array of records
  int32_t ordinal = 0;   // its position in the array of records
  int32_t slice = 0;     // one record's share: bytes (numeric) or entries (fixed-length strings)
  // How far this record's share lies from the array's start (ordinal x slice).
  int32_t shift() const {
    return static_cast<int32_t>(static_cast<uint32_t>(ordinal) * static_cast<uint32_t>(slice));
  }
};
// Array field f of record r (f counts array fields only); raises the list
// index error for a missing record or array field.
RecordArrayField recordArrayField(Runtime& rt, int32_t record, int32_t field);

// The element position of array field f of a record: reads the subscripts
// (as the element addresser of the ValueType reads them) and moves the
// position to the record's share. Raises for a missing array field.
int32_t arrayFieldElement(Runtime& rt, int32_t record, uint8_t type, int32_t field);

// NOTE: the element stores are memory blocks that move when they grow, so
// the address an array field's word holds goes stale. The words are brought
// up to date whenever a record's bytes are read or handed out: a word that
// still holds the address the engine wrote is rewritten with the current
// one; a word the program has overwritten keeps its value.
void refreshAddressWords(Runtime& rt, TStructs& record);

// The record size of record r.
int32_t recordSizeOf(Runtime& rt, int32_t record);
// The program-visible address of record r's first byte (0 for a record
// without bytes), with its address words brought up to date. Raises when
// the address does not fit 32 bits.
int32_t recordBytesAddress(Runtime& rt, int32_t record);

// The field store into record r after its number: b field code, w field
// number, [subscripts for an array-field element], E.
void storeRecordField(Runtime& rt, int32_t record);

// ---- statements -------------------------------------------------------------

void execRecord(Runtime& rt);                    // OpRecord: b form (0 declare, 63 field store)
void execAssignRecordElementField(Runtime& rt);  // OpAssignRecordElementField
void execCopyRecord(Runtime& rt);                // OpCopyRecord
void execCopyRecordElement(Runtime& rt);         // OpCopyRecordElement

}  // namespace carrier
