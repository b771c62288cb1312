#include "objects/window_host.h"

#include <exception>

#include "core/runtime.h"
#include "platform/message_pump.h"
#include "platform/metrics.h"
#include "platform/window_plugin.h"
#include "platform/window_system.h"
#include "support/errors.h"

namespace carrier {

WindowSystem& requireWindowSystem(Runtime& rt) {
  if (rt.windows != nullptr && rt.windows->hasCapability(WindowCapability::Windows))
    return *rt.windows;
  // A run without a window system (the fuzz target: a modal form there
  // would wait for a user for ever) refuses it clearly.
  if (!rt.policy.allowWindowSystem)
    raiseError(ErrorClass::EExternalError, "The window system is not available in this run");
  std::unique_ptr<WindowSystem> loaded = loadWindowPlugin();
  rt.windows = std::move(loaded);
  if (std::optional<ScreenInfo> screen = rt.windows->screen())
    rt.metrics.setScreenSize(screen->width, screen->height);
  rt.pump.installDriver(rt.windows->pumpDriver());
  // While a message box's own loop runs, the pump goes on; nothing may
  // leave into Qt's frames, so an error waits for the statement that
  // opened the box.
  Runtime* owner = &rt;
  rt.windows->setIdleWork([owner] {
    try {
      owner->pump.processPending();
    } catch (...) {
      if (!owner->pendingEventError) owner->pendingEventError = std::current_exception();
    }
  });
  return *rt.windows;
}

}  // namespace carrier
