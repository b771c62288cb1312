// Key events in the console's model, and the decoding of the bytes a
// terminal (or a pipe standing in for one) sends into such events: the
// character, the scan code of the key and the control-key state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace carrier {

// Control-key state flags of a key event.
inline constexpr uint32_t kRightAltPressed = 0x0001;
inline constexpr uint32_t kLeftAltPressed = 0x0002;
inline constexpr uint32_t kRightCtrlPressed = 0x0004;
inline constexpr uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr uint32_t kShiftPressed = 0x0010;
inline constexpr uint32_t kNumLockOn = 0x0020;
inline constexpr uint32_t kScrollLockOn = 0x0040;
inline constexpr uint32_t kCapsLockOn = 0x0080;
inline constexpr uint32_t kEnhancedKey = 0x0100;

// Scan codes of the keys without a character.
namespace scan {
inline constexpr uint16_t kEscape = 1, kBackspace = 14, kTab = 15, kEnter = 28, kControl = 29,
                          kLeftShift = 42, kRightShift = 54, kAlt = 56, kSpace = 57, kCapsLock = 58,
                          kF1 = 59, kF10 = 68, kNumLock = 69, kScrollLock = 70, kHome = 71,
                          kUp = 72, kPageUp = 73, kLeft = 75, kCentre = 76, kRight = 77, kEnd = 79,
                          kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83, kF11 = 87,
                          kF12 = 88, kLeftWindows = 91, kRightWindows = 92, kMenu = 93;
}  // namespace scan

struct KeyEvent {
  uint8_t character = 0;      // the character byte, 0 for a key without one
  uint16_t scanCode = 0;      // the key's scan code
  uint32_t controlState = 0;  // the flags above
  bool down = true;           // false for a key release
  bool operator==(const KeyEvent&) const = default;
};

enum class DecodeStatus : uint8_t {
  Key,         // a key event of `length` bytes
  Ignored,     // `length` bytes that are no key (an unknown sequence)
  Incomplete,  // the bytes start a sequence that more bytes may complete
  Empty,       // no bytes
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::Empty;
  size_t length = 0;
  KeyEvent key;
};

// Decodes the first event of bytes. utf8: characters of 128 and above come
// as UTF-8 and are turned into code page 437 (a terminal); otherwise every
// byte is its own character (a pipe). final: no more bytes are coming soon,
// so an incomplete sequence resolves (a lone Esc is the Esc key).
DecodeResult decodeKey(std::string_view bytes, bool utf8, bool final);

// The scan code of the key that types an ASCII character on the US layout,
// and whether Shift is needed for it; 0 when no key types it.
uint16_t characterScanCode(uint8_t character, bool* shifted = nullptr);

}  // namespace carrier
