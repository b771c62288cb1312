// Object declarations as the declaration statements see them, until the
// object tables exist: the operands are read exactly as the object forms
// give them, so the cursor stays in step, and nothing is created.
// FIXME: the object tables replace these three functions.
#include "exec/declare.h"

namespace carrier {
namespace {

// The kinds whose single declaration names an object index; every other
// code reads nothing further.
bool hasSingleDeclaration(uint8_t kind) {
  switch (kind) {
    case 30: case 34: case 36: case 37: case 38: case 46: case 47: case 48: case 49:
    case 50: case 52: case 65: case 66: case 68: case 71: case 74: case 84: case 86:
      return true;
    default:
      return false;
  }
}

}  // namespace

void declareObject(Runtime& rt, uint8_t kind) {
  if (hasSingleDeclaration(kind)) rt.code.readShort();  // the object index
}

void declareObjectArray(Runtime&, uint8_t, int32_t, const ArrayShape&) {}

void resizeObjectArray(Runtime&, uint8_t, int32_t, const ArrayShape&) {}

}  // namespace carrier
