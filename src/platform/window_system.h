// The window system as the engine sees it: the interface the lazily loaded
// graphical plug-in implements, in engine terms only (handle numbers from
// the handle table, rectangles as four int32, program byte strings,
// colours as COLORREF). The engine allocates a window's or menu's handle
// and then asks the back end to make the native thing for it; the back end
// keeps its own map from handle to native object.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace carrier {

class PumpDriver;
class Raster;
class WindowEventSink;

// The plug-in's interface version; a plug-in built for another one is
// refused with a clear error.
inline constexpr int32_t kWindowSystemAbi = 3;

// The plug-in's entry point: extern "C" WindowSystem* (int32_t abi).
inline constexpr const char* kWindowSystemEntry = "carrierCreateWindowSystem";

// What a back end can do.
enum class WindowCapability : uint8_t {
  Windows,    // top-level windows and child controls
  Menus,      // menu bars and pop-up menus
  Dialogs,    // message boxes
  Screen,     // the real screen's size and resolution
  Clipboard,  // the system clipboard
  Printers,   // the printer list
};

// Position and size in pixels of a window's client area; left and top
// relative to the parent's client area (the screen for a top-level
// window). The engine computes the frame from its own metrics model.
struct WindowBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A rectangle, right and bottom exclusive.
struct WindowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// What a window is made from.
struct WindowRequest {
  int32_t parent = 0;    // 0: a top-level window; otherwise the parent window's handle
  uint32_t style = 0;    // the Win32 style bits (WS_CAPTION, WS_CHILD, ...)
  uint32_t exStyle = 0;  // the extended style bits
  WindowBounds bounds;
  std::string caption;      // program bytes
  uint32_t background = 0;  // COLORREF of the client area
};

// A menu item; caption "-" makes a separator.
struct MenuItemRequest {
  int32_t command = 0;  // the number reported when the item is chosen
  std::string caption;  // program bytes, '&' marks the access key
  int32_t submenu = 0;  // a pop-up menu's handle that opens from this item, or 0
  bool checked = false;
  bool enabled = true;
};

struct ScreenInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t dpi = 0;
};

// A message dialog with a button set of its own (any of OK, Cancel, Abort,
// Retry, Ignore, Yes, No, All, Help); results are the buttons' numbers.
struct MessageDialogRequest {
  enum class Icon : uint8_t { None, Warning, Error, Information, Question };
  static constexpr int32_t kHelpButton = 9;  // a button number that never closes the dialog
  int32_t owner = 0;
  std::string caption;  // program bytes
  std::string text;     // program bytes
  Icon icon = Icon::None;
  std::vector<int32_t> buttons;  // in the order shown: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
                                 // 5 Ignore, 6 Yes, 7 No, 8 All, kHelpButton Help
  int32_t defaultButton = 0;     // the button Return presses
  int32_t escapeButton = 0;      // what Esc and the close box give; 0: they do nothing
  std::function<void()> help;    // run by the Help button, which leaves the dialog open
};

// A point on the screen.
struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// What an MDI frame does with its children.
enum class MdiArrange : uint8_t {
  Cascade,
  TileHorizontal,
  TileVertical,
  ArrangeIcons,
  Next,
  Previous
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual bool hasCapability(WindowCapability capability) const = 0;

  // --- Windows and child controls. Each returns false when the window is
  // not the back end's or it cannot do the operation.
  virtual bool createWindow(int32_t window, const WindowRequest& request) = 0;
  virtual bool destroyWindow(int32_t window) = 0;
  virtual bool showWindow(int32_t window) = 0;
  virtual bool hideWindow(int32_t window) = 0;
  virtual bool setBounds(int32_t window, const WindowBounds& bounds) = 0;
  virtual bool setCaption(int32_t window, std::string_view caption) = 0;
  // Marks the area (the whole client area when nothing is given) for
  // repainting.
  virtual bool invalidate(int32_t window, const std::optional<WindowRect>& area) = 0;
  // The Win32 style bits; the native window's flags follow from them.
  virtual bool setStyle(int32_t window, uint32_t style, uint32_t exStyle) = 0;
  virtual bool setEnabled(int32_t window, bool enabled) = 0;
  // 0 normal, 1 minimised, 2 maximised.
  virtual bool setWindowState(int32_t window, int32_t state) = 0;
  // A modal window blocks input to every other window while shown.
  virtual bool setModal(int32_t window, bool modal) = 0;
  // The owner stays below the window and hides it with itself; 0: none.
  virtual bool setOwner(int32_t window, int32_t owner) = 0;
  virtual bool isVisible(int32_t window) = 0;
  virtual bool activate(int32_t window) = 0;
  // Lets the user move the window with the pointer, as a press on the
  // caption does.
  virtual bool startSystemMove(int32_t window) = 0;
  // The client area shows raster (owned by the engine, alive until
  // replaced or the window goes); invalidate composites it again.
  virtual bool setRaster(int32_t window, const Raster* raster) = 0;
  // A stock cursor number (cursors.h) over the window.
  virtual bool setCursor(int32_t window, int32_t cursor) = 0;
  // The application-wide cursor: 0 lifts it.
  virtual void setApplicationCursor(int32_t cursor) = 0;
  // The text a pointer resting on the window shows; empty: none.
  virtual bool setToolTip(int32_t window, std::string_view text) = 0;

  // --- MDI: a frame window holds an MDI client area; children live in it.
  virtual bool makeMdiFrame(int32_t window) = 0;
  virtual bool attachMdiChild(int32_t child, int32_t frame) = 0;
  virtual bool arrangeMdi(int32_t frame, MdiArrange how) = 0;
  virtual int32_t mdiChildCount(int32_t frame) = 0;

  // --- Events and the event loop. The sink receives every window event;
  // the driver runs the message pump from the back end's own event loop.
  virtual void setEventSink(WindowEventSink* sink) = 0;
  virtual PumpDriver* pumpDriver() = 0;
  // What the back end runs every few milliseconds while its own modal loop
  // (a message box) is open, so that the engine's queue and timers go on;
  // it must not throw.
  virtual void setIdleWork(std::function<void()> work) = 0;
  // The pointer's position on the screen.
  virtual std::optional<ScreenPoint> cursorPosition() = 0;

  // --- Menus.
  virtual bool createMenu(int32_t menu, bool popup) = 0;
  virtual bool destroyMenu(int32_t menu) = 0;
  // Inserts before position (at the end when position is -1 or beyond).
  virtual bool insertMenuItem(int32_t menu, int32_t position, const MenuItemRequest& item) = 0;
  // Makes menu the window's menu bar; menu 0 removes it.
  virtual bool attachMenu(int32_t window, int32_t menu) = 0;

  // --- Dialogs. buttons and icon are the message-box style bits (MB_OK,
  // MB_YESNO, MB_ICONERROR, ...); the result is the button's number (IDOK 1,
  // IDCANCEL 2, ...), 0 when no box could be shown.
  virtual int32_t messageBox(int32_t owner, std::string_view caption, std::string_view text,
                             uint32_t style) = 0;
  // A message dialog: modal, events running, until a button ends it; the
  // result is the button's number, 0 when no dialog could be shown. The
  // default shows it through messageBox when the buttons are one of the
  // message-box sets (Help left out), and gives 0 otherwise.
  virtual int32_t messageDialog(const MessageDialogRequest& request);

  // --- Icons: handles of the table (HandleType::Icon) that the engine
  // allocates. loadIcon makes the icon the image in bytes (an icon file or
  // another image format the back end reads); copyIcon gives icon to the
  // image of icon from. Both false when the back end cannot.
  virtual bool loadIcon(int32_t, std::span<const uint8_t>) { return false; }
  virtual bool copyIcon(int32_t /*from*/, int32_t /*to*/) { return false; }

  // --- The screen; nothing without a screen.
  virtual std::optional<ScreenInfo> screen() const = 0;

  // --- The clipboard. Texts are program bytes; formats are the clipboard
  // format numbers (CF_TEXT 1, ...).
  virtual bool setClipboardText(std::string_view text) = 0;
  virtual std::optional<std::string> clipboardText() = 0;
  virtual std::vector<uint32_t> clipboardFormats() = 0;

  // --- Printers: the names, and the index of the default one (-1: none).
  virtual std::vector<std::string> printerNames() = 0;
  virtual int32_t defaultPrinter() = 0;
};

// Defined here, inline, so that the interface has no key function: its
// type information is then emitted by every user, the plug-in included,
// which cannot see the engine's symbols.
inline int32_t WindowSystem::messageDialog(const MessageDialogRequest& request) {
  // The message-box button sets (MB_OK 0 ... MB_RETRYCANCEL 5), by result.
  static const std::vector<int32_t> kSets[] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};
  std::vector<int32_t> shown;
  for (int32_t button : request.buttons)
    if (button != MessageDialogRequest::kHelpButton) shown.push_back(button);
  for (uint32_t set = 0; set < std::size(kSets); ++set) {
    const std::vector<int32_t>& buttons = kSets[set];
    if (!std::is_permutation(buttons.begin(), buttons.end(), shown.begin(), shown.end())) continue;
    uint32_t style = set;
    switch (request.icon) {
      case MessageDialogRequest::Icon::Error: style |= 0x10; break;
      case MessageDialogRequest::Icon::Question: style |= 0x20; break;
      case MessageDialogRequest::Icon::Warning: style |= 0x30; break;
      case MessageDialogRequest::Icon::Information: style |= 0x40; break;
      case MessageDialogRequest::Icon::None: break;
    }
    auto at = std::find(buttons.begin(), buttons.end(), request.defaultButton);
    if (at != buttons.end()) style |= static_cast<uint32_t>(at - buttons.begin()) << 8;
    return messageBox(request.owner, request.caption, request.text, style);
  }
  return 0;
}

// The console-only back end: no windows, menus, dialogs, screen, clipboard
// or printers; every operation fails and says so. Tests derive their own
// back ends from it.
class ConsoleWindowSystem : public WindowSystem {
 public:
  bool hasCapability(WindowCapability) const override { return false; }

  bool createWindow(int32_t, const WindowRequest&) override { return false; }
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
  bool insertMenuItem(int32_t, int32_t, const MenuItemRequest&) override { return false; }
  bool attachMenu(int32_t, int32_t) override { return false; }

  int32_t messageBox(int32_t, std::string_view, std::string_view, uint32_t) override { return 0; }

  std::optional<ScreenInfo> screen() const override { return std::nullopt; }

  bool setClipboardText(std::string_view) override { return false; }
  std::optional<std::string> clipboardText() override { return std::nullopt; }
  std::vector<uint32_t> clipboardFormats() override { return {}; }

  std::vector<std::string> printerNames() override { return {}; }
  int32_t defaultPrinter() override { return -1; }
};

// Makes the console-only back end.
std::unique_ptr<WindowSystem> makeConsoleWindowSystem();

}  // namespace carrier
