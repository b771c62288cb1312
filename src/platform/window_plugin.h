// Loading the graphical plug-in: a shared library found first in the
// folder of the running executable, then in the installed library folder,
// whose entry point makes the window system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace carrier {

// The plug-in's file name.
inline constexpr const char* kWindowPluginName = "libcarrier-qt.so";

// The folders searched, in order.
std::vector<std::string> windowPluginFolders();

// Loads the plug-in (once per process; the library is never unloaded) and
// makes a window system. Raises EExternalError naming what is missing: the
// plug-in, a library it needs (Qt), its entry point, or the ABI version.
std::unique_ptr<WindowSystem> loadWindowPlugin();

// Sets up the environment for the plug-in before it starts: the offscreen
// platform when there is no display (no DISPLAY and no WAYLAND_DISPLAY),
// and offscreen as the fall-back of a display that cannot be reached.
void prepareWindowPluginEnvironment();

}  // namespace carrier
