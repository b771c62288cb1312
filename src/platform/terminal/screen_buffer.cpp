#include "platform/terminal/screen_buffer.h"

#include <algorithm>
#include <cstring>

namespace carrier {
namespace {

constexpr int kTabWidth = 8;
constexpr int kMaxBells = 1 << 20;  // bells counted between two draws, at most

}  // namespace

ScreenBuffer::ScreenBuffer(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      cells_(static_cast<size_t>(width_) * height_, Cell{' ', 0, kDefaultAttribute}),
      dirty_(static_cast<size_t>(height_), 0) {}

bool ScreenBuffer::setCursor(int x, int y) {
  if (!contains(x, y)) return false;
  cursorX_ = x;
  cursorY_ = y;
  return true;
}

void ScreenBuffer::clearRow(int y) {
  // A blank row is copied from a prepared one: scrolling is the hot path of
  // programs that print many lines.
  if (blankRow_.size() != static_cast<size_t>(width_) || blankRow_[0].attribute != attribute_)
    blankRow_.assign(static_cast<size_t>(width_), Cell{' ', 0, attribute_});
  std::memcpy(&cells_[rowStart(y)], blankRow_.data(), blankRow_.size() * sizeof(Cell));
  markDirty(y);
}

void ScreenBuffer::lineFeed() {
  cursorX_ = 0;
  if (cursorY_ + 1 < height_) {
    ++cursorY_;
    return;
  }
  // Scroll: the ring turns by one row and the new last row is blank.
  top_ = top_ + 1 == height_ ? 0 : top_ + 1;
  if (scrolls_ < height_) ++scrolls_;
  clearRow(height_ - 1);
}

void ScreenBuffer::write(const char* data, size_t size) {
  const char* end = data + size;
  while (data < end) {
    auto byte = static_cast<uint8_t>(*data);
    switch (byte) {
      case '\r':
        cursorX_ = 0;
        ++data;
        continue;
      case '\n':
        lineFeed();
        ++data;
        continue;
      case '\b':
        if (cursorX_ > 0) {
          --cursorX_;
        } else if (cursorY_ > 0) {
          --cursorY_;
          cursorX_ = width_ - 1;
        }
        ++data;
        continue;
      case '\t': {
        int stop = std::min((cursorX_ / kTabWidth + 1) * kTabWidth, width_);
        Cell* row = &cells_[rowStart(cursorY_)];
        std::fill(row + cursorX_, row + stop, Cell{' ', 0, attribute_});
        markDirty(cursorY_);
        cursorX_ = stop;
        if (cursorX_ == width_) lineFeed();
        ++data;
        continue;
      }
      case '\a':
        if (bells_ < kMaxBells) ++bells_;
        ++data;
        continue;
      default: break;
    }
    // A run of characters up to the next processed byte or the row's end.
    Cell* row = &cells_[rowStart(cursorY_)];
    markDirty(cursorY_);
    while (data < end && cursorX_ < width_) {
      byte = static_cast<uint8_t>(*data);
      if (byte < 14 &&
          (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a'))
        break;
      row[cursorX_++] = Cell{byte, 0, attribute_};
      ++data;
    }
    if (cursorX_ == width_) lineFeed();
  }
}

void ScreenBuffer::eraseBack() {
  if (cursorX_ > 0) {
    --cursorX_;
  } else if (cursorY_ > 0) {
    --cursorY_;
    cursorX_ = width_ - 1;
  } else {
    return;
  }
  setCell(cursorX_, cursorY_, Cell{' ', 0, attribute_});
}

void ScreenBuffer::setCell(int x, int y, Cell value) {
  cells_[rowStart(y) + x] = value;
  markDirty(y);
}

void ScreenBuffer::fill(Cell value) {
  std::fill(cells_.begin(), cells_.end(), value);
  std::fill(dirty_.begin(), dirty_.end(), 1);
}

void ScreenBuffer::growTo(int width, int height) {
  if (width <= width_ && height <= height_) return;
  int newWidth = std::max(width, width_);
  int newHeight = std::max(height, height_);
  std::vector<Cell> cells(static_cast<size_t>(newWidth) * newHeight,
                          Cell{' ', 0, kDefaultAttribute});
  for (int y = 0; y < height_; ++y)
    std::copy_n(&cells_[rowStart(y)], width_, &cells[static_cast<size_t>(y) * newWidth]);
  cells_ = std::move(cells);
  width_ = newWidth;
  height_ = newHeight;
  top_ = 0;
  dirty_.assign(static_cast<size_t>(height_), 1);
  scrolls_ = 0;
}

void ScreenBuffer::clearDirty() {
  std::fill(dirty_.begin(), dirty_.end(), 0);
}

int ScreenBuffer::takeScrolls() {
  int scrolls = scrolls_;
  scrolls_ = 0;
  return scrolls;
}

int ScreenBuffer::takeBells() {
  int bells = bells_;
  bells_ = 0;
  return bells;
}

}  // namespace carrier
