// The window system on Qt Widgets: one widget per engine window handle,
// menus as QMenu and QAction, message boxes on QMessageBox, and the message
// pump driven from Qt's event loop.
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "carrier_window.h"
#include "platform/message_pump.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QEventLoop;

namespace carrier::qt {

class QtWindowSystem final : public WindowSystem, public PumpDriver {
 public:
  QtWindowSystem();
  ~QtWindowSystem() override;

  // Hands an event to the engine's sink; wakes a wait in progress.
  bool deliver(const WindowEvent& event);
  const TextCodec& codec() const { return ansiCodec(); }
  // The offscreen platform: no display at all.
  static bool offscreen();

  // WindowSystem.
  bool hasCapability(WindowCapability capability) const override;
  bool createWindow(int32_t window, const WindowRequest& request) override;
  bool destroyWindow(int32_t window) override;
  bool showWindow(int32_t window) override;
  bool hideWindow(int32_t window) override;
  bool setBounds(int32_t window, const WindowBounds& bounds) override;
  bool setCaption(int32_t window, std::string_view caption) override;
  bool invalidate(int32_t window, const std::optional<WindowRect>& area) override;
  bool setStyle(int32_t window, uint32_t style, uint32_t exStyle) override;
  bool setEnabled(int32_t window, bool enabled) override;
  bool setWindowState(int32_t window, int32_t state) override;
  bool setModal(int32_t window, bool modal) override;
  bool setOwner(int32_t window, int32_t owner) override;
  bool isVisible(int32_t window) override;
  bool activate(int32_t window) override;
  bool startSystemMove(int32_t window) override;
  bool setRaster(int32_t window, const Raster* raster) override;
  bool setCursor(int32_t window, int32_t cursor) override;
  void setApplicationCursor(int32_t cursor) override;
  bool setToolTip(int32_t window, std::string_view text) override;
  bool makeMdiFrame(int32_t window) override;
  bool attachMdiChild(int32_t child, int32_t frame) override;
  bool arrangeMdi(int32_t frame, MdiArrange how) override;
  int32_t mdiChildCount(int32_t frame) override;
  void setEventSink(WindowEventSink* sink) override { sink_ = sink; }
  PumpDriver* pumpDriver() override { return this; }
  void setIdleWork(std::function<void()> work) override { idleWork_ = std::move(work); }
  std::optional<ScreenPoint> cursorPosition() override;
  bool createMenu(int32_t menu, bool popup) override;
  bool destroyMenu(int32_t menu) override;
  bool insertMenuItem(int32_t menu, int32_t position, const MenuItemRequest& item) override;
  bool attachMenu(int32_t window, int32_t menu) override;
  int32_t messageBox(int32_t owner, std::string_view caption, std::string_view text,
                     uint32_t style) override;
  std::optional<ScreenInfo> screen() const override;
  bool setClipboardText(std::string_view text) override;
  std::optional<std::string> clipboardText() override;
  std::vector<uint32_t> clipboardFormats() override;
  std::vector<std::string> printerNames() override;
  int32_t defaultPrinter() override;

  // PumpDriver.
  WaitResult wait(std::span<pollfd> fds, int timeoutMs) override;
  void processOwnEvents() override;

 private:
  struct Window {
    QPointer<CarrierWindow> widget;
    QPointer<QMdiArea> mdi;       // set for an MDI frame
    QPointer<QMdiSubWindow> sub;  // set for an MDI child
    QPointer<QMenuBar> menuBar;
    int32_t parent = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
  };
  Window* find(int32_t window);
  QWidget* outer(Window& w);  // the widget that is the window on screen
  QString text(std::string_view bytes) const;
  std::string bytes(const QString& text) const;
  void applyFlags(Window& w);

  WindowEventSink* sink_ = nullptr;
  std::function<void()> idleWork_;
  std::map<int32_t, Window> windows_;
  std::map<int32_t, QPointer<QMenu>> menus_;
  std::map<QString, uint32_t> registeredFormats_;
  uint32_t nextFormat_ = 0xC000;
  QEventLoop* waiting_ = nullptr;  // the wait in progress, quit by deliver
  bool applicationCursor_ = false;
};

}  // namespace carrier::qt
