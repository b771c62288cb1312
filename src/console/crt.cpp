#include "console/crt.h"

#include "core/runtime.h"
#include "platform/ports.h"
#include "platform/terminal/console_host.h"
#include "platform/terminal/keys.h"

namespace carrier {
namespace {

constexpr uint32_t kOnlyEnhanced = kEnhancedKey;

// The screen cell of an offset: column and row of the 80-column grid.
struct ScreenSpot {
  int x;
  int y;
  bool attribute;  // odd offset
};

ScreenSpot spotOf(uint16_t offset) {
  int cell = offset / 2;
  return ScreenSpot{cell % Crt::kColumns, cell / Crt::kColumns, (offset & 1) != 0};
}

bool isShiftOrLock(uint16_t scanCode) {
  switch (scanCode) {
    case scan::kControl:
    case scan::kLeftShift:
    case scan::kRightShift:
    case scan::kAlt:
    case scan::kCapsLock:
    case scan::kNumLock:
    case scan::kScrollLock: return true;
    default: return false;
  }
}

}  // namespace

void ConSetCursorSize(Runtime& rt, int32_t size) {
  // Below 1 the cursor is hidden (at the full size); a size the console
  // refuses (above 100) changes nothing.
  if (size < 1)
    rt.console.setCursorInfo(100, false);
  else
    rt.console.setCursorInfo(size, true);
}

void ConSavePage(Runtime& rt, uint8_t page) {
  if (page >= Crt::kPageCount) return;
  ConsoleHost& console = rt.console;
  for (int y = 0; y < Crt::kRows; ++y) {
    for (int x = 0; x < Crt::kColumns; ++x) {
      Cell cell;
      if (console.readCell(x, y, cell)) rt.crt.pageCell(page, y * Crt::kColumns + x) = cell;
    }
  }
}

void ConCopyPage(Runtime& rt, uint8_t source, uint8_t target) {
  if (source >= Crt::kPageCount || target >= Crt::kPageCount) return;
  Crt& crt = rt.crt;
  if (target != 0) {
    for (int i = 0; i < Crt::kPageCells; ++i) crt.pageCell(target, i) = crt.pageCell(source, i);
    return;
  }
  // Target 0 is the visible screen: cells 0 to 1999 of the source page.
  ScreenBuffer& screen = rt.console.screen();
  for (int y = 0; y < Crt::kRows; ++y)
    for (int x = 0; x < Crt::kColumns; ++x)
      if (screen.contains(x, y)) screen.setCell(x, y, crt.pageCell(source, y * Crt::kColumns + x));
  rt.console.flush();
}

void ConPokeScreen(Runtime& rt, uint16_t offset, uint16_t value) {
  if (offset > Crt::kLastOffset) return;
  ScreenSpot spot = spotOf(offset);
  Cell cell;
  if (!rt.console.readCell(spot.x, spot.y, cell)) return;
  if (spot.attribute)
    cell.attribute = value;
  else
    cell.character = static_cast<uint8_t>(value);
  rt.console.writeCell(spot.x, spot.y, cell);
}

void ConPokePage(Runtime& rt, uint8_t page, uint16_t offset, uint16_t value) {
  if (offset > Crt::kLastOffset || page >= Crt::kPageCount) return;
  Cell& cell = rt.crt.pageCell(page, offset / 2);
  if (offset & 1)
    cell.attribute = value;
  else
    cell.character = static_cast<uint8_t>(value);
}

uint16_t ConPeekScreen(Runtime& rt, uint16_t offset) {
  if (offset > Crt::kLastOffset) return 0;
  ScreenSpot spot = spotOf(offset);
  Cell cell;
  if (!rt.console.readCell(spot.x, spot.y, cell)) return 0;
  return spot.attribute ? cell.attribute : cell.character;
}

uint16_t ConPeekPage(Runtime& rt, uint8_t page, uint16_t offset) {
  if (offset > Crt::kLastOffset || page >= Crt::kPageCount) return 0;
  const Cell& cell = rt.crt.pageCell(page, offset / 2);
  return (offset & 1) ? cell.attribute : cell.character;
}

uint16_t ConReadCell(Runtime& rt, uint16_t row, uint16_t column, int32_t selector) {
  Cell cell;
  if (!rt.console.readCell(static_cast<int>(column) - 1, static_cast<int>(row) - 1, cell)) return 0;
  return selector != 0 ? cell.attribute : cell.character;
}

void ConWritePage(Runtime& rt, uint8_t page, std::string_view text) {
  Crt& crt = rt.crt;
  // Cells beyond the spare cell 2000 (and pages above 7) are not written:
  // the pages are fixed buffers. The cursor still moves on.
  if (page < Crt::kPageCount) {
    int64_t first = int64_t{crt.pageY} * Crt::kColumns + crt.pageX;
    for (size_t i = 0; i < text.size(); ++i) {
      int64_t cell = first + static_cast<int64_t>(i);
      if (cell >= Crt::kPageCells) break;
      crt.pageCell(page, static_cast<int>(cell)) =
          Cell{static_cast<uint8_t>(text[i]), 0, crt.currentAttribute};
    }
  }
  crt.pageX = static_cast<uint16_t>(crt.pageX + text.size());
}

bool ConKeyWaiting(Runtime& rt) {
  return rt.console.keyWaiting();
}

int16_t decodedKeyCode(uint8_t character, uint16_t scanCode, uint32_t controlState,
                       uint8_t rawKeyMode) {
  auto negated = static_cast<int16_t>(-static_cast<int32_t>(scanCode));
  if (controlState == 0) return character != 0 ? character : negated;
  if (controlState == kOnlyEnhanced) return negated;  // even when the key has a character
  if (character != 0) return character;
  if (rawKeyMode != 0) return negated;
  return isShiftOrLock(scanCode) ? 0 : negated;
}

int16_t ConGetKey(Runtime& rt) {
  // Key releases (and events that are no keys) are consumed on the way.
  while (ConKeyWaiting(rt)) {
    KeyEvent key;
    if (!rt.console.readKeyEvent(key)) return 0;
    if (!key.down) continue;
    return decodedKeyCode(key.character, key.scanCode, key.controlState, rt.crt.rawKeyMode);
  }
  return 0;
}

void ConMoveCursor(Runtime& rt, uint8_t column, uint8_t row) {
  auto x = static_cast<uint16_t>(column - 1);
  auto y = static_cast<uint16_t>(row - 1);
  rt.crt.pageX = x;
  rt.crt.pageY = y;
  // A position outside the screen buffer leaves the console cursor alone.
  rt.console.setCursorPosition(column - 1, row - 1);
}

uint16_t ConCursorColumn(Runtime& rt) {
  return static_cast<uint16_t>(rt.console.cursorX() + 1);
}

uint16_t ConCursorRow(Runtime& rt) {
  return static_cast<uint16_t>(rt.console.cursorY() + 1);
}

void ConClear(Runtime& rt) {
  rt.console.fillScreen(Cell{' ', 0, rt.crt.currentAttribute});
  ConMoveCursor(rt, 1, 1);
}

void ConSetForeground(Runtime& rt, uint8_t colour) {
  Crt& crt = rt.crt;
  crt.currentAttribute = static_cast<uint16_t>((colour & 15) | (crt.currentAttribute & 0xF0));
  rt.console.setTextAttribute(crt.currentAttribute);
}

void ConSetBackground(Runtime& rt, uint8_t colour) {
  Crt& crt = rt.crt;
  // A colour above 15 reaches the attribute bits above bit 7.
  crt.currentAttribute = static_cast<uint16_t>((colour * 16) | (crt.currentAttribute & 15));
  rt.console.setTextAttribute(crt.currentAttribute);
}

void ConToneOn(Runtime& rt, uint16_t hertz) {
  if (hertz <= 18) return;  // the divisor would not fit in 16 bits
  uint32_t divisor = 1193181u / hertz;
  PortSpace& ports = rt.ports;
  uint8_t control = ports.inByte(PortSpace::kSpeakerControl);
  if ((control & 3) == 0) {
    ports.outByte(PortSpace::kSpeakerControl, static_cast<uint8_t>(control | 3));
    ports.outByte(PortSpace::kTimerControl, 0xB6);  // channel 2, low then high byte, square wave
  }
  ports.outByte(PortSpace::kTimerChannel2, static_cast<uint8_t>(divisor));
  ports.outByte(PortSpace::kTimerChannel2, static_cast<uint8_t>(divisor >> 8));
}

void ConToneOff(Runtime& rt) {
  PortSpace& ports = rt.ports;
  ports.outByte(PortSpace::kSpeakerControl, ports.inByte(PortSpace::kSpeakerControl) & 0xFC);
}

void ConSetCaption(Runtime& rt, std::string_view text) {
  rt.console.setTitle(text);
}

}  // namespace carrier
