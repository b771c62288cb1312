#include "objects/table_object_access.h"

#include "objects/members.h"
#include "objects/object_tables.h"

namespace carrier {

void TableObjectAccess::memberRead(Runtime& rt, Evaluation& ev, uint8_t kind, int32_t index,
                                   uint8_t member) {
  MemberRead(rt, ev, kind, index, member);
}

void TableObjectAccess::memberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member) {
  MemberWrite(rt, kind, index, member);
}

int32_t TableObjectAccess::elementIndex(Runtime& rt, uint8_t kind, int32_t array) {
  return ObjectElementIndex(rt, kind, array);
}

void TableObjectAccess::declareObject(Runtime& rt, uint8_t kind) {
  carrier::declareObject(rt, kind);
}

void TableObjectAccess::declareObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                                           const ArrayShape& shape) {
  carrier::declareObjectArray(rt, kind, array, shape);
}

void TableObjectAccess::resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                                          const ArrayShape& shape) {
  carrier::resizeObjectArray(rt, kind, array, shape);
}

}  // namespace carrier
