#include "platform/window_plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "support/errors.h"

#ifndef CARRIER_PLUGIN_INSTALL_DIR
#define CARRIER_PLUGIN_INSTALL_DIR "/usr/local/lib/carrier"
#endif

namespace carrier {
namespace {

using Entry = WindowSystem* (*)(int32_t abi);
using AbiQuery = int32_t (*)();

std::string executableFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, static_cast<size_t>(n));
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

[[noreturn]] void refuse(const std::string& what) {
  raiseError(ErrorClass::EExternalError, "The window system cannot be loaded: " + what);
}

// The library handle, once loaded: dlopen keeps one per process anyway, and
// Qt must not be unloaded while its threads or static objects live.
void* openPlugin() {
  static void* handle = nullptr;
  if (handle != nullptr) return handle;
  std::string searched;
  for (const std::string& folder : windowPluginFolders()) {
    std::string path = folder + "/" + kWindowPluginName;
    if (!searched.empty()) searched += ", ";
    searched += folder;
    if (!exists(path)) continue;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // The file is there: a library it needs (Qt) is not, or it is broken.
      const char* why = dlerror();
      refuse(path + ": " + (why != nullptr ? why : "unknown loader error"));
    }
    return handle;
  }
  refuse(std::string(kWindowPluginName) + " not found (searched " + searched + ")");
}

}  // namespace

std::vector<std::string> windowPluginFolders() {
  std::vector<std::string> folders;
  std::string own = executableFolder();
  if (!own.empty()) folders.push_back(own);
  folders.emplace_back(CARRIER_PLUGIN_INSTALL_DIR);
  return folders;
}

void prepareWindowPluginEnvironment() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  bool chosen = platform != nullptr && *platform != '\0';
  if (set("DISPLAY") || set("WAYLAND_DISPLAY")) {
    // A display that cannot be reached would make Qt abort: the offscreen
    // platform is the last choice of the list.
    if (!chosen)
      setenv("QT_QPA_PLATFORM", set("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen",
             1);
    return;
  }
  // Without a display Qt would abort; an offscreen choice of the caller's
  // own (with its options) stays.
  if (!chosen || std::string_view(platform).substr(0, 9) != "offscreen")
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::unique_ptr<WindowSystem> loadWindowPlugin() {
  void* handle = openPlugin();
  auto abi = reinterpret_cast<AbiQuery>(dlsym(handle, "carrierWindowSystemAbi"));
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kWindowSystemEntry));
  if (abi == nullptr || entry == nullptr)
    refuse(std::string(kWindowPluginName) + " has no entry point " + kWindowSystemEntry);
  if (abi() != kWindowSystemAbi)
    refuse(std::string(kWindowPluginName) + " is built for interface version " +
           std::to_string(abi()) + ", the engine needs " + std::to_string(kWindowSystemAbi));
  prepareWindowPluginEnvironment();
  WindowSystem* made = entry(kWindowSystemAbi);
  if (made == nullptr)
    refuse(std::string(kWindowPluginName) + " could not start the window system");
  return std::unique_ptr<WindowSystem>(made);
}

}  // namespace carrier
