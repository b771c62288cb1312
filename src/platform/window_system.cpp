/*
 * Allocates a window system without windows and hands the caller ownership.
 */
#include "platform/window_system.h"

namespace carrier {

std::unique_ptr<WindowSystem> makeConsoleWindowSystem() {
  return std::make_unique<ConsoleWindowSystem>();
}

}  // namespace carrier
