// qtraw: the raw library figure beside formstart. It dlopens a library
// linked to Qt that starts a QApplication and makes one widget, prints its
// line and ends, as the engine's first graphical statement does without
// the engine.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int, char** argv) {
  // As the engine does: no display, the offscreen platform.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string self = argv[0];
  std::string folder = self.substr(0, self.rfind('/') + 1);
  void* library = dlopen((folder + "libcarrier-qtraw.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "qtraw: %s\n", dlerror());
    return 1;
  }
  auto start = reinterpret_cast<int (*)()>(dlsym(library, "qtrawStart"));
  std::printf("qtraw %d\n", start != nullptr ? start() : 0);
  std::fflush(stdout);
  return 0;
}
