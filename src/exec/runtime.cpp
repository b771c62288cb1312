#include "exec/runtime.h"

#include "platform/automation.h"
#include "platform/window_system.h"

namespace carrier {

Runtime::Runtime(HostIo handles)
    : audio(makeConsoleAudio()),
      automation(makeConsoleAutomation()),
      io(handles),
      console(handles.out, handles.in) {
  console.setPump(&pump);
  sockets.setPump(&pump);
}

Runtime::~Runtime() = default;

void Runtime::flushOutput() { console.flush(); }

WindowSystem& Runtime::windowSystem() {
  if (windows == nullptr) windows = makeConsoleWindowSystem();
  return *windows;
}

}  // namespace carrier
