// The external calls of an engine without a foreign-call back end: every
// call raises EExternalError.
#pragma once

#include "exec/external_calls.h"

namespace carrier {

// Raises EExternalError "External library calls are not available" before
// reading the call record: the error ends the statement.
class UnavailableExternalCalls final : public ExternalCalls {
 public:
  void procedureCall(Runtime& rt) override;
  void functionCall(Runtime& rt) override;
};

}  // namespace carrier
