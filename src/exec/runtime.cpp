#include "exec/runtime.h"

namespace carrier {

Runtime::Runtime(HostIo handles) : io(handles), console(handles.out) {}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

}  // namespace carrier
