// The console screen buffer: a grid of cells (a character byte and a 16-bit
// attribute), a cursor and the text attribute of console output. Console
// writes go through it as they do on a console: CR, LF, backspace, tab and
// bell are processed, writing past the last column wraps and past the last
// row scrolls. The terminal renderer draws it; without a terminal it is
// kept in memory only, so reads of the screen still work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace carrier {

// One cell in the console's CHAR_INFO layout: byte 0 the character, byte 1
// not significant, bytes 2 and 3 the attribute.
struct Cell {
  uint8_t character = 0;
  uint8_t unused = 0;
  uint16_t attribute = 0;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 4, "a cell has the CHAR_INFO layout");

inline constexpr uint16_t kDefaultAttribute = 7;  // light grey on black

class ScreenBuffer {
 public:
  ScreenBuffer(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  int cursorX() const { return cursorX_; }
  int cursorY() const { return cursorY_; }
  // Moves the cursor; a position outside the buffer is refused (false).
  bool setCursor(int x, int y);

  uint16_t textAttribute() const { return attribute_; }
  void setTextAttribute(uint16_t attribute) { attribute_ = attribute; }

  // Processed output at the cursor with the text attribute.
  void write(const char* data, size_t size);
  // Moves the cursor back one cell (to the end of the previous row from
  // column 0) and blanks that cell: the echo of an erased input character.
  void eraseBack();

  // Cell access; the position must be inside the buffer.
  const Cell& cell(int x, int y) const { return cells_[rowStart(y) + x]; }
  void setCell(int x, int y, Cell value);
  // Every cell set to value.
  void fill(Cell value);

  // Grows the buffer to at least width x height; the content stays at its
  // place, new cells are blanks with the default attribute.
  void growTo(int width, int height);

  // For the renderer: rows changed since the last clearDirty, rows scrolled
  // away since the last takeScrolls (at most the height), bells rung.
  bool rowDirty(int y) const { return dirty_[physicalRow(y)] != 0; }
  void clearDirty();
  int takeScrolls();
  int takeBells();

 private:
  int physicalRow(int y) const {
    int row = top_ + y;
    return row >= height_ ? row - height_ : row;
  }
  size_t rowStart(int y) const { return static_cast<size_t>(physicalRow(y)) * width_; }
  void markDirty(int y) { dirty_[physicalRow(y)] = 1; }
  void lineFeed();
  void clearRow(int y);

  int width_;
  int height_;
  std::vector<Cell> cells_;     // rows in a ring: logical row 0 is physical row top_
  std::vector<uint8_t> dirty_;  // per physical row
  std::vector<Cell> blankRow_;  // a blank row in the text attribute, for scrolling
  int top_ = 0;
  int cursorX_ = 0;
  int cursorY_ = 0;
  uint16_t attribute_ = kDefaultAttribute;
  int scrolls_ = 0;
  int bells_ = 0;
};

}  // namespace carrier
