// The graphical back end on demand: the statements, members and functions
// that need windows, dialogs, the screen, the clipboard or the printer ask
// for it here, and the first such request loads it. Everything else (timers,
// the message statements) uses the message pump and never loads it.
#pragma once

namespace carrier {

class Runtime;
class WindowSystem;

// The window system, loaded on first use; raises a clear error naming what
// is missing when it cannot be loaded.
WindowSystem& requireWindowSystem(Runtime& rt);

}  // namespace carrier
