// The metrics model: geometry is the Windows model at 96 dpi with the
// Windows 10 metrics, indexed by the system-metric numbers, and the
// system-colour table of the Windows 10 defaults. A program sees the same
// numbers headless and on any desktop; only the screen size comes from the
// window system.
#pragma once

#include <cstdint>

namespace carrier {

inline constexpr int32_t kDefaultScreenWidth = 1024;  // the offscreen screen
inline constexpr int32_t kDefaultScreenHeight = 768;
inline constexpr int32_t kScreenDpi = 96;

// System-metric numbers the engine itself uses.
inline constexpr int kSmCxScreen = 0;
inline constexpr int kSmCyScreen = 1;
inline constexpr int kSmCyCaption = 4;
inline constexpr int kSmCyMenu = 15;
inline constexpr int kSmCxFrame = 32;
inline constexpr int kSmCyFrame = 33;
inline constexpr int kSmCxPaddedBorder = 92;

class SystemMetrics {
 public:
  // The metric at index; an unknown index gives 0, as the platform does.
  int32_t value(int index) const;
  // The window system reports the real screen; sizes below 1 are ignored.
  void setScreenSize(int32_t width, int32_t height);
  int32_t screenWidth() const { return width_; }
  int32_t screenHeight() const { return height_; }

 private:
  int32_t width_ = kDefaultScreenWidth;
  int32_t height_ = kDefaultScreenHeight;
};

// The metric at index with the default screen.
int32_t systemMetric(int index);

// System colours: a colour whose high bit is set names system colour
// (colour & 0xFF), COLOR_SCROLLBAR 0 ... COLOR_MENUBAR 30.
inline constexpr uint32_t kSystemColourFlag = 0x80000000u;
inline constexpr int kSystemColourCount = 31;

// The COLORREF (0x00BBGGRR) of a system colour index; 0 (black) beyond the
// table.
uint32_t systemColour(int index);
// The COLORREF a colour value stands for: a system colour's default, or
// the colour's own low 24 bits.
uint32_t resolveColour(int32_t colour);

}  // namespace carrier
