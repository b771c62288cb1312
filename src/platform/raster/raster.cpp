#include "platform/raster/raster.h"

#include <algorithm>

namespace carrier {
namespace {

int32_t clampSide(int32_t side) {
  return std::clamp(side, 0, Raster::kMaxSide);
}

}  // namespace

Raster::Raster(int32_t width, int32_t height, uint32_t colorref) {
  growTo(width, height, colorref);
}

int64_t Raster::pixel(int32_t x, int32_t y) const {
  if (!contains(x, y)) return -1;
  return pixelColorref(
      pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]);
}

bool Raster::setPixel(int32_t x, int32_t y, uint32_t colorref) {
  if (!contains(x, y)) return false;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
      rasterPixel(colorref);
  markDirty(x, y, x + 1, y + 1);
  return true;
}

void Raster::fill(uint32_t colorref) {
  std::fill(pixels_.begin(), pixels_.end(), rasterPixel(colorref));
  markDirty(0, 0, width_, height_);
}

void Raster::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (right <= left || bottom <= top) return;
  uint32_t word = rasterPixel(colorref);
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    std::fill(row + left, row + right, word);
  }
  markDirty(left, top, right, bottom);
}

void Raster::growTo(int32_t width, int32_t height, uint32_t colorref) {
  width = std::max(clampSide(width), width_);
  height = std::max(clampSide(height), height_);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> grown(static_cast<size_t>(width) * static_cast<size_t>(height),
                              rasterPixel(colorref));
  for (int32_t y = 0; y < height_; ++y)
    std::copy_n(pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_), width_,
                grown.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  pixels_.swap(grown);
  width_ = width;
  height_ = height;
  markDirty(0, 0, width_, height_);
}

void Raster::markDirty(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!dirty()) {
    dirtyLeft_ = left, dirtyTop_ = top, dirtyRight_ = right, dirtyBottom_ = bottom;
    return;
  }
  dirtyLeft_ = std::min(dirtyLeft_, left);
  dirtyTop_ = std::min(dirtyTop_, top);
  dirtyRight_ = std::max(dirtyRight_, right);
  dirtyBottom_ = std::max(dirtyBottom_, bottom);
}

Raster::Area Raster::takeDirty() {
  Area area{dirtyLeft_, dirtyTop_, dirtyRight_, dirtyBottom_};
  dirtyLeft_ = dirtyTop_ = dirtyRight_ = dirtyBottom_ = 0;
  return area;
}

}  // namespace carrier
