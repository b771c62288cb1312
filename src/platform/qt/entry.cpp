// The plug-in's entry points: its interface version and the factory of
// the window system, which starts the one QApplication of the process.
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <string>

#include "platform/window_system.h"
#include "qt_window_system.h"

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// Qt's notes about what the headless platform lacks, and about a missing
// runtime folder, say nothing a program's user could act on; everything
// else Qt reports goes on to its own handler.
void filterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg &&
      (message.startsWith(QLatin1String("This plugin does not support")) ||
       message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))))
    return;
  if (qtDefaultHandler != nullptr) qtDefaultHandler(type, context, message);
}

// The application's private argv: the program name alone, so that no
// argument of the user's program reaches Qt's own option parsing.
void ensureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  qtDefaultHandler = qInstallMessageHandler(filterQtMessages);
  static int argc = 1;
  static std::string name = [] {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("carrier");
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
  }();
  static char* argv[] = {name.data(), nullptr};
  auto* app = new QApplication(argc, argv);  // lives for the rest of the process
  app->setQuitOnLastWindowClosed(false);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t carrierWindowSystemAbi() {
  return carrier::kWindowSystemAbi;
}

extern "C" __attribute__((visibility("default"))) carrier::WindowSystem* carrierCreateWindowSystem(
    int32_t abi) {
  if (abi != carrier::kWindowSystemAbi) return nullptr;
  ensureApplication();
  return new carrier::qt::QtWindowSystem();
}
