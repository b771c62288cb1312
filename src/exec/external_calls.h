// The interpreter's way into calls of external libraries. The Runtime
// holds the implementation the binding layer chose.
#pragma once

namespace carrier {

class Runtime;

class ExternalCalls {
 public:
  virtual ~ExternalCalls() = default;

  // ExternalProcedureCall: reads one procedure-form external call record at
  // the cursor and makes the call.
  virtual void procedureCall(Runtime& rt) = 0;
  // ExternalFunctionCall: reads one function-form external call record at
  // the cursor and leaves the result in ScratchResult.
  virtual void functionCall(Runtime& rt) = 0;
};

}  // namespace carrier
