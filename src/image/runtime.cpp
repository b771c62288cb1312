// The Runtime's construction: the one place that makes every subsystem's
// state, so the interpreter's headers need not know their types.
#include "core/runtime.h"

#include <cstdlib>
#include <cstring>

#include "console/crt.h"
#include "core/program_memory.h"
#include "data/stream.h"
#include "exec/blocks.h"
#include "exec/external_calls.h"
#include "exec/object_access.h"
#include "external/unavailable_calls.h"
#include "objects/application.h"
#include "objects/event_state.h"
#include "objects/object_tables.h"
#include "objects/table_object_access.h"
#include "objects/win32_records.h"
#include "platform/audio.h"
#include "platform/automation.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/metrics.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/sockets.h"
#include "platform/terminal/console_host.h"
#include "platform/window_system.h"
#include "statements/system.h"

namespace carrier {

Runtime::Runtime(HostIo hostIo)
    : systemState_(std::make_unique<SystemState>()),
      handleTable_(std::make_unique<HandleTable>()),
      messagePump_(std::make_unique<MessagePump>(*handleTable_)),
      systemMetrics_(std::make_unique<SystemMetrics>()),
      eventState_(std::make_unique<EventState>()),
      applicationState_(std::make_unique<ApplicationState>()),
      objectTables_(std::make_unique<ObjectTables>()),
      consoleHost_(std::make_unique<ConsoleHost>(hostIo.out, hostIo.in)),
      crt_(std::make_unique<Crt>()),
      speakerTone_(std::make_unique<SpeakerTone>(audio, *consoleHost_)),
      ports_(std::make_unique<PortSpace>(speakerTone_.get())),
      printer_(std::make_unique<PrinterOutput>()),
      sockets_(std::make_unique<Sockets>()),
      system(*systemState_),
      handles(*handleTable_),
      pump(*messagePump_),
      metrics(*systemMetrics_),
      audio(makeConsoleAudio()),
      automation(makeConsoleAutomation()),
      events(*eventState_),
      application(*applicationState_),
      objects(*objectTables_),
      io(hostIo),
      console(*consoleHost_),
      crt(*crt_),
      ports(*ports_),
      printer(*printer_),
      sockets(*sockets_),
      objectAccess(std::make_unique<TableObjectAccess>()),
      externalCalls(std::make_unique<UnavailableExternalCalls>()) {
  console.setPump(&pump);
  sockets.setPump(&pump);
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
  const char* translation = std::getenv("CARRIER_TRANSLATE");
  translate = translation == nullptr || std::strcmp(translation, "0") != 0;
}

Runtime::~Runtime() {
  // The objects and their windows go while the window system they were made
  // by still exists; the pump stops being driven by it first.
  pump.installDriver(nullptr);
  objectTables_.reset();
  windows.reset();
}

void Runtime::flushOutput() {
  console.flush();
}

WindowSystem& Runtime::windowSystem() {
  if (windows == nullptr) windows = makeConsoleWindowSystem();
  return *windows;
}

}  // namespace carrier
