// The widget of one engine window: it shows the window's raster (or its
// background) and turns Qt's events into the engine's window events.
#pragma once

#include <QRegion>
#include <QWidget>
#include <cstdint>

namespace carrier {
class Raster;
class WindowEventSink;
struct WindowEvent;
}  // namespace carrier

namespace carrier::qt {

class QtWindowSystem;

class CarrierWindow final : public QWidget {
 public:
  CarrierWindow(QtWindowSystem& system, int32_t handle, QWidget* parent);

  int32_t handle() const { return handle_; }
  void setRaster(const Raster* raster) { raster_ = raster; }
  void setBackground(uint32_t colorref) { background_ = colorref; }
  // Repaints area from the raster only: the engine's own drawing, no
  // expose for the program.
  void composite(const QRect& area);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool send(const WindowEvent& event);
  void mouse(QMouseEvent* event, int type);

  QtWindowSystem& system_;
  int32_t handle_;
  const Raster* raster_ = nullptr;
  uint32_t background_ = 0xF0F0F0;
  QRegion composited_;  // areas asked for by the engine, not exposed
};

}  // namespace carrier::qt
