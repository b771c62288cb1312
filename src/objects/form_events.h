// Event dispatch for forms: the window procedure every form's window has
// (the hooked handler, then the default handling), the event routines with
// their guards, and the receiver of the window system's events, which
// turns them into window messages for that procedure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/code_stream.h"
#include "objects/cursor_table.h"
#include "platform/message_pump.h"
#include "platform/window_events.h"

namespace carrier {

class Runtime;
class FormObject;
struct IconImage;

// Window message numbers the forms handle.
namespace wm {
inline constexpr uint32_t kSize = 5;
inline constexpr uint32_t kSetText = 12;
inline constexpr uint32_t kGetText = 13;
inline constexpr uint32_t kPaint = 15;
inline constexpr uint32_t kClose = 16;
inline constexpr uint32_t kShowWindow = 0x18;
inline constexpr uint32_t kNcLButtonDown = 0xA1;
inline constexpr uint32_t kKeyDown = 256;
inline constexpr uint32_t kKeyUp = 257;
inline constexpr uint32_t kChar = 258;
inline constexpr uint32_t kCommand = 273;
inline constexpr uint32_t kSysCommand = 0x112;
inline constexpr uint32_t kMouseMove = 0x200;
inline constexpr uint32_t kLButtonDown = 0x201;
inline constexpr uint32_t kLButtonUp = 0x202;
inline constexpr uint32_t kLButtonDblClk = 0x203;
inline constexpr uint32_t kRButtonDown = 0x204;
inline constexpr uint32_t kRButtonUp = 0x205;
inline constexpr uint32_t kRButtonDblClk = 0x206;
inline constexpr uint32_t kMButtonDown = 0x207;
inline constexpr uint32_t kMButtonUp = 0x208;
}  // namespace wm

// The receiver of window events and the state of forms shared across them.
class FormHost final : public WindowEventSink {
 public:
  explicit FormHost(Runtime& rt);
  ~FormHost() override;

  bool windowEvent(const WindowEvent& event) override;

  void add(FormObject& form);
  void remove(FormObject& form);
  FormObject* find(int32_t window) const;

  // The application's hint handler (form code 67) and current hint.
  CodePosition hintHandler = 0;
  std::string applicationHint;
  // Changes the application's hint; the hint handler sees the long part.
  void setHint(const std::string& hint);

  // The screen's cursors.
  CursorTable cursors;

  // The engine-wide current icon.
  std::shared_ptr<IconImage> currentIcon;

  // The modifiers of the real input event being dispatched, for the
  // ShiftCode (a sent message has only what its wParam says).
  struct Input {
    const WindowMessage* message = nullptr;
    uint32_t modifiers = 0;
  } input;

 private:
  Runtime& rt_;
  std::map<int32_t, FormObject*> forms_;
};

// The host, made (with the window system) on first use.
FormHost& formHost(Runtime& rt);

// The procedure of a form's window: the hook when bound, then the default
// handling of messages to our own windows.
int32_t formProcedure(Runtime& rt, FormObject& form, const WindowMessage& message);
int32_t defaultFormProcedure(Runtime& rt, FormObject& form, const WindowMessage& message);

// The event routines (trapped).
void formClose(Runtime& rt, FormObject& form);
void formResize(Runtime& rt, FormObject& form);
void formPaint(Runtime& rt, FormObject& form);
void formShow(Runtime& rt, FormObject& form);

// ShiftCode of modifier bits: Shift 256, Alt 16, Ctrl 1.
int32_t shiftCode(uint32_t modifiers);

}  // namespace carrier
