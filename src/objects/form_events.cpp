// Event dispatch for forms. Every Qt event becomes the window message it
// stands for and goes through the form's window procedure, so real input
// and input messages that a program sends or posts run the same routines
// and guards.
#include "objects/form_events.h"

#include <algorithm>
#include <array>
#include <exception>

#include "core/numeric.h"
#include "core/object_kinds.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "objects/event_state.h"
#include "objects/forms.h"
#include "objects/object_tables.h"
#include "objects/window_host.h"
#include "platform/memory.h"
#include "platform/window_system.h"
#include "statements/system.h"

namespace carrier {
namespace {

// Key states in the wParam of mouse messages.
constexpr int32_t kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 0x10;
// WM_SYSCOMMAND commands and WM_NCLBUTTONDOWN's hit code.
constexpr int32_t kScMove = 0xF010, kScMinimize = 0xF020, kScMaximize = 0xF030, kScClose = 0xF060,
                  kScRestore = 0xF120;
constexpr int32_t kHtCaption = 2;
constexpr uint8_t kFsMdiChild = 1;

EventArgument sender(const FormObject& f) {
  return EventArgument::ofObject(KindForm, static_cast<uint16_t>(f.tag));
}

int32_t lowWord(int32_t v) {
  return static_cast<int16_t>(v & 0xFFFF);
}
int32_t highWord(int32_t v) {
  return static_cast<int16_t>((v >> 16) & 0xFFFF);
}
int32_t makeLParam(int32_t lo, int32_t hi) {
  return static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) |
                              (static_cast<uint32_t>(lo) & 0xFFFF));
}

// The modifiers of a message: the real event's when it is the one being
// dispatched, else what the wParam of a mouse message says (keys: none).
uint32_t modifiersOf(Runtime& rt, const WindowMessage& m, bool mouse) {
  FormHost& host = formHost(rt);
  if (host.input.message == &m) return host.input.modifiers;
  if (!mouse) return 0;
  uint32_t bits = 0;
  if ((m.wParam & kMkShift) != 0) bits |= kModShift;
  if ((m.wParam & kMkControl) != 0) bits |= kModCtrl;
  return bits;
}

void mouseMove(Runtime& rt, FormObject& f, int32_t x, int32_t y, int32_t shift) {
  EventState& ev = rt.events;
  ev.lastMousePosition = LastMousePosition{x, y};
  if (ev.mouseGuard || f.handlers.mouseMove <= 0) return;
  std::array<EventArgument, 4> args = {EventArgument::ofNumber(x), EventArgument::ofNumber(y),
                                       EventArgument::ofNumber(shift), sender(f)};
  ev.mouseGuard = true;
  dispatchEvent(rt, f.handlers.mouseMove, args, EventMode::Trapped);
  ev.mouseGuard = false;
}

void mouseButton(Runtime& rt, FormObject& f, bool down, int32_t button, int32_t x, int32_t y,
                 int32_t shift) {
  CodePosition handler = down ? f.handlers.mouseDown : f.handlers.mouseUp;
  if (down && rt.events.mouseGuard) return;  // dropped inside a move or resize handler
  if (handler <= 0) return;
  if (!down) rt.events.lastMousePosition = LastMousePosition{x, y};
  std::array<EventArgument, 5> args = {EventArgument::ofNumber(button), EventArgument::ofNumber(x),
                                       EventArgument::ofNumber(y), EventArgument::ofNumber(shift),
                                       sender(f)};
  dispatchEvent(rt, handler, args, EventMode::Trapped);
}

void click(Runtime& rt, FormObject& f) {
  std::array<EventArgument, 1> args = {sender(f)};
  dispatchEvent(rt, f.handlers.click, args, EventMode::Trapped);
}

void key(Runtime& rt, FormObject& f, CodePosition handler, int32_t code, int32_t shift) {
  std::array<EventArgument, 3> args = {EventArgument::ofNumber(code),
                                       EventArgument::ofNumber(shift), sender(f)};
  dispatchEvent(rt, handler, args, EventMode::Trapped);
}

void keyPress(Runtime& rt, FormObject& f, int32_t character) {
  std::array<EventArgument, 2> args = {EventArgument::ofNumber(character & 0xFF), sender(f)};
  dispatchEvent(rt, f.handlers.keyPress, args, EventMode::Trapped);
}

// Mouse messages 512..520: the button and whether it goes down.
int32_t mouseMessage(Runtime& rt, FormObject& f, const WindowMessage& m) {
  int32_t x = lowWord(m.lParam), y = highWord(m.lParam);
  int32_t shift = shiftCode(modifiersOf(rt, m, true));
  switch (m.message) {
    case wm::kMouseMove: mouseMove(rt, f, x, y, shift); break;
    case wm::kLButtonDown:
    case wm::kLButtonDblClk:
      f.clickArmed = true;
      mouseButton(rt, f, true, kButtonLeft, x, y, shift);
      break;
    case wm::kLButtonUp: {
      bool clicked = f.clickArmed;
      f.clickArmed = false;
      if (clicked) click(rt, f);
      mouseButton(rt, f, false, kButtonLeft, x, y, shift);
      break;
    }
    case wm::kRButtonDown:
    case wm::kRButtonDblClk: mouseButton(rt, f, true, kButtonRight, x, y, shift); break;
    case wm::kRButtonUp: mouseButton(rt, f, false, kButtonRight, x, y, shift); break;
    case wm::kMButtonDown: mouseButton(rt, f, true, kButtonMiddle, x, y, shift); break;
    case wm::kMButtonUp: mouseButton(rt, f, false, kButtonMiddle, x, y, shift); break;
    default: break;
  }
  return 0;
}

int32_t setText(Runtime& rt, FormObject& f, int32_t address) {
  std::string text =
      address == 0 ? std::string() : rt.system.memory.readZeroTerminated(hostAddress(address));
  f.caption = text;
  f.windows().setCaption(f.window, text);
  return 1;
}

int32_t getText(Runtime& rt, FormObject& f, int32_t size, int32_t address) {
  if (size <= 0 || address == 0) return 0;
  size_t n = std::min(f.caption.size(), static_cast<size_t>(size - 1));
  std::string out = f.caption.substr(0, n);
  out.push_back('\0');
  rt.system.memory.write(hostAddress(address), out.data(), out.size());
  return static_cast<int32_t>(n);
}

void setState(FormObject& f, uint8_t state) {
  f.windowState = state;
  f.windows().setWindowState(f.window, state);
}

}  // namespace

int32_t shiftCode(uint32_t modifiers) {
  int32_t code = 0;
  if ((modifiers & kModShift) != 0) code += 256;
  if ((modifiers & kModAlt) != 0) code += 16;
  if ((modifiers & kModCtrl) != 0) code += 1;
  return code;
}

// ---- the routines ----------------------------------------------------------------

void formClose(Runtime& rt, FormObject& f) {
  // The close action passed in: hide; an MDI child minimises when it has
  // the minimise icon, else stays.
  int32_t action = 1;
  if (f.formStyle == kFsMdiChild && f.mdiFrame >= 0)
    action = (f.borderIcons & kBiMinimize) != 0 ? 3 : 0;
  if (f.handlers.close <= 0) {
    rt.events.closeGuard = true;
  } else {
    std::array<EventArgument, 2> args = {EventArgument::ofNumber(action), sender(f)};
    int32_t area = rt.callDepth;
    if (dispatchEvent(rt, f.handlers.close, args, EventMode::Trapped))
      action = truncToInt(rt.calls.slots.number(area, 0)) & 0xFF;
    if (action == 2) rt.events.closeGuard = true;
  }
  if (f.modal) {
    // A closed modal form ends the show with 2, unless the action is 0.
    f.modalResult = action == 0 ? 0 : (f.modalResult != 0 ? f.modalResult : 2);
    if (action != 0) {
      f.visible = false;
      f.windows().hideWindow(f.window);
    }
    return;
  }
  switch (action) {
    case 1:
    case 2:  // free: hidden; the object stays for the rest of the run
      f.visible = false;
      f.windows().hideWindow(f.window);
      break;
    case 3: setState(f, 1); break;
    default: break;
  }
}

void formResize(Runtime& rt, FormObject& f) {
  if (!f.resizeBound) return;
  EventState& ev = rt.events;
  if (f.handlers.resize <= 0) {
    ev.closeGuard = false;
    return;
  }
  if (ev.closeGuard) {
    ev.closeGuard = false;
    return;
  }
  std::array<EventArgument, 1> args = {sender(f)};
  ev.mouseGuard = true;
  dispatchEvent(rt, f.handlers.resize, args, EventMode::Trapped);
  ev.mouseGuard = false;
  ev.closeGuard = false;
}

void formPaint(Runtime& rt, FormObject& f) {
  std::array<EventArgument, 1> args = {sender(f)};
  dispatchEvent(rt, f.handlers.paint, args, EventMode::Trapped);
}

void formShow(Runtime& rt, FormObject& f) {
  std::array<EventArgument, 1> args = {sender(f)};
  dispatchEvent(rt, f.handlers.show, args, EventMode::Trapped);
}

// ---- the window procedure ------------------------------------------------------------

int32_t formProcedure(Runtime& rt, FormObject& f, const WindowMessage& m) {
  if (!f.hooked) return defaultFormProcedure(rt, f, m);
  if (rt.events.closeGuard) return 0;
  if (f.handlers.windowProcedure > 0) {
    std::array<EventArgument, 4> args = {
        EventArgument::ofNumber(m.window), EventArgument::ofNumber(static_cast<int32_t>(m.message)),
        EventArgument::ofNumber(m.wParam), EventArgument::ofNumber(m.lParam)};
    // No trap: an error waits for the statement that let messages run.
    dispatchEvent(rt, f.handlers.windowProcedure, args, EventMode::Untrapped);
  }
  return defaultFormProcedure(rt, f, m);
}

int32_t defaultFormProcedure(Runtime& rt, FormObject& f, const WindowMessage& m) {
  switch (m.message) {
    case wm::kClose: formClose(rt, f); return 0;
    case wm::kSetText: return setText(rt, f, m.lParam);
    case wm::kGetText: return getText(rt, f, m.wParam, m.lParam);
    case wm::kPaint:
      formPaint(rt, f);
      f.composite();
      return 0;
    case wm::kSize: formResize(rt, f); return 0;
    case wm::kShowWindow:
      if (m.wParam != 0) formShow(rt, f);
      return 0;
    case wm::kSysCommand:
      switch (m.wParam & 0xFFF0) {
        case kScClose: formClose(rt, f); break;
        case kScMinimize: setState(f, 1); break;
        case kScMaximize: setState(f, 2); break;
        case kScRestore: setState(f, 0); break;
        case kScMove: f.windows().startSystemMove(f.window); break;
        default: break;
      }
      return 0;
    case wm::kNcLButtonDown:
      if (m.wParam == kHtCaption) f.windows().startSystemMove(f.window);
      return 0;
    case wm::kKeyDown:
      key(rt, f, f.handlers.keyDown, m.wParam & 0xFFFF, shiftCode(modifiersOf(rt, m, false)));
      return 0;
    case wm::kKeyUp:
      key(rt, f, f.handlers.keyUp, m.wParam & 0xFFFF, shiftCode(modifiersOf(rt, m, false)));
      return 0;
    case wm::kChar: keyPress(rt, f, m.wParam); return 0;
    default: break;
  }
  if (m.message >= wm::kMouseMove && m.message <= wm::kMButtonUp) return mouseMessage(rt, f, m);
  return 0;
}

// ---- the host -------------------------------------------------------------------------

FormHost::FormHost(Runtime& rt) : rt_(rt) {}

FormHost::~FormHost() {
  if (rt_.windows != nullptr) rt_.windows->setEventSink(nullptr);
}

FormHost& formHost(Runtime& rt) {
  std::unique_ptr<FormHost>& host = rt.objects.formHost;
  if (!host) {
    WindowSystem& ws = requireWindowSystem(rt);
    host = std::make_unique<FormHost>(rt);
    ws.setEventSink(host.get());
  }
  return *host;
}

void FormHost::add(FormObject& form) {
  forms_[form.window] = &form;
}
void FormHost::remove(FormObject& form) {
  forms_.erase(form.window);
}

FormObject* FormHost::find(int32_t window) const {
  auto found = forms_.find(window);
  return found == forms_.end() ? nullptr : found->second;
}

void FormHost::setHint(const std::string& hint) {
  if (hint == applicationHint) return;
  applicationHint = hint;
  if (hintHandler <= 0) return;
  size_t bar = hint.find('|');
  std::array<EventArgument, 1> args = {
      EventArgument::ofText(bar == std::string::npos ? hint : hint.substr(bar + 1))};
  dispatchEvent(rt_, hintHandler, args, EventMode::Untrapped);
}

bool FormHost::windowEvent(const WindowEvent& e) {
  // Called from Qt's frames: nothing may leave as an exception. An error
  // waits in the Runtime for the statement that pumped.
  try {
    FormObject* f = find(e.window);
    if (f == nullptr) return true;
    WindowMessage m{e.window, 0, 0, 0};
    uint32_t mk = 0;
    if ((e.buttons & 1) != 0) mk |= kMkLButton;
    if ((e.buttons & 2) != 0) mk |= kMkRButton;
    if ((e.buttons & 4) != 0) mk |= kMkMButton;
    if ((e.modifiers & kModShift) != 0) mk |= kMkShift;
    if ((e.modifiers & kModCtrl) != 0) mk |= kMkControl;
    switch (e.type) {
      case WindowEventType::MouseMove:
      case WindowEventType::MouseDown:
      case WindowEventType::MouseUp:
      case WindowEventType::DoubleClick: {
        static constexpr uint32_t kDown[] = {wm::kLButtonDown, wm::kRButtonDown, wm::kMButtonDown};
        static constexpr uint32_t kUp[] = {wm::kLButtonUp, wm::kRButtonUp, wm::kMButtonUp};
        static constexpr uint32_t kDouble[] = {wm::kLButtonDblClk, wm::kRButtonDblClk,
                                               wm::kMButtonDown};
        int b = std::clamp(e.button, 0, 2);
        m.message = e.type == WindowEventType::MouseMove   ? wm::kMouseMove
                    : e.type == WindowEventType::MouseDown ? kDown[b]
                    : e.type == WindowEventType::MouseUp   ? kUp[b]
                                                           : kDouble[b];
        m.wParam = static_cast<int32_t>(mk);
        m.lParam = makeLParam(e.x, e.y);
        break;
      }
      case WindowEventType::KeyDown:
        m.message = wm::kKeyDown;
        m.wParam = e.key;
        break;
      case WindowEventType::KeyUp:
        m.message = wm::kKeyUp;
        m.wParam = e.key;
        break;
      case WindowEventType::KeyPress:
        m.message = wm::kChar;
        m.wParam = e.character;
        break;
      case WindowEventType::Paint: m.message = wm::kPaint; break;
      case WindowEventType::Resize:
        f->clientWidth = e.width;
        f->clientHeight = e.height;
        f->growRaster();
        m.message = wm::kSize;
        m.lParam = makeLParam(e.width, e.height);
        break;
      case WindowEventType::Close: m.message = wm::kClose; break;
      case WindowEventType::Show:
        m.message = wm::kShowWindow;
        m.wParam = 1;
        break;
      case WindowEventType::Moved:
        f->left = e.left - f->frameX();
        f->top = e.top - f->frameTop();
        return true;
      case WindowEventType::StateChanged:
        f->windowState = static_cast<uint8_t>(e.state);
        return true;
      case WindowEventType::Enter: setHint(f->hint); return true;
      case WindowEventType::Command:
        m.message = wm::kCommand;
        m.wParam = e.command;
        break;
    }
    Input saved = input;
    input = Input{&m, e.modifiers};
    formProcedure(rt_, *f, m);
    input = saved;
  } catch (...) {
    if (!rt_.pendingEventError) rt_.pendingEventError = std::current_exception();
  }
  return true;
}

}  // namespace carrier
