// The interpreter's way into the object system: member reads and writes,
// element indices of arrays of objects, and object declarations. The object
// subsystem implements it, and the Runtime holds the implementation, so the
// interpreter never names a subsystem.
#pragma once

#include <cstdint>

#include "core/stores.h"

namespace carrier {

class Runtime;
struct Evaluation;

class ObjectAccess {
 public:
  virtual ~ObjectAccess() = default;

  // MemberRead: a known member reads its operands and pushes exactly one
  // value; an unknown kind or member pushes nothing and reads nothing more.
  virtual void memberRead(Runtime& rt, Evaluation& ev, uint8_t kind, int32_t index,
                          uint8_t member) = 0;
  // MemberWrite: a known member reads its operands and performs the write
  // or the method call; an unknown kind or member reads nothing.
  virtual void memberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member) = 0;
  // ObjectElementIndex: the index of an element of array `array` of
  // variants (code 9), records (29) or objects of `kind`, read from the
  // subscripts at the cursor; reads nothing and gives 0 for other codes.
  virtual int32_t elementIndex(Runtime& rt, uint8_t kind, int32_t array) = 0;
  // A single declaration of an object of `kind`: reads the rest of the
  // declaration (the index, for the kinds that have one).
  virtual void declareObject(Runtime& rt, uint8_t kind) = 0;
  // Declares or re-dimensions array `array` of objects of `kind`; the
  // statement has read the dimension list and the array number.
  virtual void declareObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                                  const ArrayShape& shape) = 0;
  virtual void resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                                 const ArrayShape& shape) = 0;
};

}  // namespace carrier
