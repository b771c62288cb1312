#include "objects/window_host.h"

#include "core/runtime.h"

namespace carrier {

// FIXME: loads the console-only back end until the graphical plug-in exists.
WindowSystem& requireWindowSystem(Runtime& rt) { return rt.windowSystem(); }

}  // namespace carrier
