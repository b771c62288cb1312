// The Runtime's construction: the one place that makes every subsystem's
// state, so the interpreter's headers need not know their types.
#include "core/runtime.h"

#include "console/crt.h"
#include "objects/object_tables.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/sockets.h"
#include "platform/terminal/console_host.h"
#include "statements/system.h"

namespace carrier {

Runtime::Runtime(HostIo handles)
    : systemState_(std::make_unique<SystemState>()),
      objectTables_(std::make_unique<ObjectTables>()),
      consoleHost_(std::make_unique<ConsoleHost>(handles.out, handles.in)),
      crt_(std::make_unique<Crt>()),
      ports_(std::make_unique<PortSpace>(consoleHost_.get())),
      printer_(std::make_unique<PrinterOutput>()),
      sockets_(std::make_unique<Sockets>()),
      system(*systemState_),
      objects(*objectTables_),
      io(handles),
      console(*consoleHost_),
      crt(*crt_),
      ports(*ports_),
      printer(*printer_),
      sockets(*sockets_) {}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

}  // namespace carrier
