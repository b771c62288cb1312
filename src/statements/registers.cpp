#include "statements/registers.h"

#include "expr/evaluator.h"

namespace carrier {
namespace {

// Sets one register's half chosen by the result kind; the other half keeps
// its content.
void storeValue(Runtime& rt, EvalResult& target) {
  bool isString = evaluateScratch(rt) == kStringResult;
  rt.valueIsString = isString;
  if (isString)
    target.text = rt.scratch.text;
  else
    target.number = rt.scratch.number;
}

}  // namespace

void execStoreValueA(Runtime& rt) {
  storeValue(rt, rt.valueA);
}
void execStoreValueB(Runtime& rt) {
  storeValue(rt, rt.valueB);
}

void execRestoreData(Runtime& rt) {
  int32_t offset = rt.code.readInt();
  rt.image.dataCursor = rt.image.dataBase + offset;
}

}  // namespace carrier
