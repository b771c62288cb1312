// Declarations and stores: SubDeclare, OpAssignGlobal, OpAssignLocal,
// OpAssignGlobalElement, SubResizeArray and SubFillArray, and the shared
// pieces other declarations use (the dimension list, laying out an array).
#pragma once

#include <cstdint>

#include "core/runtime.h"
#include "core/stores.h"

namespace carrier {

// Reads a dimension list (per dimension: E bound, b range marker 9 then E
// upper bound, b continuation, 11 ends) and computes the shape: offsets,
// S words and the element count T. More than five dimensions raise an
// error.
ArrayShape readDimensionList(Runtime& rt);

// Lays out array a of ValueType t (0..9) with a shape at the end of the
// type's element store and points its descriptor at it. For a fixed-length
// string array the length is evaluated from the cursor. Returns the new
// descriptor.
const ArrayDescriptor& layOutArray(Runtime& rt, uint8_t type, int32_t array,
                                   const ArrayShape& shape);

// Statement handlers.
void execDeclare(Runtime& rt);        // SubDeclare
void execResizeArray(Runtime& rt);    // SubResizeArray
void execFillArray(Runtime& rt);      // SubFillArray
void execAssignGlobal(Runtime& rt);   // OpAssignGlobal
void execAssignLocal(Runtime& rt);    // OpAssignLocal
void execAssignElement(Runtime& rt);  // OpAssignGlobalElement

}  // namespace carrier
