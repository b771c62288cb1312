#include "exec/runtime.h"

#include "external/unavailable_calls.h"
#include "objects/table_object_access.h"

namespace carrier {

Runtime::Runtime(HostIo handles)
    : io(handles),
      console(handles.out, handles.in),
      objectAccess(std::make_unique<TableObjectAccess>()),
      externalCalls(std::make_unique<UnavailableExternalCalls>()) {}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

}  // namespace carrier
