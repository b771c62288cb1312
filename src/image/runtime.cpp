// The Runtime's construction: the one place that makes every subsystem's
// state, so the interpreter's headers need not know their types.
#include "core/runtime.h"

#include "console/crt.h"
#include "core/program_memory.h"
#include "data/stream.h"
#include "objects/object_tables.h"
#include "objects/win32_records.h"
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
      sockets(*sockets_) {
  // Raw writes go only where the program's own stores are: the listed
  // blocks (numeric stores, memory-stream blocks, the Win32 records) and
  // what the stores hold besides.
  VisibleMemory& visible = stores.visible;
  objects.streamMemory->listBlocksIn(&visible);
  visible.add(objects.rects.get(), sizeof(RectRecord) * ObjectTables::kFixedEntries);
  visible.add(objects.notifyIcons.get(), sizeof(NotifyIconRecord) * ObjectTables::kFixedEntries);
  system.memory.limitWritesTo(&visible, [this](uint64_t address, uint64_t count) {
    return storesHold(*this, address, count);
  });
}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

}  // namespace carrier
