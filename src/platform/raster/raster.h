// A 32-bit pixel image of our own: the backing store of a form's client
// area and of the drawing operations. Pixels are kept as 0xFFRRGGBB words
// so that the window system can show them without converting; the engine
// reads and writes them as COLORREF (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <vector>

namespace carrier {

// A COLORREF as the raster stores it, and back.
constexpr uint32_t rasterPixel(uint32_t colorref) {
  return 0xFF000000u | ((colorref & 0xFFu) << 16) | (colorref & 0xFF00u) |
         ((colorref >> 16) & 0xFFu);
}
constexpr uint32_t pixelColorref(uint32_t pixel) {
  return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

class Raster {
 public:
  Raster() = default;
  Raster(int32_t width, int32_t height, uint32_t colorref);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool contains(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }

  // The COLORREF at (x, y); -1 outside the raster.
  int64_t pixel(int32_t x, int32_t y) const;
  // Sets one pixel; outside the raster nothing happens. False outside.
  bool setPixel(int32_t x, int32_t y, uint32_t colorref);
  // Fills the whole raster, or the rectangle (right and bottom exclusive,
  // clipped to the raster).
  void fill(uint32_t colorref);
  void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref);
  // Grows to at least width x height; pixels that were there stay, new
  // ones take colorref. It never shrinks. Sizes are capped at kMaxSide.
  void growTo(int32_t width, int32_t height, uint32_t colorref);

  // The pixel words, row after row, width() per row (for compositing).
  const uint32_t* data() const { return pixels_.data(); }
  uint32_t* data() { return pixels_.data(); }

  // Since the last takeDirty(): whether anything changed, and the area that did.
  bool dirty() const { return dirtyRight_ > dirtyLeft_ && dirtyBottom_ > dirtyTop_; }
  struct Area {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  Area takeDirty();

  static constexpr int32_t kMaxSide = 16384;

 private:
  void markDirty(int32_t left, int32_t top, int32_t right, int32_t bottom);

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
  int32_t dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;
};

}  // namespace carrier
