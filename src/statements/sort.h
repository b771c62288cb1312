// Array sorting: SubSortArray sorts a contiguous range of one element store
// in place, ascending or descending. The range may cover part of an array,
// a whole array, or the elements of several arrays laid out one after
// another.
#pragma once

#include <cstdint>

#include "core/runtime.h"

namespace carrier {

// b ValueType, w array, subscripts (first element); b ValueType, w array,
// subscripts (last element); E order (low 8 bits of the truncated value:
// 0 ascending, anything else descending). The second ValueType picks the
// store and the comparison; a ValueType outside 0..8 sorts nothing, but its
// subscript list is still read, so the cursor stays in step.
void execSortArray(Runtime& rt);

// Sorts the elements of the element store of a ValueType (0..8) between two
// store positions, both included: byte offsets for the numeric types (steps
// of one element width from each end), entry numbers for the string and
// fixed-length string lists. The partition scheme is the engine's own: the
// first element is the pivot, elements equal to it end up on its right.
// Elements of the range that lie outside the store are left out: nothing
// outside the store is read or written, and the store does not grow. Any
// other ValueType, or first >= last, sorts nothing.
void sortElements(Stores& stores, uint8_t type, int64_t first, int64_t last, bool descending);

}  // namespace carrier
