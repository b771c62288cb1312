// Forms: creation, the metrics model, the member table and the modal show.
#include "objects/forms.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>

#include "core/numeric.h"
#include "core/object_kinds.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "expr/evaluator.h"
#include "objects/cursor_table.h"
#include "objects/event_state.h"
#include "objects/form_events.h"
#include "objects/members.h"
#include "objects/object_tables.h"
#include "objects/window_host.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/metrics.h"
#include "platform/window_system.h"
#include "support/errors.h"

namespace carrier {
namespace {

// Win32 style bits of the model.
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsDlgFrame = 0x00400000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsClipChildren = 0x02000000;
constexpr uint32_t kDsModalFrame = 0x80;
constexpr uint32_t kWsExDlgModalFrame = 0x1;
constexpr uint32_t kWsExTopmost = 0x8;
constexpr uint32_t kWsExToolWindow = 0x80;
constexpr uint32_t kWsExWindowEdge = 0x100;
constexpr uint32_t kWsExMdiChild = 0x40;

constexpr int kSmCxBorder = 5;
constexpr int kSmCxDlgFrame = 7;
constexpr int kSmCySmCaption = 51;

FormObject& form(Runtime& rt, int32_t index) {
  return formAt(rt, index);
}

uint8_t lowByte(int32_t n) {
  return static_cast<uint8_t>(n & 0xFF);
}

}  // namespace

uint32_t colourRef(int32_t colour) {
  return resolveColour(colour);
}

// ---- the object --------------------------------------------------------------

FormObject::FormObject(Runtime& runtime, int32_t objectIndex)
    : ObjectInstance(KindForm), rt(runtime), index(objectIndex) {
  WindowSystem& ws = requireWindowSystem(rt);
  FormHost& host = formHost(rt);
  deriveStyle();
  window = rt.handles.allocate(HandleType::Window, static_cast<uintptr_t>(objectIndex));
  if (window == 0) raiseError(ErrorClass::EOutOfResources, "Error creating window");
  raster.growTo(clientWidth, clientHeight, colourRef(color));
  WindowRequest request;
  request.style = style;
  request.exStyle = exStyle;
  request.bounds = WindowBounds{left + frameX(), top + frameTop(), clientWidth, clientHeight};
  request.background = colourRef(color);
  if (!ws.createWindow(window, request)) {
    rt.handles.release(window);
    raiseError(ErrorClass::EOutOfResources, "Error creating window");
  }
  ws.setRaster(window, &raster);
  host.add(*this);
  rt.events.formWindows[objectIndex] = window;
  FormObject* self = this;
  Runtime* owner = &rt;
  rt.pump.setProcedure(
      window, [owner, self](const WindowMessage& m) { return formProcedure(*owner, *self, m); });
}

FormObject::~FormObject() {
  // The window goes with the object (at the end of the run).
  rt.pump.removeWindow(window);
  if (rt.windows != nullptr) {
    rt.windows->setRaster(window, nullptr);
    rt.windows->destroyWindow(window);
  }
  formHost(rt).remove(*this);
  rt.events.formWindows.erase(index);
  rt.handles.release(window);
}

WindowSystem& FormObject::windows() {
  return *rt.windows;
}

int32_t FormObject::frameX() const {
  const SystemMetrics& m = rt.metrics;
  if ((style & kWsThickFrame) != 0) return m.value(kSmCxFrame) + m.value(kSmCxPaddedBorder);
  if ((style & kWsDlgFrame) != 0 || (exStyle & kWsExDlgModalFrame) != 0)
    return m.value(kSmCxDlgFrame) + m.value(kSmCxPaddedBorder);
  if ((style & kWsBorder) != 0) return m.value(kSmCxBorder);
  return 0;
}

int32_t FormObject::frameTop() const {
  int32_t h = frameX();
  if ((style & kWsCaption) == kWsCaption)
    h += rt.metrics.value((exStyle & kWsExToolWindow) != 0 ? kSmCySmCaption : kSmCyCaption);
  if (hasMenuBar) h += rt.metrics.value(kSmCyMenu);
  return h;
}

void FormObject::deriveStyle() {
  uint32_t s = kWsClipChildren;
  uint32_t ex = 0;
  uint32_t icons = 0;
  if ((borderIcons & kBiSystemMenu) != 0) icons |= kWsSysMenu;
  if ((borderIcons & kBiMinimize) != 0) icons |= kWsMinimizeBox;
  if ((borderIcons & kBiMaximize) != 0) icons |= kWsMaximizeBox;
  switch (borderStyle) {
    case 0: s |= kWsPopup; break;
    case 1:
      s |= kWsCaption | icons;
      ex |= kWsExWindowEdge;
      break;
    case 3:
      s |= kWsCaption | kDsModalFrame | (icons & kWsSysMenu);
      ex |= kWsExDlgModalFrame | kWsExWindowEdge;
      break;
    case 4:
      s |= kWsCaption | (icons & kWsSysMenu);
      ex |= kWsExToolWindow | kWsExWindowEdge;
      break;
    case 5:
      s |= kWsCaption | kWsThickFrame | (icons & kWsSysMenu);
      ex |= kWsExToolWindow | kWsExWindowEdge;
      break;
    default:
      s |= kWsCaption | kWsThickFrame | icons;
      ex |= kWsExWindowEdge;
      break;
  }
  if (formStyle == 3) ex |= kWsExTopmost;
  if (mdiFrame >= 0) {
    s |= kWsChild;
    ex |= kWsExMdiChild;
  }
  style = s;
  exStyle = ex;
}

void FormObject::applyBounds() {
  growRaster();
  windows().setBounds(window,
                      WindowBounds{left + frameX(), top + frameTop(), clientWidth, clientHeight});
}

void FormObject::applyStyle() {
  windows().setStyle(window, style, exStyle);
  applyBounds();
}

void FormObject::growRaster() {
  if (clientWidth <= raster.width() && clientHeight <= raster.height()) return;
  raster.growTo(clientWidth, clientHeight, colourRef(color));
}

void FormObject::composite() {
  if (!raster.dirty()) return;
  Raster::Area a = raster.takeDirty();
  windows().invalidate(window, WindowRect{a.left, a.top, a.right, a.bottom});
}

std::unique_ptr<ObjectInstance> createForm(Runtime& rt, int32_t index) {
  return std::make_unique<FormObject>(rt, index);
}

FormObject& formAt(Runtime& rt, int32_t index) {
  return tableObjectAs<FormObject>(rt, KindForm, index);
}

FormObject* formOfWindow(Runtime& rt, int32_t window) {
  if (rt.windows == nullptr) return nullptr;
  return formHost(rt).find(window);
}

// ---- showing -------------------------------------------------------------------

namespace {

void placeCentred(FormObject& f) {
  if (!f.centre) return;
  f.centre = false;
  f.left = (f.rt.metrics.screenWidth() - f.width()) / 2;
  f.top = (f.rt.metrics.screenHeight() - f.height()) / 2;
  f.applyBounds();
}

void showForm(FormObject& f) {
  placeCentred(f);
  f.visible = true;
  f.windows().showWindow(f.window);
}

void setVisible(FormObject& f, bool visible) {
  if (visible) {
    showForm(f);
  } else {
    f.visible = false;
    f.windows().hideWindow(f.window);
  }
}

// The first form with FormStyle fsMDIForm, by index; -1 for none.
int32_t firstMdiFrame(Runtime& rt, const FormObject& except) {
  ObjectTable* table = rt.objects.table(KindForm);
  for (size_t k = 0; k < table->entries.size(); ++k) {
    auto* f = dynamic_cast<FormObject*>(table->entries[k]);
    if (f != nullptr && f != &except && f->formStyle == 2) return static_cast<int32_t>(k);
  }
  return -1;
}

void setFormStyle(FormObject& f, uint8_t value) {
  f.formStyle = value;
  if (value == 2) f.windows().makeMdiFrame(f.window);
  if (value == 1 && f.mdiFrame < 0) {
    // An MDI child lives in the first MDI frame; with none it stays a top level.
    int32_t frame = firstMdiFrame(f.rt, f);
    if (frame >= 0 && f.windows().attachMdiChild(f.window, formAt(f.rt, frame).window))
      f.mdiFrame = frame;
  }
  f.deriveStyle();
  f.applyStyle();
}

bool isMdiFrame(FormObject& f) {
  return f.formStyle == 2;
}

}  // namespace

int32_t showModal(Runtime& rt, FormObject& f) {
  CodePosition saved = rt.code.position();
  WindowSystem& ws = f.windows();
  f.modal = true;
  f.modalResult = 0;
  ws.setModal(f.window, true);
  std::exception_ptr failed;
  try {
    showForm(f);
    while (true) {
      rt.pump.processPending();
      if (rt.pendingEventError) break;
      // A pumped WM_QUIT ends the show with 2; the flag stays set, so a
      // later modal show ends after its first pump.
      if (rt.pump.terminated()) {
        f.modalResult = 2;
        break;
      }
      if (f.modalResult != 0) {
        // A result set by the program closes the form as a close does; a
        // close handler that gives back action 0 keeps the show going.
        if (f.visible) {
          int32_t result = f.modalResult;
          formClose(rt, f);
          if (f.modalResult == 0) continue;
          f.modalResult = result;
        }
        break;
      }
      // Output written so far is seen before the wait, as with any wait.
      rt.flushOutput();
      rt.pump.waitForWork(-1);
    }
  } catch (...) {
    // An error of a message the loop handled ends the show like a close.
    failed = std::current_exception();
  }
  int32_t result = f.modalResult;
  f.modal = false;
  f.modalResult = 0;
  setVisible(f, false);
  ws.setModal(f.window, false);
  rt.code.seek(saved);
  if (failed) std::rethrow_exception(failed);
  raisePendingEvent(rt);
  return result;
}

// ---- members -------------------------------------------------------------------

namespace {

void pushBool(Evaluation& ev, bool b) {
  ev.pushNumber(b ? 1 : 0);
}

CodePosition readHandler(Runtime& rt) {
  return rt.code.readInt();
}

void rCaption(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushString(form(rt, i).caption);
}
void wCaption(Runtime& rt, int32_t i) {
  std::string t = memberText(rt);
  FormObject& f = form(rt, i);
  f.caption = t;
  f.windows().setCaption(f.window, t);
}
void rLeft(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).left);
}
void wLeft(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.left = n;
  f.applyBounds();
}
void rTop(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).top);
}
void wTop(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.top = n;
  f.applyBounds();
}
void rHeight(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).height());
}
void wHeight(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.clientHeight = std::max(0, n - f.frameTop() - f.frameX());
  f.applyBounds();
}
void rWidth(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).width());
}
void wWidth(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.clientWidth = std::max(0, n - 2 * f.frameX());
  f.applyBounds();
}
void rClientHeight(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).clientHeight);
}
void wClientHeight(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.clientHeight = std::max(0, n);
  f.applyBounds();
}
void rClientWidth(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).clientWidth);
}
void wClientWidth(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.clientWidth = std::max(0, n);
  f.applyBounds();
}

void wShow(Runtime& rt, int32_t i) {
  showForm(form(rt, i));
}
void rShowModal(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(showModal(rt, form(rt, i)));
}
void wShowModal(Runtime& rt, int32_t i) {
  skipByte(rt);
  showModal(rt, form(rt, i));
}

// Icons: the file's bytes are the icon; a file that is no icon is refused.
std::shared_ptr<IconImage> loadIcon(Runtime& rt, std::string bytes) {
  bool isIcon =
      bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
  if (!isIcon) raiseError(ErrorClass::EInvalidArgument, "Invalid graphic format");
  auto icon = std::make_shared<IconImage>();
  icon->bytes = std::move(bytes);
  icon->handle = rt.handles.allocate(HandleType::Icon, 0);
  return icon;
}
std::shared_ptr<IconImage>& iconOf(FormObject& f) {
  if (!f.icon) f.icon = std::make_shared<IconImage>();
  return f.icon;
}
void rIcon(Runtime& rt, Evaluation& ev, int32_t i) {
  FormObject& f = form(rt, i);
  std::shared_ptr<IconImage>& icon = iconOf(f);
  formHost(rt).currentIcon = icon;
  ev.pushNumber(icon->handle);
}
void wIcon(Runtime& rt, int32_t i) {
  uint8_t kind = evaluateScratch(rt);
  FormObject& f = form(rt, i);
  if (kind == 1) {
    std::ifstream in(rt.scratch.text, std::ios::binary);
    if (!in) raiseError(ErrorClass::EFOpenError, "Cannot open file \"" + rt.scratch.text + "\"");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    f.icon = loadIcon(rt, std::move(bytes));
    return;
  }
  // Assigning the current icon copies its image into the form's icon.
  std::shared_ptr<IconImage> current = formHost(rt).currentIcon;
  std::shared_ptr<IconImage>& own = iconOf(f);
  if (current && current != own) {
    own->bytes = current->bytes;
    if (own->handle == 0 && !own->bytes.empty())
      own->handle = rt.handles.allocate(HandleType::Icon, 0);
  }
}
void wIconResource(Runtime& rt, int32_t i) {
  uint8_t r = rt.code.readByte();
  CodePosition back = rt.code.position();
  if (r >= rt.image.resourceCount) raiseError(ErrorClass::EReadError, "Stream read error");
  rt.code.seek(rt.image.resourceTable[r]);
  int32_t length = rt.code.readInt();
  std::string bytes = rt.code.readText(static_cast<size_t>(std::max(length, 0)));
  rt.code.seek(back);
  form(rt, i).icon = loadIcon(rt, std::move(bytes));
}

void wCentre(Runtime& rt, int32_t i) {
  form(rt, i).centre = true;
}
void wClose(Runtime& rt, int32_t i) {
  formClose(rt, form(rt, i));
}

void rColor(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).color);
}
void wColor(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  FormObject& f = form(rt, i);
  f.color = n;
  // As the background erase would: the whole raster takes the colour.
  f.raster.fill(colourRef(n));
  f.composite();
}

void rBorderStyle(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).borderStyle);
}
void wBorderStyle(Runtime& rt, int32_t i) {
  uint8_t v = lowByte(memberTruncated(rt));
  FormObject& f = form(rt, i);
  // The window is made again with the same outer size: the client area
  // takes what the new frame leaves.
  int32_t width = f.width(), height = f.height();
  f.borderStyle = v;
  f.deriveStyle();
  f.clientWidth = std::max(0, width - 2 * f.frameX());
  f.clientHeight = std::max(0, height - f.frameTop() - f.frameX());
  f.applyStyle();
}
void rFormStyle(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).formStyle);
}
void wFormStyle(Runtime& rt, int32_t i) {
  setFormStyle(form(rt, i), lowByte(memberTruncated(rt)));
}
void rWindowState(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).windowState);
}
void wWindowState(Runtime& rt, int32_t i) {
  uint8_t v = lowByte(memberTruncated(rt));
  FormObject& f = form(rt, i);
  f.windowState = v;
  f.windows().setWindowState(f.window, v);
}
void rTileMode(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).tileMode);
}
void wTileMode(Runtime& rt, int32_t i) {
  form(rt, i).tileMode = lowByte(memberTruncated(rt));
}
void rMdiCount(Runtime& rt, Evaluation& ev, int32_t i) {
  FormObject& f = form(rt, i);
  ev.pushNumber(isMdiFrame(f) ? f.windows().mdiChildCount(f.window) : 0);
}
void wMdiCount(Runtime& rt, int32_t) {
  evaluateScratch(rt);
}

void arrange(Runtime& rt, int32_t i, MdiArrange how) {
  skipByte(rt);
  FormObject& f = form(rt, i);
  if (isMdiFrame(f)) f.windows().arrangeMdi(f.window, how);
}
void wArrangeIcons(Runtime& rt, int32_t i) {
  arrange(rt, i, MdiArrange::ArrangeIcons);
}
void wCascade(Runtime& rt, int32_t i) {
  arrange(rt, i, MdiArrange::Cascade);
}
void wNext(Runtime& rt, int32_t i) {
  arrange(rt, i, MdiArrange::Next);
}
void wPrevious(Runtime& rt, int32_t i) {
  arrange(rt, i, MdiArrange::Previous);
}
void wTile(Runtime& rt, int32_t i) {
  // Tile mode 0 tiles horizontally (one above the other), 1 vertically.
  skipByte(rt);
  FormObject& f = form(rt, i);
  if (isMdiFrame(f))
    f.windows().arrangeMdi(f.window,
                           f.tileMode == 1 ? MdiArrange::TileVertical : MdiArrange::TileHorizontal);
}

void wOwner(Runtime& rt, int32_t i) {
  ObjectOperand o = readObjectOperand(rt);
  FormObject& owner = formAt(rt, o.index);
  FormObject& f = form(rt, i);
  f.windows().setOwner(f.window, owner.window);
}

// Handler bindings.
void wOnResize(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  FormObject& f = form(rt, i);
  f.handlers.resize = p;
  f.resizeBound = true;
}
void wOnClick(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.click = p;
}
void wOnClose(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.close = p;
}
void wOnKeyPress(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.keyPress = p;
}
void wOnShow(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.show = p;
}
void wOnKeyDown(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.keyDown = p;
}
void wOnKeyUp(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.keyUp = p;
}
void wOnMouseDown(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.mouseDown = p;
}
void wOnMouseMove(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.mouseMove = p;
}
void wOnMouseUp(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.mouseUp = p;
}
void wOnPaint(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  form(rt, i).handlers.paint = p;
}
void wOnWindowProcedure(Runtime& rt, int32_t i) {
  CodePosition p = readHandler(rt);
  FormObject& f = form(rt, i);
  f.handlers.windowProcedure = p;
  // Each hooked form keeps its own previous procedure (the default
  // handling); binding again does not chain the hook onto itself.
  f.hooked = true;
  rt.events.windowHook.form = i;
}
void wOnHint(Runtime& rt, int32_t) {
  formHost(rt).hintHandler = readHandler(rt);
}

void wModalResult(Runtime& rt, int32_t i) {
  int32_t n = memberTruncated(rt);
  form(rt, i).modalResult = n;
}

void rEnabled(Runtime& rt, Evaluation& ev, int32_t i) {
  pushBool(ev, form(rt, i).enabled);
}
void wEnabled(Runtime& rt, int32_t i) {
  bool b = lowByte(memberTruncated(rt)) != 0;
  FormObject& f = form(rt, i);
  f.enabled = b;
  f.windows().setEnabled(f.window, b);
}
void rVisible(Runtime& rt, Evaluation& ev, int32_t i) {
  pushBool(ev, form(rt, i).visible);
}
void wVisible(Runtime& rt, int32_t i) {
  bool b = lowByte(memberTruncated(rt)) != 0;
  setVisible(form(rt, i), b);
}
void rShowHint(Runtime& rt, Evaluation& ev, int32_t i) {
  pushBool(ev, form(rt, i).showHint);
}
void wShowHint(Runtime& rt, int32_t i) {
  bool b = lowByte(memberTruncated(rt)) != 0;
  FormObject& f = form(rt, i);
  f.showHint = b;
  f.windows().setToolTip(f.window, b ? f.hint.substr(0, f.hint.find('|')) : std::string());
}
void rHint(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushString(form(rt, i).hint);
}
void wHint(Runtime& rt, int32_t i) {
  std::string t = memberText(rt);
  FormObject& f = form(rt, i);
  f.hint = t;
  if (f.showHint) f.windows().setToolTip(f.window, t.substr(0, t.find('|')));
}
void wPopupMenu(Runtime& rt, int32_t i) {
  ObjectOperand o = readObjectOperand(rt);
  form(rt, i).popupMenu = o.index;
}
void rCursor(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).cursor);
}
void wCursor(Runtime& rt, int32_t i) {
  auto n = static_cast<int16_t>(memberTruncated(rt) & 0xFFFF);
  FormObject& f = form(rt, i);
  f.cursor = n;
  f.windows().setCursor(f.window, cursorTable(rt).shapeOf(rt, n));
}
void rAutoScroll(Runtime& rt, Evaluation& ev, int32_t i) {
  pushBool(ev, form(rt, i).autoScroll);
}
void wAutoScroll(Runtime& rt, int32_t i) {
  form(rt, i).autoScroll = lowByte(memberTruncated(rt)) != 0;
}

// The caption bar: codes 44 and 45 change the style bits; Height follows by
// the caption height and the client area keeps the rest.
void changeCaption(Runtime& rt, int32_t i, bool restore) {
  FormObject& f = form(rt, i);
  bool has = (f.style & kWsCaption) == kWsCaption;
  if (f.borderStyle == 0 || has == restore) return;
  int32_t height = f.height();
  uint32_t s = f.style;
  switch (f.borderStyle) {
    case 1:
    case 2: s = restore ? (s | kWsCaption | kWsBorder) : ((s & ~kWsCaption) | kWsBorder); break;
    case 3:
      s = restore ? (s | kWsCaption | kDsModalFrame | kWsDlgFrame)
                  : ((s & ~kWsCaption) | kWsDlgFrame | kDsModalFrame);
      break;
    default: break;  // tool windows keep their style
  }
  f.style = s;
  int32_t caption = rt.metrics.value(kSmCyCaption);
  height += restore ? caption : -caption;
  f.clientHeight = std::max(0, height - f.frameTop() - f.frameX());
  f.applyStyle();
}
void wRemoveCaption(Runtime& rt, int32_t i) {
  changeCaption(rt, i, false);
}
void wRestoreCaption(Runtime& rt, int32_t i) {
  changeCaption(rt, i, true);
}

void changeIcons(Runtime& rt, int32_t i, bool add) {
  FormObject& f = form(rt, i);
  bool changed = false;
  forEachArgument(rt, [&](uint8_t) {
    uint8_t v = lowByte(truncToInt(rt.scratch.number));
    if (v >= 8) return;
    uint8_t bit = static_cast<uint8_t>(1u << v);
    f.borderIcons = add ? (f.borderIcons | bit) : (f.borderIcons & ~bit);
    changed = true;
  });
  if (!changed) return;
  int32_t cw = f.clientWidth, ch = f.clientHeight;
  f.deriveStyle();
  f.clientWidth = cw;
  f.clientHeight = ch;
  f.applyStyle();
}
void wAddIcons(Runtime& rt, int32_t i) {
  changeIcons(rt, i, true);
}
void wRemoveIcons(Runtime& rt, int32_t i) {
  changeIcons(rt, i, false);
}

void wRepaint(Runtime& rt, int32_t i) {
  FormObject& f = form(rt, i);
  rt.events.closeGuard = false;
  formPaint(rt, f);
  f.composite();
}

void rWindowHandle(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).window);
}

void rPixel(Runtime& rt, Evaluation& ev, int32_t i) {
  int32_t x = memberRounded(rt);
  int32_t y = memberRounded(rt);
  ev.pushNumber(static_cast<double>(form(rt, i).raster.pixel(x, y)));
}
void wPixel(Runtime& rt, int32_t i) {
  int32_t x = memberTruncated(rt);
  int32_t y = memberTruncated(rt);
  int32_t c = memberTruncated(rt);
  FormObject& f = form(rt, i);
  if (f.raster.setPixel(x, y, colourRef(c))) f.composite();
}
void rCopyMode(Runtime& rt, Evaluation& ev, int32_t i) {
  ev.pushNumber(form(rt, i).copyMode);
}
void wCopyMode(Runtime& rt, int32_t i) {
  form(rt, i).copyMode = memberTruncated(rt);
}
void rKeyPreview(Runtime& rt, Evaluation& ev, int32_t i) {
  pushBool(ev, form(rt, i).keyPreview);
}
void wKeyPreview(Runtime& rt, int32_t i) {
  form(rt, i).keyPreview = lowByte(memberTruncated(rt)) != 0;
}

constexpr MemberRow kRows[] = {
    {.code = 0,
     .name = "caption",
     .read = rCaption,
     .readOperands = "",
     .write = wCaption,
     .writeOperands = "E"},
    {.code = 1,
     .name = "left",
     .read = rLeft,
     .readOperands = "",
     .write = wLeft,
     .writeOperands = "E"},
    {.code = 2,
     .name = "height",
     .read = rHeight,
     .readOperands = "",
     .write = wHeight,
     .writeOperands = "E"},
    {.code = 3, .name = "show", .write = wShow, .writeOperands = ""},
    {.code = 4,
     .name = "showModal",
     .read = rShowModal,
     .readOperands = "",
     .write = wShowModal,
     .writeOperands = "b"},
    {.code = 5,
     .name = "top",
     .read = rTop,
     .readOperands = "",
     .write = wTop,
     .writeOperands = "E"},
    {.code = 6,
     .name = "width",
     .read = rWidth,
     .readOperands = "",
     .write = wWidth,
     .writeOperands = "E"},
    {.code = 7,
     .name = "icon",
     .read = rIcon,
     .readOperands = "",
     .write = wIcon,
     .writeOperands = "E"},
    {.code = 8, .name = "centre", .write = wCentre, .writeOperands = ""},
    {.code = 9, .name = "onResize", .write = wOnResize, .writeOperands = "p"},
    {.code = 10,
     .name = "clientHeight",
     .read = rClientHeight,
     .readOperands = "",
     .write = wClientHeight,
     .writeOperands = "E"},
    {.code = 11,
     .name = "clientWidth",
     .read = rClientWidth,
     .readOperands = "",
     .write = wClientWidth,
     .writeOperands = "E"},
    {.code = 12, .name = "close", .write = wClose, .writeOperands = ""},
    {.code = 13,
     .name = "color",
     .read = rColor,
     .readOperands = "",
     .write = wColor,
     .writeOperands = "E"},
    {.code = 16, .name = "onClick", .write = wOnClick, .writeOperands = "p"},
    {.code = 17,
     .name = "borderStyle",
     .read = rBorderStyle,
     .readOperands = "",
     .write = wBorderStyle,
     .writeOperands = "E"},
    {.code = 18,
     .name = "formStyle",
     .read = rFormStyle,
     .readOperands = "",
     .write = wFormStyle,
     .writeOperands = "E"},
    {.code = 19,
     .name = "windowState",
     .read = rWindowState,
     .readOperands = "",
     .write = wWindowState,
     .writeOperands = "E"},
    {.code = 20,
     .name = "tileMode",
     .read = rTileMode,
     .readOperands = "",
     .write = wTileMode,
     .writeOperands = "E"},
    {.code = 21,
     .name = "mdiChildCount",
     .read = rMdiCount,
     .readOperands = "",
     .write = wMdiCount,
     .writeOperands = "E"},
    {.code = 22, .name = "arrangeIcons", .write = wArrangeIcons, .writeOperands = "b"},
    {.code = 23, .name = "cascade", .write = wCascade, .writeOperands = "b"},
    {.code = 24, .name = "next", .write = wNext, .writeOperands = "b"},
    {.code = 25, .name = "previous", .write = wPrevious, .writeOperands = "b"},
    {.code = 26, .name = "tile", .write = wTile, .writeOperands = "b"},
    {.code = 27, .name = "onClose", .write = wOnClose, .writeOperands = "p"},
    {.code = 28, .name = "owner", .write = wOwner, .writeOperands = "*"},
    {.code = 29, .name = "onKeyPress", .write = wOnKeyPress, .writeOperands = "p"},
    {.code = 30, .name = "onShow", .write = wOnShow, .writeOperands = "p"},
    {.code = 31, .name = "iconResource", .write = wIconResource, .writeOperands = "*"},
    {.code = 32, .name = "onKeyDown", .write = wOnKeyDown, .writeOperands = "p"},
    {.code = 33, .name = "modalResult", .write = wModalResult, .writeOperands = "E"},
    {.code = 34, .name = "onMouseDown", .write = wOnMouseDown, .writeOperands = "p"},
    {.code = 35, .name = "onMouseMove", .write = wOnMouseMove, .writeOperands = "p"},
    {.code = 36, .name = "onMouseUp", .write = wOnMouseUp, .writeOperands = "p"},
    {.code = 37,
     .name = "enabled",
     .read = rEnabled,
     .readOperands = "",
     .write = wEnabled,
     .writeOperands = "E"},
    {.code = 38,
     .name = "visible",
     .read = rVisible,
     .readOperands = "",
     .write = wVisible,
     .writeOperands = "E"},
    {.code = 39,
     .name = "showHint",
     .read = rShowHint,
     .readOperands = "",
     .write = wShowHint,
     .writeOperands = "E"},
    {.code = 40,
     .name = "hint",
     .read = rHint,
     .readOperands = "",
     .write = wHint,
     .writeOperands = "E"},
    {.code = 41, .name = "popupMenu", .write = wPopupMenu, .writeOperands = "*"},
    {.code = 42,
     .name = "cursor",
     .read = rCursor,
     .readOperands = "",
     .write = wCursor,
     .writeOperands = "E"},
    {.code = 43,
     .name = "autoScroll",
     .read = rAutoScroll,
     .readOperands = "",
     .write = wAutoScroll,
     .writeOperands = "E"},
    {.code = 44, .name = "removeCaption", .write = wRemoveCaption, .writeOperands = ""},
    {.code = 45, .name = "restoreCaption", .write = wRestoreCaption, .writeOperands = ""},
    {.code = 46, .name = "addBorderIcons", .write = wAddIcons, .writeOperands = "L"},
    {.code = 47, .name = "removeBorderIcons", .write = wRemoveIcons, .writeOperands = "L"},
    {.code = 48, .name = "onPaint", .write = wOnPaint, .writeOperands = "p"},
    {.code = 49, .name = "repaint", .write = wRepaint, .writeOperands = ""},
    {.code = 50, .name = "windowHandle", .read = rWindowHandle, .readOperands = ""},
    {.code = 51, .name = "onWindowProcedure", .write = wOnWindowProcedure, .writeOperands = "p"},
    {.code = 56,
     .name = "pixel",
     .read = rPixel,
     .readOperands = "EE",
     .write = wPixel,
     .writeOperands = "EEE"},
    {.code = 59,
     .name = "copyMode",
     .read = rCopyMode,
     .readOperands = "",
     .write = wCopyMode,
     .writeOperands = "E"},
    {.code = 61, .name = "onKeyUp", .write = wOnKeyUp, .writeOperands = "p"},
    {.code = 66,
     .name = "keyPreview",
     .read = rKeyPreview,
     .readOperands = "",
     .write = wKeyPreview,
     .writeOperands = "E"},
    {.code = 67, .name = "onHint", .write = wOnHint, .writeOperands = "p"},
};

}  // namespace

constexpr MemberTable formMembers{kRows};
static_assert(formMembers.valid());

}  // namespace carrier
