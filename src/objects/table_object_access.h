// The object system behind the interpreter's ObjectAccess: the kinds'
// member tables and the object tables of the Runtime.
#pragma once

#include "exec/object_access.h"

namespace carrier {

// Forwards to MemberRead, MemberWrite, ObjectElementIndex and the object
// declarations; all state lives in the Runtime.
class TableObjectAccess final : public ObjectAccess {
 public:
  void memberRead(Runtime& rt, Evaluation& ev, uint8_t kind, int32_t index,
                  uint8_t member) override;
  void memberWrite(Runtime& rt, uint8_t kind, int32_t index, uint8_t member) override;
  int32_t elementIndex(Runtime& rt, uint8_t kind, int32_t array) override;
  void declareObject(Runtime& rt, uint8_t kind) override;
  void declareObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                          const ArrayShape& shape) override;
  void resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array,
                         const ArrayShape& shape) override;
};

}  // namespace carrier
