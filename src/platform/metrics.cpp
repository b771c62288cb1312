#include "platform/metrics.h"

#include <array>

namespace carrier {
namespace {

constexpr int kTaskbarHeight = 40;  // a choice: the Windows 10 taskbar at 96 dpi

// Fixed metrics; entries that follow the screen are filled in by value().
constexpr int kMetricCount = 96;
constexpr std::array<int32_t, kMetricCount> kFixed = [] {
  std::array<int32_t, kMetricCount> m{};
  m[2] = 17;    // SM_CXVSCROLL
  m[3] = 17;    // SM_CYHSCROLL
  m[4] = 23;    // SM_CYCAPTION
  m[5] = 1;     // SM_CXBORDER
  m[6] = 1;     // SM_CYBORDER
  m[7] = 3;     // SM_CXDLGFRAME
  m[8] = 3;     // SM_CYDLGFRAME
  m[9] = 17;    // SM_CYVTHUMB
  m[10] = 17;   // SM_CXHTHUMB
  m[11] = 32;   // SM_CXICON
  m[12] = 32;   // SM_CYICON
  m[13] = 32;   // SM_CXCURSOR
  m[14] = 32;   // SM_CYCURSOR
  m[15] = 20;   // SM_CYMENU
  m[19] = 1;    // SM_MOUSEPRESENT
  m[20] = 17;   // SM_CYVSCROLL
  m[21] = 17;   // SM_CXHSCROLL
  m[28] = 136;  // SM_CXMIN
  m[29] = 39;   // SM_CYMIN
  m[30] = 36;   // SM_CXSIZE: caption button width
  m[31] = 22;   // SM_CYSIZE
  m[32] = 4;    // SM_CXFRAME: with SM_CXPADDEDBORDER 4 the sizing frame is 8
  m[33] = 4;    // SM_CYFRAME
  m[34] = 136;  // SM_CXMINTRACK
  m[35] = 39;   // SM_CYMINTRACK
  m[36] = 4;    // SM_CXDOUBLECLK
  m[37] = 4;    // SM_CYDOUBLECLK
  m[38] = 75;   // SM_CXICONSPACING
  m[39] = 75;   // SM_CYICONSPACING
  m[43] = 3;    // SM_CMOUSEBUTTONS: a choice, a three-button mouse
  m[45] = 2;    // SM_CXEDGE
  m[46] = 2;    // SM_CYEDGE
  m[47] = 160;  // SM_CXMINSPACING
  m[48] = 28;   // SM_CYMINSPACING
  m[49] = 16;   // SM_CXSMICON
  m[50] = 16;   // SM_CYSMICON
  m[51] = 23;   // SM_CYSMCAPTION
  m[52] = 22;   // SM_CXSMSIZE
  m[53] = 22;   // SM_CYSMSIZE
  m[54] = 19;   // SM_CXMENUSIZE
  m[55] = 19;   // SM_CYMENUSIZE
  m[56] = 8;    // SM_ARRANGE: bottom left, rightwards
  m[57] = 160;  // SM_CXMINIMIZED
  m[58] = 28;   // SM_CYMINIMIZED
  m[63] = 3;    // SM_NETWORK: present
  m[68] = 4;    // SM_CXDRAG
  m[69] = 4;    // SM_CYDRAG
  m[71] = 15;   // SM_CXMENUCHECK
  m[72] = 15;   // SM_CYMENUCHECK
  m[75] = 1;    // SM_MOUSEWHEELPRESENT
  m[80] = 1;    // SM_CMONITORS
  m[81] = 1;    // SM_SAMEDISPLAYFORMAT
  m[82] = 1;    // SM_IMMENABLED
  m[83] = 1;    // SM_CXFOCUSBORDER
  m[84] = 1;    // SM_CYFOCUSBORDER
  m[92] = 4;    // SM_CXPADDEDBORDER
  return m;
}();

// COLORREF values (0x00BBGGRR) of the Windows 10 default scheme.
constexpr std::array<uint32_t, kSystemColourCount> kSystemColours = {
    0xC8C8C8,  //  0 COLOR_SCROLLBAR
    0x000000,  //  1 COLOR_BACKGROUND
    0xD1B499,  //  2 COLOR_ACTIVECAPTION
    0xDBCDBF,  //  3 COLOR_INACTIVECAPTION
    0xF0F0F0,  //  4 COLOR_MENU
    0xFFFFFF,  //  5 COLOR_WINDOW
    0x646464,  //  6 COLOR_WINDOWFRAME
    0x000000,  //  7 COLOR_MENUTEXT
    0x000000,  //  8 COLOR_WINDOWTEXT
    0x000000,  //  9 COLOR_CAPTIONTEXT
    0xB4B4B4,  // 10 COLOR_ACTIVEBORDER
    0xFCF7F4,  // 11 COLOR_INACTIVEBORDER
    0xABABAB,  // 12 COLOR_APPWORKSPACE
    0xD77800,  // 13 COLOR_HIGHLIGHT
    0xFFFFFF,  // 14 COLOR_HIGHLIGHTTEXT
    0xF0F0F0,  // 15 COLOR_BTNFACE
    0xA0A0A0,  // 16 COLOR_BTNSHADOW
    0x6D6D6D,  // 17 COLOR_GRAYTEXT
    0x000000,  // 18 COLOR_BTNTEXT
    0x000000,  // 19 COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // 20 COLOR_BTNHIGHLIGHT
    0x696969,  // 21 COLOR_3DDKSHADOW
    0xE3E3E3,  // 22 COLOR_3DLIGHT
    0x000000,  // 23 COLOR_INFOTEXT
    0xE1FFFF,  // 24 COLOR_INFOBK
    0x000000,  // 25 unassigned: a choice, black
    0xCC6600,  // 26 COLOR_HOTLIGHT
    0xEAD1B9,  // 27 COLOR_GRADIENTACTIVECAPTION
    0xF2E4D7,  // 28 COLOR_GRADIENTINACTIVECAPTION
    0xD77800,  // 29 COLOR_MENUHILIGHT
    0xF0F0F0,  // 30 COLOR_MENUBAR
};

}  // namespace

int32_t SystemMetrics::value(int index) const {
  switch (index) {
    case 0:   // SM_CXSCREEN
    case 16:  // SM_CXFULLSCREEN
    case 78:  // SM_CXVIRTUALSCREEN
      return width_;
    case 1:   // SM_CYSCREEN
    case 79:  // SM_CYVIRTUALSCREEN
      return height_;
    case 17:  // SM_CYFULLSCREEN: above the taskbar, below a caption
      return height_ - kTaskbarHeight - kFixed[4];
    case 59:  // SM_CXMAXTRACK
      return width_ + 20;
    case 60:  // SM_CYMAXTRACK
      return height_ + 20;
    case 61:  // SM_CXMAXIMIZED: the work area and the frame on both sides
      return width_ + 16;
    case 62:  // SM_CYMAXIMIZED
      return height_ - kTaskbarHeight + 16;
    default: return index >= 0 && index < kMetricCount ? kFixed[index] : 0;
  }
}

void SystemMetrics::setScreenSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  width_ = width;
  height_ = height;
}

int32_t systemMetric(int index) {
  return SystemMetrics().value(index);
}

uint32_t systemColour(int index) {
  return index >= 0 && index < kSystemColourCount ? kSystemColours[index] : 0;
}

uint32_t resolveColour(int32_t colour) {
  auto bits = static_cast<uint32_t>(colour);
  if (bits & kSystemColourFlag) return systemColour(static_cast<int>(bits & 0xFF));
  return bits & 0xFFFFFF;
}

}  // namespace carrier
