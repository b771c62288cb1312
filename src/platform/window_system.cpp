#include "platform/window_system.h"

#include <algorithm>

namespace carrier {
namespace {

class ConsoleWindowSystem final : public WindowSystem {
 public:
  bool hasCapability(WindowCapability) const override { return false; }

  bool createWindow(int32_t, const WindowSpec&) override { return false; }
  bool destroyWindow(int32_t) override { return false; }
  bool showWindow(int32_t) override { return false; }
  bool hideWindow(int32_t) override { return false; }
  bool setBounds(int32_t, const WindowBounds&) override { return false; }
  bool setCaption(int32_t, std::string_view) override { return false; }
  bool invalidate(int32_t, const std::optional<WindowRect>&) override { return false; }
  bool setStyle(int32_t, uint32_t, uint32_t) override { return false; }
  bool setEnabled(int32_t, bool) override { return false; }
  bool setWindowState(int32_t, int32_t) override { return false; }
  bool setModal(int32_t, bool) override { return false; }
  bool setOwner(int32_t, int32_t) override { return false; }
  bool isVisible(int32_t) override { return false; }
  bool activate(int32_t) override { return false; }
  bool startSystemMove(int32_t) override { return false; }
  bool setRaster(int32_t, const Raster*) override { return false; }
  bool setCursor(int32_t, int32_t) override { return false; }
  void setApplicationCursor(int32_t) override {}
  bool setToolTip(int32_t, std::string_view) override { return false; }

  bool makeMdiFrame(int32_t) override { return false; }
  bool attachMdiChild(int32_t, int32_t) override { return false; }
  bool arrangeMdi(int32_t, MdiArrange) override { return false; }
  int32_t mdiChildCount(int32_t) override { return 0; }

  void setEventSink(WindowEventSink*) override {}
  PumpDriver* pumpDriver() override { return nullptr; }
  void setIdleWork(std::function<void()>) override {}
  std::optional<ScreenPoint> cursorPosition() override { return std::nullopt; }

  bool createMenu(int32_t, bool) override { return false; }
  bool destroyMenu(int32_t) override { return false; }
  bool insertMenuItem(int32_t, int32_t, const MenuItemSpec&) override { return false; }
  bool attachMenu(int32_t, int32_t) override { return false; }

  int32_t messageBox(int32_t, std::string_view, std::string_view, uint32_t) override { return 0; }

  std::optional<ScreenInfo> screen() const override { return std::nullopt; }

  bool setClipboardText(std::string_view) override { return false; }
  std::optional<std::string> clipboardText() override { return std::nullopt; }
  std::vector<uint32_t> clipboardFormats() override { return {}; }

  std::vector<std::string> printerNames() override { return {}; }
  int32_t defaultPrinter() override { return -1; }
};

}  // namespace

std::unique_ptr<WindowSystem> makeConsoleWindowSystem() {
  return std::make_unique<ConsoleWindowSystem>();
}

}  // namespace carrier
