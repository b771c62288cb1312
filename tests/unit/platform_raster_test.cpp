// The raster: pixels as COLORREF in and out, -1 outside, fills, growth that
// keeps what was drawn, and the changed area for compositing.
#include <gtest/gtest.h>

#include "platform/raster/raster.h"

namespace carrier {
namespace {

TEST(Raster, PixelsReadBackAsColorrefAndOutsideIsMinusOne) {
  Raster r(4, 3, 0x00F0F0F0);
  EXPECT_EQ(r.pixel(0, 0), 0xF0F0F0);
  EXPECT_TRUE(r.setPixel(3, 2, 0x00123456));
  EXPECT_EQ(r.pixel(3, 2), 0x123456);
  // Stored so that the window system shows it as is: 0xFFRRGGBB.
  EXPECT_EQ(r.data()[2 * 4 + 3], 0xFF563412u);
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}}) {
    EXPECT_EQ(r.pixel(x, y), -1) << x << "," << y;
    EXPECT_FALSE(r.setPixel(x, y, 0));
  }
}

TEST(Raster, GrowingKeepsPixelsAndNewOnesTakeTheColour) {
  Raster r(2, 2, 0x000000FF);
  r.setPixel(1, 1, 0x00FF0000);
  r.growTo(3, 4, 0x0000FF00);
  EXPECT_EQ(r.width(), 3);
  EXPECT_EQ(r.height(), 4);
  EXPECT_EQ(r.pixel(1, 1), 0xFF0000);
  EXPECT_EQ(r.pixel(0, 0), 0x0000FF);
  EXPECT_EQ(r.pixel(2, 0), 0x00FF00);
  EXPECT_EQ(r.pixel(0, 3), 0x00FF00);
  // It never shrinks, and sizes are capped.
  r.growTo(1, 1, 0);
  EXPECT_EQ(r.width(), 3);
  r.growTo(-5, Raster::kMaxSide + 10, 0);
  EXPECT_EQ(r.height(), Raster::kMaxSide);
}

TEST(Raster, FillsAndTheChangedArea) {
  Raster r(10, 10, 0);
  r.takeDirty();
  EXPECT_FALSE(r.dirty());
  r.fillRect(8, 8, 20, 20, 0x00ABCDEF);  // clipped
  r.setPixel(2, 3, 1);
  Raster::Area a = r.takeDirty();
  EXPECT_EQ(a.left, 2);
  EXPECT_EQ(a.top, 3);
  EXPECT_EQ(a.right, 10);
  EXPECT_EQ(a.bottom, 10);
  EXPECT_EQ(r.pixel(9, 9), 0xABCDEF);
  EXPECT_EQ(r.pixel(7, 9), 0);
  r.fillRect(5, 5, 5, 9, 7);  // empty: nothing changes
  EXPECT_FALSE(r.dirty());
  r.fill(0x00010203);
  EXPECT_EQ(r.pixel(0, 9), 0x010203);
  EXPECT_TRUE(r.dirty());
}

}  // namespace
}  // namespace carrier
