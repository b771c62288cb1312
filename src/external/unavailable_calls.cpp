#include "external/unavailable_calls.h"

#include "support/errors.h"

namespace carrier {

void UnavailableExternalCalls::procedureCall(Runtime&) {
  raiseError(ErrorClass::EExternalError, "External library calls are not available");
}

void UnavailableExternalCalls::functionCall(Runtime&) {
  raiseError(ErrorClass::EExternalError, "External library calls are not available");
}

}  // namespace carrier
