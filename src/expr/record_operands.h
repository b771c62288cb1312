// The record operand tokens: fields of records and of elements of arrays of
// records, record sizes and the addresses of records' bytes.
#pragma once

#include <cstdint>

#include "expr/evaluator.h"

namespace carrier {

// A field value of record r after its number: b field code, w field number,
// [subscripts for an array-field element]; pushes it. Codes 1..7 push the
// number at the field's offset, 8 the field's bytes as a string, 14..21 the
// array field's element (a fixed-length string element as its bare text);
// codes 0 and 9..13 (and any other) push nothing.
void pushRecordField(Runtime& rt, Evaluation& ev, int32_t record);

// TokRecordField: w record, b 1 (any other value ends the token), then the
// field form.
void tokRecordField(Runtime& rt, Evaluation& ev);
// TokRecordElementField: w record array, b n, n E (the record number is
// the sum rounded), then the field form.
void tokRecordElementField(Runtime& rt, Evaluation& ev);
// TokRecordSize: b form, w number; for a form other than 37 the number is
// a record array and b n, n E select the element.
void tokRecordSize(Runtime& rt, Evaluation& ev);
// TokRecordAddress: w record: the address of its first byte.
void tokRecordAddress(Runtime& rt, Evaluation& ev);
// TokRecordElementAddress: w record array, b n, n E.
void tokRecordElementAddress(Runtime& rt, Evaluation& ev);

}  // namespace carrier
