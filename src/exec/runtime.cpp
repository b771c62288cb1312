#include "exec/runtime.h"

namespace carrier {

Runtime::Runtime(HostIo handles) : io(handles), console(handles.out, handles.in) {}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

}  // namespace carrier
