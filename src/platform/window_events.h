// What the window system reports to the engine, in engine terms: mouse,
// key, paint, size, close and show events of the windows it made for the
// engine's handles, and the modifier bits and virtual-key codes they carry.
#pragma once

#include <cstdint>

namespace carrier {

// Modifier keys held during an input event.
inline constexpr uint32_t kModShift = 1;
inline constexpr uint32_t kModCtrl = 2;
inline constexpr uint32_t kModAlt = 4;

// Mouse buttons as the engine numbers them.
inline constexpr int32_t kButtonLeft = 0;
inline constexpr int32_t kButtonRight = 1;
inline constexpr int32_t kButtonMiddle = 2;

enum class WindowEventType : uint8_t {
  MouseDown,
  MouseUp,
  MouseMove,
  DoubleClick,
  KeyDown,       // key: the virtual-key code
  KeyUp,         // key: the virtual-key code
  KeyPress,      // character: the byte of the code page
  Paint,         // area: the client area exposed (not the engine's own compositing)
  Resize,        // width, height: the new client size
  Close,         // the user asks to close; the back end closes nothing itself
  Show,          // the window has become visible
  Enter,         // the pointer entered the window
  Moved,         // left, top: the client area's new position on the screen
  StateChanged,  // state: 0 normal, 1 minimised, 2 maximised
  Command,       // command: a menu item of the window was chosen
};

struct WindowEvent {
  WindowEventType type = WindowEventType::Paint;
  int32_t window = 0;      // the handle of the window the event is for
  int32_t button = 0;      // kButtonLeft, kButtonRight, kButtonMiddle
  uint32_t buttons = 0;    // buttons held: bit 0 left, 1 right, 2 middle
  uint32_t modifiers = 0;  // kModShift | kModCtrl | kModAlt
  int32_t x = 0;           // client coordinates of a mouse event
  int32_t y = 0;
  int32_t key = 0;        // virtual-key code of a key down or up
  uint8_t character = 0;  // the byte of a key press
  int32_t left = 0;       // Paint: the area; Moved: the position
  int32_t top = 0;
  int32_t width = 0;  // Paint: the area; Resize: the client size
  int32_t height = 0;
  int32_t state = 0;    // StateChanged
  int32_t command = 0;  // Command: the item's command number
};

// The engine's receiver of window events. The back end calls it from its
// own event handlers; it never lets an exception out.
class WindowEventSink {
 public:
  virtual ~WindowEventSink() = default;
  // Handles one event; for Close, true when the window may close (the
  // engine has then hidden it itself, or keeps it open).
  virtual bool windowEvent(const WindowEvent& event) = 0;
};

// Virtual-key codes the back end's key table produces.
namespace vk {
inline constexpr int32_t kBack = 8;
inline constexpr int32_t kTab = 9;
inline constexpr int32_t kReturn = 13;
inline constexpr int32_t kShift = 16;
inline constexpr int32_t kControl = 17;
inline constexpr int32_t kMenu = 18;  // Alt
inline constexpr int32_t kPause = 19;
inline constexpr int32_t kCapital = 20;
inline constexpr int32_t kEscape = 27;
inline constexpr int32_t kSpace = 32;
inline constexpr int32_t kPrior = 33;  // Page Up
inline constexpr int32_t kNext = 34;   // Page Down
inline constexpr int32_t kEnd = 35;
inline constexpr int32_t kHome = 36;
inline constexpr int32_t kLeft = 37;
inline constexpr int32_t kUp = 38;
inline constexpr int32_t kRight = 39;
inline constexpr int32_t kDown = 40;
inline constexpr int32_t kInsert = 45;
inline constexpr int32_t kDelete = 46;
inline constexpr int32_t kF1 = 112;
}  // namespace vk

}  // namespace carrier
