#include "platform/terminal/vt_renderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/cp437.h"

namespace carrier {
namespace {

constexpr uint16_t kReverseVideo = 0x4000;
constexpr uint16_t kUnderscore = 0x8000;
constexpr uint16_t kDrawnBits = 0x00FF | kReverseVideo | kUnderscore;

// Console colours are BGR-ordered (1 blue, 4 red), ANSI colours RGB-ordered.
int ansiColour(int console) {
  return ((console & 1) << 2) | (console & 2) | ((console & 4) >> 2);
}

// What a cell looks like on the terminal: its glyph and the drawn bits of
// its attribute (byte 0 looks like a space).
uint32_t appearance(const Cell& cell) {
  uint8_t glyph = cell.character == 0 ? ' ' : cell.character;
  return (static_cast<uint32_t>(cell.attribute & kDrawnBits) << 8) | glyph;
}

constexpr uint32_t kBlankDefault = (uint32_t{kDefaultAttribute} << 8) | ' ';

void appendNumber(std::string& out, int value) {
  char buffer[16];
  int length = std::snprintf(buffer, sizeof buffer, "%d", value);
  out.append(buffer, static_cast<size_t>(length));
}

}  // namespace

std::string attributeSequence(uint16_t attribute) {
  attribute &= kDrawnBits;
  if (attribute == kDefaultAttribute) return "\x1b[0m";
  std::string s = "\x1b[0;";
  if (attribute & kUnderscore) s += "4;";
  if (attribute & kReverseVideo) s += "7;";
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 15;
  appendNumber(s, (foreground & 8 ? 90 : 30) + ansiColour(foreground));
  s += ';';
  appendNumber(s, (background & 8 ? 100 : 40) + ansiColour(background));
  s += 'm';
  return s;
}

void VtRenderer::resize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  shown_.assign(static_cast<size_t>(columns_) * rows_, kUnknown);
  // Rows are drawn as the program changes them: what the terminal showed
  // before stays until then.
  force_.assign(static_cast<size_t>(rows_), 0);
  termX_ = termY_ = -1;
  sgr_ = -1;
}

void VtRenderer::markCleared() {
  std::fill(shown_.begin(), shown_.end(), kBlankDefault);
  std::fill(force_.begin(), force_.end(), 1);
  termX_ = termY_ = 0;
  sgr_ = kDefaultAttribute;
  shownVisible_ = -1;
  shownShape_ = -1;
}

void VtRenderer::moveTo(int x, int y, std::string& out) {
  if (x == termX_ && y == termY_) return;
  out += "\x1b[";
  appendNumber(out, y + 1);
  out += ';';
  appendNumber(out, x + 1);
  out += 'H';
  termX_ = x;
  termY_ = y;
}

void VtRenderer::scrollUp(int count, std::string& out) {
  // Line feeds on the bottom row, in the default colours: the lines leave
  // at the top (into the terminal's history) and blank lines come in.
  if (sgr_ != kDefaultAttribute) {
    out += "\x1b[0m";
    sgr_ = kDefaultAttribute;
  }
  moveTo(0, rows_ - 1, out);
  out.append(static_cast<size_t>(count), '\n');
  termX_ = 0;
  size_t shift = static_cast<size_t>(count) * columns_;
  std::move(shown_.begin() + static_cast<ptrdiff_t>(shift), shown_.end(), shown_.begin());
  std::fill(shown_.end() - static_cast<ptrdiff_t>(shift), shown_.end(), kBlankDefault);
  for (int t = rows_ - count; t < rows_; ++t) force_[t] = 1;
}

void VtRenderer::render(ScreenBuffer& screen, const CursorLook& look, std::string& out) {
  if (shown_.empty()) resize(screen.width(), screen.height());
  int visibleRows = std::min(rows_, screen.height());
  int visibleColumns = std::min(columns_, screen.width());

  // The view follows the cursor, as a console window follows it.
  int top = viewTop_;
  int left = viewLeft_;
  int cx = screen.cursorX();
  int cy = screen.cursorY();
  if (cy < top) top = cy;
  if (cy >= top + visibleRows) top = cy - visibleRows + 1;
  if (cx < left) left = cx;
  if (cx >= left + visibleColumns) left = cx - visibleColumns + 1;
  top = std::clamp(top, 0, screen.height() - visibleRows);
  left = std::clamp(left, 0, screen.width() - visibleColumns);

  // Content that moved up (the buffer scrolled or the view moved down)
  // moves on the terminal by a scroll; any other move compares every row.
  int shift = screen.takeScrolls() + (top - viewTop_);
  if (left != viewLeft_ || shift < 0 || (shift > 0 && visibleRows != rows_)) {
    std::fill(force_.begin(), force_.end(), 1);
  } else if (shift >= visibleRows) {
    scrollUp(visibleRows, out);
  } else if (shift > 0) {
    scrollUp(shift, out);
  }
  viewTop_ = top;
  viewLeft_ = left;

  char glyph[4];
  for (int t = 0; t < visibleRows; ++t) {
    int y = top + t;
    if (!force_[t] && !screen.rowDirty(y)) continue;
    force_[t] = 0;
    uint32_t* shownRow = &shown_[static_cast<size_t>(t) * columns_];
    for (int x = 0; x < visibleColumns; ++x) {
      const Cell& cell = screen.cell(left + x, y);
      uint32_t looks = appearance(cell);
      if (shownRow[x] == looks) continue;
      moveTo(x, t, out);
      uint16_t attribute = cell.attribute & kDrawnBits;
      if (sgr_ != attribute) {
        out += attributeSequence(attribute);
        sgr_ = attribute;
      }
      out.append(glyph, static_cast<size_t>(cp437Utf8(static_cast<uint8_t>(looks), glyph)));
      shownRow[x] = looks;
      // After the last column the terminal's cursor waits to wrap.
      if (++termX_ >= columns_) termX_ = termY_ = -1;
    }
  }
  screen.clearDirty();

  int shape = look.size > 50 ? 1 : 3;  // blinking block, blinking underline
  if (look.sizeSet && look.visible && shape != shownShape_) {
    out += "\x1b[";
    appendNumber(out, shape);
    out += " q";
    shownShape_ = shape;
  }
  moveTo(cx - left, cy - top, out);
  int visible = look.visible ? 1 : 0;
  if (visible != shownVisible_) {
    // The cursor is shown unless the program hid it; an unknown look is
    // made known only when it differs from the terminal's default.
    if (shownVisible_ != -1 || !look.visible) out += look.visible ? "\x1b[?25h" : "\x1b[?25l";
    shownVisible_ = visible;
  }
}

}  // namespace carrier
