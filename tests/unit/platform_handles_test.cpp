// The handle table and the metrics model.
#include <gtest/gtest.h>

#include <set>

#include "platform/handles.h"
#include "platform/metrics.h"

namespace carrier {
namespace {

// Handles must stay positive as int32_t and be multiples of 4, since programs may test them
// against zero or treat them as ordinary system handles.
TEST(HandleTable, HandlesAreDistinctNonZeroAndLookLikeHandles) {
  HandleTable table;
  std::set<int32_t> seen;
  const HandleType types[] = {HandleType::Window, HandleType::Menu,   HandleType::DeviceContext,
                              HandleType::Font,   HandleType::Icon,   HandleType::Cursor,
                              HandleType::Bitmap, HandleType::Region, HandleType::GlobalMemory,
                              HandleType::Module};
  for (int round = 0; round < 3; ++round)
    for (HandleType type : types) {
      int32_t h = table.allocate(type, static_cast<uintptr_t>(round));
      EXPECT_GT(h, 0);
      EXPECT_EQ(h % 4, 0);
      // insert() reports false for a number already seen, so a repeat across types or rounds fails
      // here; the types share one number space.
      EXPECT_TRUE(seen.insert(h).second) << h;
      EXPECT_EQ(table.typeOf(h), type);
    }
  // Three rounds over ten types, with nothing released, leave 30 live entries.
  EXPECT_EQ(table.liveCount(), 30u);
}

TEST(HandleTable, LookupsCheckTypeAndLife) {
  HandleTable table;
  int payload = 0;
  int32_t window = table.allocatePointer(HandleType::Window, &payload);
  int32_t font = table.allocate(HandleType::Font, 77);
  // The pointer form stores the address as the same integer payload, so both kinds of entry are
  // read back through one lookup.
  EXPECT_EQ(table.lookup(window, HandleType::Window), reinterpret_cast<uintptr_t>(&payload));
  EXPECT_EQ(table.lookup(font, HandleType::Font), 77u);
  EXPECT_FALSE(table.lookup(window, HandleType::Menu));
  EXPECT_FALSE(table.lookup(font, HandleType::Window));
  EXPECT_FALSE(table.lookup(0, HandleType::Window));
  // A well-formed number, still a multiple of 4, that was never given out must be refused like a
  // wrong type.
  EXPECT_FALSE(table.lookup(window + 4 * 1000, HandleType::Window));
  EXPECT_TRUE(table.update(font, HandleType::Font, 78));
  // An update with the wrong type changes nothing: the lookup below still finds 78, not 1.
  EXPECT_FALSE(table.update(font, HandleType::Bitmap, 1));
  EXPECT_EQ(table.lookup(font, HandleType::Font), 78u);

  EXPECT_TRUE(table.release(window));
  // Releasing twice reports false and leaves other entries alone, as the font lookup at the end
  // shows.
  EXPECT_FALSE(table.release(window));
  EXPECT_FALSE(table.lookup(window, HandleType::Window));
  EXPECT_FALSE(table.typeOf(window));
  EXPECT_TRUE(table.lookup(font, HandleType::Font));
}

TEST(HandleTable, LiveNumbersAreNotReusedWhenTheCounterWraps) {
  HandleTable table;
  int32_t first = table.allocate(HandleType::Bitmap, 1);
  int32_t second = table.allocate(HandleType::Bitmap, 2);
  EXPECT_EQ(first, HandleTable::kFirstHandle);
  EXPECT_TRUE(table.release(second));
  // Jumps the counter to the last number, so that the wrap is reached without allocating the whole
  // range.
  table.setNextForTesting(HandleTable::kLastHandle);
  int32_t last = table.allocate(HandleType::Region, 3);
  EXPECT_EQ(last, HandleTable::kLastHandle);
  EXPECT_GT(last, 0);
  // Wrapped: the first number is still alive and is skipped; the released
  // second one may come back.
  int32_t wrapped = table.allocate(HandleType::Region, 4);
  EXPECT_NE(wrapped, first);
  // The search restarts at the first number, finds it alive, and takes the next one, which was
  // released above. A stale copy of a released handle can therefore come to name a new object,
  // here of another type.
  EXPECT_EQ(wrapped, second);
  EXPECT_EQ(table.lookup(first, HandleType::Bitmap), 1u);
}

TEST(Metrics, WindowsTenValuesAt96Dpi) {
  struct Case {
    int index;
    int32_t value;
  };
  // The last three rows are indices without a value of their own, below, just past and far beyond
  // the known range; they give 0 instead of failing.
  const Case cases[] = {
      {0, 1024}, {1, 768}, {2, 17},  {3, 17},  {4, 23},  {5, 1},  {6, 1},    {7, 3},
      {8, 3},    {11, 32}, {12, 32}, {13, 32}, {15, 20}, {32, 4}, {33, 4},   {36, 4},
      {37, 4},   {49, 16}, {50, 16}, {92, 4},  {-1, 0},  {96, 0}, {1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(systemMetric(c.index), c.value) << c.index;
  // The sizing frame a form shows: frame plus padded border.
  EXPECT_EQ(systemMetric(kSmCxFrame) + systemMetric(kSmCxPaddedBorder), 8);
}

TEST(Metrics, ScreenSizeComesFromTheWindowSystem) {
  SystemMetrics metrics;
  metrics.setScreenSize(1920, 1080);
  EXPECT_EQ(metrics.value(kSmCxScreen), 1920);
  EXPECT_EQ(metrics.value(kSmCyScreen), 1080);
  // The height follows the new screen size: 1080 - 40 - 23 = 1017, where 23 is the caption height,
  // metric 4.
  EXPECT_EQ(metrics.value(17), 1080 - 40 - 23);  // SM_CYFULLSCREEN
  metrics.setScreenSize(0, -5);                  // nonsense is ignored
  EXPECT_EQ(metrics.value(kSmCxScreen), 1920);
}

// Colours are laid out as 0x00BBGGRR, so 0xD77800 is blue D7, green 78, red 00. A high byte of
// 0x80 selects a table row by the low byte: 0x8000000F is row 15.
TEST(Metrics, SystemColoursResolveAndOthersPassThrough) {
  struct Case {
    uint32_t colour;
    uint32_t resolved;
  };
  const Case cases[] = {
      {0x8000000F, 0xF0F0F0},                          // clBtnFace
      {0x80000005, 0xFFFFFF},                          // clWindow
      {0x80000008, 0x000000},                          // clWindowText
      {0x8000000D, 0xD77800},                          // clHighlight
      {0x80000018, 0xE1FFFF},                          // clInfoBk
      {0x8000001E, 0xF0F0F0},                          // COLOR_MENUBAR, the last row
      {0x8000001F, 0},                                 // beyond the table: black
      {0x800000FF, 0},        {0x00123456, 0x123456},  // plain colours pass through
      {0x02123456, 0x123456},                          // other high bytes are dropped
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveColour(static_cast<int32_t>(c.colour)), c.resolved) << std::hex << c.colour;
}

}  // namespace
}  // namespace carrier
