#include "carrier_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindowStateChangeEvent>

#include "key_table.h"
#include "platform/raster/raster.h"
#include "platform/text_codec.h"
#include "platform/window_events.h"
#include "qt_window_system.h"

namespace carrier::qt {
namespace {

uint32_t modifiersOf(Qt::KeyboardModifiers m) {
  uint32_t bits = 0;
  if (m & Qt::ShiftModifier) bits |= kModShift;
  if (m & Qt::ControlModifier) bits |= kModCtrl;
  if (m & Qt::AltModifier) bits |= kModAlt;
  return bits;
}

uint32_t buttonsOf(Qt::MouseButtons b) {
  uint32_t bits = 0;
  if (b & Qt::LeftButton) bits |= 1;
  if (b & Qt::RightButton) bits |= 2;
  if (b & Qt::MiddleButton) bits |= 4;
  return bits;
}

int32_t buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return kButtonRight;
    case Qt::MiddleButton: return kButtonMiddle;
    default: return kButtonLeft;
  }
}

QColor colourOf(uint32_t colorref) {
  return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                static_cast<int>((colorref >> 16) & 0xFF));
}

}  // namespace

CarrierWindow::CarrierWindow(QtWindowSystem& system, int32_t handle, QWidget* parent)
    : QWidget(parent), system_(system), handle_(handle) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Only new or uncovered areas are exposed; the raster keeps the rest.
  setAttribute(Qt::WA_StaticContents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CarrierWindow::send(const WindowEvent& event) {
  return system_.deliver(event);
}

void CarrierWindow::composite(const QRect& area) {
  // A hidden window is painted whole when it shows, as an expose.
  if (!isVisible()) return;
  composited_ += area;
  update(area);
}

void CarrierWindow::paintEvent(QPaintEvent* event) {
  QRegion exposed = event->region().subtracted(composited_);
  composited_ = QRegion();
  if (!exposed.isEmpty()) {
    QRect r = exposed.boundingRect();
    WindowEvent e;
    e.type = WindowEventType::Paint;
    e.window = handle_;
    e.left = r.left();
    e.top = r.top();
    e.width = r.width();
    e.height = r.height();
    send(e);
  }
  QPainter painter(this);
  QRect area = event->rect();
  if (raster_ != nullptr && raster_->width() > 0 && raster_->height() > 0) {
    QImage image(reinterpret_cast<const uchar*>(raster_->data()), raster_->width(),
                 raster_->height(), raster_->width() * 4, QImage::Format_RGB32);
    QRect inside = area.intersected(image.rect());
    if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), image, inside);
    QRegion rest = QRegion(area).subtracted(QRegion(image.rect()));
    for (const QRect& r : rest) painter.fillRect(r, colourOf(background_));
  } else {
    painter.fillRect(area, colourOf(background_));
  }
}

void CarrierWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  WindowEvent e;
  e.type = WindowEventType::Resize;
  e.window = handle_;
  e.width = width();
  e.height = height();
  send(e);
}

void CarrierWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  WindowEvent e;
  e.type = WindowEventType::Moved;
  e.window = handle_;
  QPoint at = isWindow() ? geometry().topLeft() : pos();
  e.left = at.x();
  e.top = at.y();
  send(e);
}

void CarrierWindow::closeEvent(QCloseEvent* event) {
  // The engine decides and hides the window itself.
  event->ignore();
  WindowEvent e;
  e.type = WindowEventType::Close;
  e.window = handle_;
  send(e);
}

void CarrierWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  composited_ = QRegion();
  if (event->spontaneous()) return;
  WindowEvent e;
  e.type = WindowEventType::Show;
  e.window = handle_;
  send(e);
}

void CarrierWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  WindowEvent e;
  e.type = WindowEventType::StateChanged;
  e.window = handle_;
  Qt::WindowStates s = windowState();
  e.state = (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
  send(e);
}

void CarrierWindow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  WindowEvent e;
  e.type = WindowEventType::Enter;
  e.window = handle_;
  send(e);
}

void CarrierWindow::mouse(QMouseEvent* event, int type) {
  WindowEvent e;
  e.type = static_cast<WindowEventType>(type);
  e.window = handle_;
  e.button = buttonOf(event->button());
  e.buttons = buttonsOf(event->buttons());
  e.modifiers = modifiersOf(event->modifiers());
  QPoint at = event->position().toPoint();
  e.x = at.x();
  e.y = at.y();
  send(e);
  event->accept();
}

void CarrierWindow::mousePressEvent(QMouseEvent* event) {
  mouse(event, static_cast<int>(WindowEventType::MouseDown));
}
void CarrierWindow::mouseReleaseEvent(QMouseEvent* event) {
  mouse(event, static_cast<int>(WindowEventType::MouseUp));
}
void CarrierWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  mouse(event, static_cast<int>(WindowEventType::DoubleClick));
}
void CarrierWindow::mouseMoveEvent(QMouseEvent* event) {
  mouse(event, static_cast<int>(WindowEventType::MouseMove));
}

void CarrierWindow::keyPressEvent(QKeyEvent* event) {
  uint32_t mods = modifiersOf(event->modifiers());
  int32_t key = virtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
  if (key != 0) {
    WindowEvent e;
    e.type = WindowEventType::KeyDown;
    e.window = handle_;
    e.key = key;
    e.modifiers = mods;
    send(e);
  }
  // The character, when the code page has a byte for it.
  QString text = event->text();
  if (text.size() >= 1) {
    QByteArray utf8 = text.left(text.at(0).isHighSurrogate() ? 2 : 1).toUtf8();
    std::string bytes = system_.codec().fromUtf8(std::string_view(utf8.constData(), utf8.size()));
    bool representable = bytes.size() == 1 && (bytes[0] != '?' || utf8 == "?");
    if (representable) {
      WindowEvent e;
      e.type = WindowEventType::KeyPress;
      e.window = handle_;
      e.character = static_cast<uint8_t>(bytes[0]);
      e.modifiers = mods;
      send(e);
    }
  }
  event->accept();
}

void CarrierWindow::keyReleaseEvent(QKeyEvent* event) {
  // Held keys repeat their key down only.
  if (event->isAutoRepeat()) return;
  int32_t key = virtualKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
  if (key == 0) return;
  WindowEvent e;
  e.type = WindowEventType::KeyUp;
  e.window = handle_;
  e.key = key;
  e.modifiers = modifiersOf(event->modifiers());
  send(e);
  event->accept();
}

}  // namespace carrier::qt
