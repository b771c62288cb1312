#include "qt_window_system.h"

#include <poll.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/cursors.h"
#include "platform/window_events.h"

namespace carrier::qt {
namespace {

constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsExTopmost = 0x00000008;
constexpr uint32_t kWsExToolWindow = 0x00000080;

// Message-box style bits and results.
constexpr uint32_t kMbTypeMask = 0x0F;
constexpr uint32_t kMbIconMask = 0xF0;
constexpr uint32_t kMbDefMask = 0xF00;
enum : int32_t {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7
};

Qt::CursorShape shapeOf(int32_t cursor) {
  switch (static_cast<StockCursor>(cursor)) {
    case StockCursor::None: return Qt::BlankCursor;
    case StockCursor::Cross: return Qt::CrossCursor;
    case StockCursor::IBeam: return Qt::IBeamCursor;
    case StockCursor::Size: return Qt::SizeAllCursor;
    case StockCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case StockCursor::SizeNS: return Qt::SizeVerCursor;
    case StockCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case StockCursor::SizeWE: return Qt::SizeHorCursor;
    case StockCursor::UpArrow: return Qt::UpArrowCursor;
    case StockCursor::HourGlass: return Qt::WaitCursor;
    case StockCursor::Drag: return Qt::DragCopyCursor;
    case StockCursor::NoDrop: return Qt::ForbiddenCursor;
    case StockCursor::HSplit: return Qt::SplitHCursor;
    case StockCursor::VSplit: return Qt::SplitVCursor;
    case StockCursor::MultiDrag: return Qt::DragCopyCursor;
    case StockCursor::SqlWait: return Qt::WaitCursor;
    case StockCursor::No: return Qt::ForbiddenCursor;
    case StockCursor::AppStart: return Qt::BusyCursor;
    case StockCursor::Help: return Qt::WhatsThisCursor;
    case StockCursor::HandPoint: return Qt::PointingHandCursor;
    case StockCursor::SizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// The buttons of a message-box type, left to right, with their results.
std::vector<std::pair<QMessageBox::StandardButton, int32_t>> buttonsOf(uint32_t type) {
  using B = QMessageBox;
  switch (type) {
    case 1: return {{B::Ok, kIdOk}, {B::Cancel, kIdCancel}};
    case 2: return {{B::Abort, kIdAbort}, {B::Retry, kIdRetry}, {B::Ignore, kIdIgnore}};
    case 3: return {{B::Yes, kIdYes}, {B::No, kIdNo}, {B::Cancel, kIdCancel}};
    case 4: return {{B::Yes, kIdYes}, {B::No, kIdNo}};
    case 5: return {{B::Retry, kIdRetry}, {B::Cancel, kIdCancel}};
    default: return {{B::Ok, kIdOk}};
  }
}

// Which descriptors are ready now, without waiting.
WaitResult readyNow(std::span<pollfd> fds) {
  if (fds.empty()) return WaitResult::TimedOut;
  int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
  if (n > 0) return WaitResult::Ready;
  if (n == 0) return WaitResult::TimedOut;
  return errno == EINTR ? WaitResult::Interrupted : WaitResult::Failed;
}

}  // namespace

QtWindowSystem::QtWindowSystem() = default;

QtWindowSystem::~QtWindowSystem() {
  sink_ = nullptr;
  if (applicationCursor_) QApplication::restoreOverrideCursor();
  for (auto& [handle, w] : windows_) delete outer(w);
  for (auto& [handle, m] : menus_) delete m.data();
}

bool QtWindowSystem::offscreen() {
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool QtWindowSystem::deliver(const WindowEvent& event) {
  if (waiting_ != nullptr) waiting_->quit();
  return sink_ != nullptr ? sink_->windowEvent(event) : true;
}

QtWindowSystem::Window* QtWindowSystem::find(int32_t window) {
  auto found = windows_.find(window);
  if (found == windows_.end() || found->second.widget.isNull()) return nullptr;
  return &found->second;
}

QWidget* QtWindowSystem::outer(Window& w) {
  if (!w.sub.isNull()) return w.sub.data();
  return w.widget.data();
}

QString QtWindowSystem::text(std::string_view bytes) const {
  std::string utf8 = codec().toUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QtWindowSystem::bytes(const QString& text) const {
  QByteArray utf8 = text.toUtf8();
  return codec().fromUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// Qt has all of them; an empty printer list is still a list.
bool QtWindowSystem::hasCapability(WindowCapability) const {
  return true;
}

// --- Windows -------------------------------------------------------------------

bool QtWindowSystem::createWindow(int32_t window, const WindowRequest& request) {
  if (window == 0 || windows_.contains(window)) return false;
  QWidget* parent = nullptr;
  if (request.parent != 0) {
    Window* p = find(request.parent);
    if (p == nullptr) return false;
    parent = p->widget.data();
  }
  Window w;
  w.parent = request.parent;
  w.style = request.style;
  w.exStyle = request.exStyle;
  w.widget = new CarrierWindow(*this, window, parent);
  w.widget->setBackground(request.background);
  // Tests and tools find the widget of a handle by this property.
  w.widget->setProperty("carrierWindow", window);
  w.widget->setGeometry(request.bounds.left, request.bounds.top, request.bounds.width,
                        request.bounds.height);
  w.widget->setWindowTitle(text(request.caption));
  auto [it, inserted] = windows_.emplace(window, std::move(w));
  if (parent == nullptr) applyFlags(it->second);
  return true;
}

void QtWindowSystem::applyFlags(Window& w) {
  if (w.parent != 0 || !w.sub.isNull()) return;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if ((w.exStyle & kWsExToolWindow) != 0) flags |= Qt::Tool;
  if ((w.style & kWsCaption) == kWsCaption) {
    flags |= Qt::WindowTitleHint;
    if ((w.style & kWsSysMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((w.style & kWsMinimizeBox) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((w.style & kWsMaximizeBox) != 0) flags |= Qt::WindowMaximizeButtonHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if ((w.exStyle & kWsExTopmost) != 0) flags |= Qt::WindowStaysOnTopHint;
  CarrierWindow* widget = w.widget.data();
  if (widget->windowFlags() == flags) return;
  bool visible = widget->isVisible();
  QRect at = widget->geometry();
  widget->setWindowFlags(flags);  // hides the window
  widget->setGeometry(at);
  if (visible) widget->show();
}

bool QtWindowSystem::destroyWindow(int32_t window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return false;
  QWidget* widget = outer(found->second);
  windows_.erase(found);
  delete widget;
  return true;
}

bool QtWindowSystem::showWindow(int32_t window) {
  Window* w = find(window);
  if (w == nullptr) return false;
  outer(*w)->show();
  if (!w->sub.isNull()) w->widget->show();
  if (!offscreen()) outer(*w)->raise();
  return true;
}

bool QtWindowSystem::hideWindow(int32_t window) {
  Window* w = find(window);
  if (w == nullptr) return false;
  outer(*w)->hide();
  return true;
}

bool QtWindowSystem::isVisible(int32_t window) {
  Window* w = find(window);
  return w != nullptr && outer(*w)->isVisible();
}

bool QtWindowSystem::activate(int32_t window) {
  Window* w = find(window);
  if (w == nullptr) return false;
  outer(*w)->activateWindow();
  if (!offscreen()) outer(*w)->raise();
  return true;
}

bool QtWindowSystem::startSystemMove(int32_t window) {
  Window* w = find(window);
  if (w == nullptr) return false;
  QWindow* native = outer(*w)->windowHandle();
  return native != nullptr && native->startSystemMove();
}

bool QtWindowSystem::setBounds(int32_t window, const WindowBounds& b) {
  Window* w = find(window);
  if (w == nullptr) return false;
  if (!w->sub.isNull()) {
    // The sub-window's frame goes around the client size asked for.
    QMdiSubWindow* sub = w->sub.data();
    QSize frame = sub->size() - w->widget->size();
    sub->setGeometry(b.left, b.top, b.width + frame.width(), b.height + frame.height());
    w->widget->resize(b.width, b.height);
    return true;
  }
  w->widget->setGeometry(b.left, b.top, std::max(b.width, 0), std::max(b.height, 0));
  return true;
}

bool QtWindowSystem::setCaption(int32_t window, std::string_view caption) {
  Window* w = find(window);
  if (w == nullptr) return false;
  outer(*w)->setWindowTitle(text(caption));
  return true;
}

bool QtWindowSystem::invalidate(int32_t window, const std::optional<WindowRect>& area) {
  Window* w = find(window);
  if (w == nullptr) return false;
  QRect r = area ? QRect(QPoint(area->left, area->top), QPoint(area->right - 1, area->bottom - 1))
                 : w->widget->rect();
  w->widget->composite(r);
  return true;
}

bool QtWindowSystem::setStyle(int32_t window, uint32_t style, uint32_t exStyle) {
  Window* w = find(window);
  if (w == nullptr) return false;
  w->style = style;
  w->exStyle = exStyle;
  applyFlags(*w);
  return true;
}

bool QtWindowSystem::setEnabled(int32_t window, bool enabled) {
  Window* w = find(window);
  if (w == nullptr) return false;
  w->widget->setEnabled(enabled);
  return true;
}

bool QtWindowSystem::setWindowState(int32_t window, int32_t state) {
  Window* w = find(window);
  if (w == nullptr) return false;
  Qt::WindowStates s = state == 1   ? Qt::WindowMinimized
                       : state == 2 ? Qt::WindowMaximized
                                    : Qt::WindowNoState;
  outer(*w)->setWindowState(s);
  return true;
}

bool QtWindowSystem::setModal(int32_t window, bool modal) {
  Window* w = find(window);
  if (w == nullptr) return false;
  QWidget* widget = outer(*w);
  Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
  if (widget->windowModality() == wanted) return true;
  // Modality only takes effect on a hidden window.
  bool visible = widget->isVisible();
  if (visible) widget->hide();
  widget->setWindowModality(wanted);
  if (visible) widget->show();
  return true;
}

bool QtWindowSystem::setOwner(int32_t window, int32_t owner) {
  Window* w = find(window);
  if (w == nullptr || w->parent != 0 || !w->sub.isNull()) return false;
  QWidget* ownerWidget = nullptr;
  if (owner != 0) {
    Window* o = find(owner);
    if (o == nullptr || o == w) return false;
    ownerWidget = outer(*o);
  }
  CarrierWindow* widget = w->widget.data();
  bool visible = widget->isVisible();
  QRect at = widget->geometry();
  Qt::WindowFlags flags = widget->windowFlags();
  // An owned top level stays a window of its own, above its owner.
  widget->setParent(ownerWidget, flags | Qt::Window);
  widget->setGeometry(at);
  if (visible) widget->show();
  return true;
}

bool QtWindowSystem::setRaster(int32_t window, const Raster* raster) {
  Window* w = find(window);
  if (w == nullptr) return false;
  w->widget->setRaster(raster);
  w->widget->composite(w->widget->rect());
  return true;
}

bool QtWindowSystem::setCursor(int32_t window, int32_t cursor) {
  Window* w = find(window);
  if (w == nullptr) return false;
  if (cursor == 0)
    w->widget->unsetCursor();
  else
    w->widget->setCursor(QCursor(shapeOf(cursor)));
  return true;
}

void QtWindowSystem::setApplicationCursor(int32_t cursor) {
  if (applicationCursor_) QApplication::restoreOverrideCursor();
  applicationCursor_ = cursor != 0;
  if (applicationCursor_) QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
}

bool QtWindowSystem::setToolTip(int32_t window, std::string_view tip) {
  Window* w = find(window);
  if (w == nullptr) return false;
  w->widget->setToolTip(text(tip));
  return true;
}

std::optional<ScreenPoint> QtWindowSystem::cursorPosition() {
  QPoint at = QCursor::pos();
  return ScreenPoint{at.x(), at.y()};
}

// --- MDI --------------------------------------------------------------------------

bool QtWindowSystem::makeMdiFrame(int32_t window) {
  Window* w = find(window);
  if (w == nullptr) return false;
  if (!w->mdi.isNull()) return true;
  auto* layout = new QVBoxLayout(w->widget.data());
  layout->setContentsMargins(0, 0, 0, 0);
  w->mdi = new QMdiArea(w->widget.data());
  layout->addWidget(w->mdi.data());
  return true;
}

bool QtWindowSystem::attachMdiChild(int32_t child, int32_t frame) {
  Window* c = find(child);
  Window* f = find(frame);
  if (c == nullptr || f == nullptr || c == f || f->mdi.isNull() || !c->sub.isNull()) return false;
  QSize client = c->widget->size();
  QPoint at = c->widget->pos();
  bool visible = c->widget->isVisible();
  c->sub = f->mdi->addSubWindow(c->widget.data());
  c->sub->setAttribute(Qt::WA_DeleteOnClose, false);
  QSize frameSize = c->sub->sizeHint() - c->widget->sizeHint();
  c->sub->setGeometry(at.x(), at.y(), client.width() + std::max(frameSize.width(), 0),
                      client.height() + std::max(frameSize.height(), 0));
  c->widget->resize(client);
  if (visible) c->sub->show();
  return true;
}

bool QtWindowSystem::arrangeMdi(int32_t frame, MdiArrange how) {
  Window* f = find(frame);
  if (f == nullptr || f->mdi.isNull()) return false;
  QMdiArea* mdi = f->mdi.data();
  switch (how) {
    case MdiArrange::Cascade: mdi->cascadeSubWindows(); break;
    case MdiArrange::Next: mdi->activateNextSubWindow(); break;
    case MdiArrange::Previous: mdi->activatePreviousSubWindow(); break;
    case MdiArrange::ArrangeIcons: {
      // Minimised children in a row along the bottom, left to right.
      int x = 0;
      for (QMdiSubWindow* sub : mdi->subWindowList()) {
        if (!sub->isMinimized()) continue;
        sub->move(x, mdi->viewport()->height() - sub->height());
        x += sub->width();
      }
      break;
    }
    case MdiArrange::TileHorizontal:
    case MdiArrange::TileVertical: {
      QList<QMdiSubWindow*> subs;
      for (QMdiSubWindow* sub : mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) subs.push_back(sub);
      if (subs.isEmpty()) break;
      QSize area = mdi->viewport()->size();
      int n = static_cast<int>(subs.size());
      for (int k = 0; k < n; ++k) {
        if (how == MdiArrange::TileHorizontal)  // one above the other
          subs[k]->setGeometry(0, k * area.height() / n, area.width(),
                               (k + 1) * area.height() / n - k * area.height() / n);
        else  // side by side
          subs[k]->setGeometry(k * area.width() / n, 0,
                               (k + 1) * area.width() / n - k * area.width() / n, area.height());
      }
      break;
    }
  }
  return true;
}

int32_t QtWindowSystem::mdiChildCount(int32_t frame) {
  Window* f = find(frame);
  if (f == nullptr || f->mdi.isNull()) return 0;
  return static_cast<int32_t>(f->mdi->subWindowList().size());
}

// --- Menus ----------------------------------------------------------------------------

bool QtWindowSystem::createMenu(int32_t menu, bool) {
  if (menu == 0 || menus_.contains(menu)) return false;
  menus_.emplace(menu, new QMenu());
  return true;
}

bool QtWindowSystem::destroyMenu(int32_t menu) {
  auto found = menus_.find(menu);
  if (found == menus_.end()) return false;
  delete found->second.data();
  menus_.erase(found);
  return true;
}

bool QtWindowSystem::insertMenuItem(int32_t menu, int32_t position, const MenuItemRequest& item) {
  auto found = menus_.find(menu);
  if (found == menus_.end() || found->second.isNull()) return false;
  QMenu* m = found->second.data();
  QList<QAction*> actions = m->actions();
  QAction* before = position >= 0 && position < actions.size() ? actions[position] : nullptr;
  QAction* action = nullptr;
  if (item.caption == "-") {
    action = new QAction(m);
    action->setSeparator(true);
  } else if (item.submenu != 0) {
    auto sub = menus_.find(item.submenu);
    if (sub == menus_.end() || sub->second.isNull()) return false;
    sub->second->setTitle(text(item.caption));
    action = sub->second->menuAction();
  } else {
    action = new QAction(text(item.caption), m);
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
    int32_t command = item.command;
    QObject::connect(action, &QAction::triggered, m, [this, m, command] {
      // The command goes to the window whose menu bar holds the menu.
      for (auto& [handle, w] : windows_) {
        if (w.menuBar.isNull()) continue;
        for (QAction* top : w.menuBar->actions()) {
          if (top->menu() == m || top->menu()->findChild<QMenu*>() == m) {
            WindowEvent e;
            e.type = WindowEventType::Command;
            e.window = handle;
            e.command = command;
            deliver(e);
            return;
          }
        }
      }
    });
  }
  action->setEnabled(item.enabled);
  m->insertAction(before, action);
  return true;
}

bool QtWindowSystem::attachMenu(int32_t window, int32_t menu) {
  Window* w = find(window);
  if (w == nullptr) return false;
  delete w->menuBar.data();
  if (menu == 0) return true;
  auto found = menus_.find(menu);
  if (found == menus_.end() || found->second.isNull()) return false;
  w->menuBar = new QMenuBar(w->widget.data());
  for (QAction* a : found->second->actions()) w->menuBar->addAction(a);
  w->menuBar->setGeometry(0, 0, w->widget->width(), w->menuBar->sizeHint().height());
  w->menuBar->show();
  return true;
}

// --- Dialogs ------------------------------------------------------------------------------

int32_t QtWindowSystem::messageBox(int32_t owner, std::string_view caption, std::string_view body,
                                   uint32_t style) {
  QWidget* parent = nullptr;
  if (Window* o = find(owner); o != nullptr) parent = outer(*o);
  QMessageBox box(parent);
  box.setWindowTitle(text(caption));
  box.setText(text(body));
  switch (style & kMbIconMask) {
    case 0x10: box.setIcon(QMessageBox::Critical); break;
    case 0x20: box.setIcon(QMessageBox::Question); break;
    case 0x30: box.setIcon(QMessageBox::Warning); break;
    case 0x40: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  auto buttons = buttonsOf(style & kMbTypeMask);
  std::vector<std::pair<QAbstractButton*, int32_t>> made;
  QAbstractButton* cancel = nullptr;
  for (auto [standard, result] : buttons) {
    QAbstractButton* b = box.addButton(standard);
    made.emplace_back(b, result);
    if (result == kIdCancel) cancel = b;
  }
  size_t defaultIndex = (style & kMbDefMask) == 0x100 ? 1 : (style & kMbDefMask) == 0x200 ? 2 : 0;
  if (defaultIndex >= made.size()) defaultIndex = 0;
  box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex].first));
  // Esc and the close box: Cancel where there is one, OK when it is alone,
  // nothing for the other sets.
  if (cancel != nullptr)
    box.setEscapeButton(cancel);
  else if (made.size() == 1)
    box.setEscapeButton(made[0].first);
  else
    box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
  if (offscreen()) {
    std::string line = std::string(caption) + ": " + std::string(body) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  // The engine's queue and timers keep running while the box is open.
  QTimer idle;
  if (idleWork_) {
    QObject::connect(&idle, &QTimer::timeout, &box, [this] {
      if (idleWork_) idleWork_();
    });
    idle.start(10);
  }
  box.exec();
  idle.stop();
  QAbstractButton* clicked = box.clickedButton();
  for (auto [b, result] : made)
    if (b == clicked) return result;
  return cancel != nullptr ? kIdCancel : made.size() == 1 ? kIdOk : 0;
}

// --- Screen, clipboard, printers ------------------------------------------------------------

std::optional<ScreenInfo> QtWindowSystem::screen() const {
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return std::nullopt;
  QSize size = s->size();
  return ScreenInfo{size.width(), size.height(), static_cast<int32_t>(s->logicalDotsPerInch())};
}

bool QtWindowSystem::setClipboardText(std::string_view value) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text(value));
  return true;
}

std::optional<std::string> QtWindowSystem::clipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  std::string raw = bytes(data->text());
  // Lone LF becomes CR LF, as programs expect of text lines.
  std::string out;
  out.reserve(raw.size());
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] == '\n' && (k == 0 || raw[k - 1] != '\r')) out.push_back('\r');
    out.push_back(raw[k]);
  }
  return out;
}

std::vector<uint32_t> QtWindowSystem::clipboardFormats() {
  std::vector<uint32_t> formats;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (data == nullptr) return formats;
  bool text = false, image = false;
  for (const QString& mime : data->formats()) {
    if (mime.startsWith(QLatin1String("text/plain"))) {
      text = true;
    } else if (mime.startsWith(QLatin1String("image/"))) {
      image = true;
    } else {
      auto [it, added] = registeredFormats_.emplace(mime, nextFormat_);
      if (added) ++nextFormat_;
      formats.push_back(it->second);
    }
  }
  std::vector<uint32_t> known;
  if (text) known.insert(known.end(), {1u, 7u, 13u, 16u});  // CF_TEXT, OEMTEXT, UNICODETEXT, LOCALE
  if (image) known.insert(known.end(), {2u, 8u});           // CF_BITMAP, CF_DIB
  known.insert(known.end(), formats.begin(), formats.end());
  return known;
}

std::vector<std::string> QtWindowSystem::printerNames() {
  std::vector<std::string> names;
  for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(bytes(name));
  return names;
}

int32_t QtWindowSystem::defaultPrinter() {
  QString name = QPrinterInfo::defaultPrinterName();
  if (name.isEmpty()) return -1;
  QStringList names = QPrinterInfo::availablePrinterNames();
  return static_cast<int32_t>(names.indexOf(name));
}

// --- The pump's driver --------------------------------------------------------------------------

void QtWindowSystem::processOwnEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

WaitResult QtWindowSystem::wait(std::span<pollfd> fds, int timeoutMs) {
  for (pollfd& p : fds) p.revents = 0;
  WaitResult ready = readyNow(fds);
  if (ready == WaitResult::Ready || timeoutMs == 0) return ready;
  // Qt's loop runs while we wait: windows stay alive, and an event for the
  // engine, a ready descriptor or the time ends the wait.
  QEventLoop loop;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  for (const pollfd& p : fds) {
    auto watch = [&](QSocketNotifier::Type type) {
      auto n = std::make_unique<QSocketNotifier>(p.fd, type);
      QObject::connect(n.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
      notifiers.push_back(std::move(n));
    };
    if ((p.events & POLLIN) != 0) watch(QSocketNotifier::Read);
    if ((p.events & POLLOUT) != 0) watch(QSocketNotifier::Write);
    watch(QSocketNotifier::Exception);
  }
  QTimer timer;
  if (timeoutMs > 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
  }
  // Whatever woke Qt may have queued work for the engine: the caller looks
  // and waits again when there is none.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop,
                   &QEventLoop::quit);
  QEventLoop* outerWait = waiting_;
  waiting_ = &loop;
  loop.exec();
  waiting_ = outerWait;
  ready = readyNow(fds);
  return ready == WaitResult::Ready ? ready : WaitResult::TimedOut;
}

}  // namespace carrier::qt
