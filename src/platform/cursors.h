// The stock cursor numbers programs use (0 the default, -1 .. -22 the
// stock shapes), shared by the cursor members, the cursor statements and
// functions, and the window system's table of native shapes.
#pragma once

#include <cstdint>

namespace carrier {

enum class StockCursor : int8_t {
  Default = 0,
  None = -1,
  Arrow = -2,
  Cross = -3,
  IBeam = -4,
  Size = -5,
  SizeNESW = -6,
  SizeNS = -7,
  SizeNWSE = -8,
  SizeWE = -9,
  UpArrow = -10,
  HourGlass = -11,
  Drag = -12,
  NoDrop = -13,
  HSplit = -14,
  VSplit = -15,
  MultiDrag = -16,
  SqlWait = -17,
  No = -18,
  AppStart = -19,
  Help = -20,
  HandPoint = -21,
  SizeAll = -22,
};

inline constexpr int32_t kFirstStockCursor = -22;

// True for 0 and -1 .. -22.
constexpr bool isStockCursor(int32_t number) {
  return number <= 0 && number >= kFirstStockCursor;
}

}  // namespace carrier
