// The console screen unit: the text attribute of console output, eight
// off-screen pages of 2001 cells with their write cursor, the raw-key mode,
// key decoding and the speaker tone, over the console of the platform
// layer. The screen is addressed like text-mode video memory: offset o is
// cell o div 2 of an 80-column grid, its character when o is even and its
// attribute when o is odd.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/screen_buffer.h"

namespace carrier {

class Runtime;

struct Crt {
  static constexpr int kPageCount = 8;
  static constexpr int kPageCells = 2001;  // 80 x 25 and one spare cell
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint16_t kLastOffset = 4000;

  uint16_t currentAttribute = kDefaultAttribute;  // CurrentAttribute
  uint16_t pageX = 0;                             // PageCursor column, 0-based
  uint16_t pageY = 0;                             // PageCursor row, 0-based
  uint8_t rawKeyMode = 0;                         // RawKeyMode: report shift and lock keys
  std::vector<Cell> pages = std::vector<Cell>(kPageCount * kPageCells);  // ScreenPage 0 to 7

  // Cell i of page p (p at most 7, i at most 2000).
  Cell& pageCell(int page, int cell) {
    return pages[static_cast<size_t>(page) * kPageCells + cell];
  }
};

// The console operations. Pages above 7 are never touched: writes to them
// do nothing and reads give 0.
void ConSetCursorSize(Runtime& rt, int32_t size);
void ConSavePage(Runtime& rt, uint8_t page);
void ConCopyPage(Runtime& rt, uint8_t source, uint8_t target);
void ConPokeScreen(Runtime& rt, uint16_t offset, uint16_t value);
void ConPokePage(Runtime& rt, uint8_t page, uint16_t offset, uint16_t value);
uint16_t ConPeekScreen(Runtime& rt, uint16_t offset);
uint16_t ConPeekPage(Runtime& rt, uint8_t page, uint16_t offset);
uint16_t ConReadCell(Runtime& rt, uint16_t row, uint16_t column, int32_t selector);
void ConWritePage(Runtime& rt, uint8_t page, std::string_view text);
bool ConKeyWaiting(Runtime& rt);
int16_t ConGetKey(Runtime& rt);
void ConMoveCursor(Runtime& rt, uint8_t column, uint8_t row);
uint16_t ConCursorColumn(Runtime& rt);
uint16_t ConCursorRow(Runtime& rt);
void ConClear(Runtime& rt);
void ConSetForeground(Runtime& rt, uint8_t colour);
void ConSetBackground(Runtime& rt, uint8_t colour);
void ConToneOn(Runtime& rt, uint16_t hertz);
void ConToneOff(Runtime& rt);
void ConSetCaption(Runtime& rt, std::string_view text);

// The key code of a key event by the decoding rules (character, negated
// scan code or 0), for a raw-key mode.
int16_t decodedKeyCode(uint8_t character, uint16_t scanCode, uint32_t controlState,
                       uint8_t rawKeyMode);

}  // namespace carrier
