// Draws a screen buffer on a VT terminal: only the cells that differ from
// what the terminal shows are written, scrolls become terminal scrolls, the
// 16 console colours become the 16 ANSI colours and every byte is shown as
// its code page 437 character in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/screen_buffer.h"

namespace carrier {

// How the cursor looks: hidden or shown, and its size in percent of a cell.
struct CursorLook {
  bool visible = true;
  int size = 25;
  bool sizeSet = false;  // the program chose a size: the shape follows it
};

// The SGR sequence that selects an attribute (the default colours for the
// console's default attribute 7).
std::string attributeSequence(uint16_t attribute);

class VtRenderer {
 public:
  // The terminal's size; what it shows becomes unknown and is left as it is
  // until the buffer's rows change.
  void resize(int columns, int rows);
  // The terminal was just cleared to blanks in its default colours (and
  // lost its cursor look).
  void markCleared();

  // Appends the bytes that bring the terminal to the buffer's state.
  void render(ScreenBuffer& screen, const CursorLook& look, std::string& out);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int viewTop() const { return viewTop_; }
  int viewLeft() const { return viewLeft_; }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  void moveTo(int x, int y, std::string& out);
  void scrollUp(int count, std::string& out);

  int columns_ = 0;
  int rows_ = 0;
  std::vector<uint32_t> shown_;  // what each terminal cell shows (kUnknown: not known)
  std::vector<uint8_t> force_;   // terminal rows to compare although unchanged
  int viewTop_ = 0;              // the buffer cell at the terminal's top left
  int viewLeft_ = 0;
  int termX_ = -1;  // the terminal's cursor, -1 when not known
  int termY_ = -1;
  int32_t sgr_ = -1;       // the attribute in force, -1 when not known
  int shownVisible_ = -1;  // the cursor look in force, -1 when not known
  int shownShape_ = -1;
};

}  // namespace carrier
