// The screen buffer, its drawing on a VT terminal, code page 437 and the
// speaker ports, without a program.
#include <gtest/gtest.h>

#include "platform/ports.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/screen_buffer.h"
#include "platform/terminal/vt_renderer.h"
#include "support/errors.h"

namespace carrier {
namespace {

std::string rowText(const ScreenBuffer& s, int y, int from = 0, int count = 8) {
  std::string text;
  for (int x = from; x < from + count; ++x)
    text.push_back(static_cast<char>(s.cell(x, y).character));
  return text;
}

void write(ScreenBuffer& s, std::string_view text) {
  s.write(text.data(), text.size());
}

TEST(ScreenBuffer, StartsBlankWithTheDefaultAttribute) {
  ScreenBuffer s(80, 25);
  EXPECT_EQ(s.cell(0, 0), (Cell{' ', 0, 7}));
  EXPECT_EQ(s.cell(79, 24), (Cell{' ', 0, 7}));
  EXPECT_EQ(s.cursorX(), 0);
  EXPECT_EQ(s.cursorY(), 0);
}

TEST(ScreenBuffer, ProcessedOutputMovesTheCursorAsAConsoleDoes) {
  struct Case {
    const char* text;
    int x, y;
    const char* row0;
    const char* row1;
  } cases[] = {
      {"abc", 3, 0, "abc     ", "        "},
      {"abc\rX", 1, 0, "Xbc     ", "        "},
      {"ab\ncd", 2, 1, "ab      ", "cd      "},  // LF also returns to column 0
      {"ab\r\ncd", 2, 1, "ab      ", "cd      "},
      {"abc\b\bX", 2, 0, "aXc     ", "        "},               // backspace moves, erases nothing
      {"\b", 0, 0, "        ", "        "},                     // nothing before the first cell
      {"a\tb", 9, 0, "a       ", "        "},                   // tab stops every 8 columns
      {"a\ab", 2, 0, "ab      ", "        "},                   // the bell is not drawn
      {"\x01\x02\x1b", 3, 0, "\x01\x02\x1b     ", "        "},  // other control bytes are glyphs
  };
  for (const Case& c : cases) {
    ScreenBuffer s(80, 25);
    write(s, c.text);
    EXPECT_EQ(s.cursorX(), c.x) << c.text;
    EXPECT_EQ(s.cursorY(), c.y) << c.text;
    EXPECT_EQ(rowText(s, 0), c.row0) << c.text;
    EXPECT_EQ(rowText(s, 1), c.row1) << c.text;
  }
}

TEST(ScreenBuffer, BackspaceAtColumnZeroGoesToThePreviousRowsEnd) {
  ScreenBuffer s(80, 25);
  write(s, "a\n\bZ");
  EXPECT_EQ(s.cell(79, 0).character, 'Z');
  EXPECT_EQ(s.cursorX(), 0);
  EXPECT_EQ(s.cursorY(), 1);
}

TEST(ScreenBuffer, WritingPastTheLastColumnWrapsAtOnce) {
  ScreenBuffer s(80, 25);
  write(s, std::string(79, '.') + "XY");
  EXPECT_EQ(s.cell(79, 0).character, 'X');
  EXPECT_EQ(s.cell(0, 1).character, 'Y');
  EXPECT_EQ(s.cursorX(), 1);
  EXPECT_EQ(s.cursorY(), 1);
  // Exactly 80 characters leave the cursor on the next row, so a line end
  // after them leaves an empty row.
  ScreenBuffer t(80, 25);
  write(t, std::string(80, '-') + "\r\nZ");
  EXPECT_EQ(t.cell(0, 2).character, 'Z');
  // A tab at the end of a row wraps too.
  ScreenBuffer u(80, 25);
  write(u, std::string(75, ' ') + "\tW");
  EXPECT_EQ(u.cell(0, 1).character, 'W');
}

TEST(ScreenBuffer, WritingPastTheLastRowScrollsWithTheTextAttribute) {
  ScreenBuffer s(80, 25);
  for (int i = 0; i < 25; ++i) write(s, std::string(1, static_cast<char>('A' + i)) + "\r\n");
  // 25 line ends: the first row scrolled away, the cursor is on the last row.
  EXPECT_EQ(s.cell(0, 0).character, 'B');
  EXPECT_EQ(s.cell(0, 23).character, 'Y');
  EXPECT_EQ(s.cursorY(), 24);
  s.setTextAttribute(0x1E);
  write(s, "\n");
  EXPECT_EQ(s.cell(0, 0).character, 'C');
  EXPECT_EQ(s.cell(5, 24), (Cell{' ', 0, 0x1E}));
  EXPECT_EQ(s.takeScrolls(), 2);
  EXPECT_EQ(s.takeScrolls(), 0);
  // A long text scrolls many times and keeps its last rows.
  ScreenBuffer t(80, 25);
  std::string many;
  for (int i = 0; i < 1000; ++i) many += std::to_string(i) + "\n";
  write(t, many);
  EXPECT_EQ(rowText(t, 23, 0, 4), "999 ");
  EXPECT_EQ(t.takeScrolls(), 25);  // at most the height is counted
}

TEST(ScreenBuffer, EraseBackBlanksTheCellBeforeTheCursor) {
  ScreenBuffer s(80, 25);
  write(s, std::string(80, 'x'));
  s.eraseBack();  // from column 0 of row 1 back to the end of row 0
  EXPECT_EQ(s.cursorX(), 79);
  EXPECT_EQ(s.cursorY(), 0);
  EXPECT_EQ(s.cell(79, 0).character, ' ');
  EXPECT_EQ(s.cell(78, 0).character, 'x');
}

TEST(ScreenBuffer, GrowsAndKeepsItsContent) {
  ScreenBuffer s(80, 25);
  for (int i = 0; i < 30; ++i) write(s, "line\n");  // the ring has turned
  write(s, "end");
  s.growTo(100, 40);
  EXPECT_EQ(s.width(), 100);
  EXPECT_EQ(s.height(), 40);
  EXPECT_EQ(rowText(s, 24, 0, 3), "end");
  EXPECT_EQ(rowText(s, 23, 0, 4), "line");
  EXPECT_EQ(s.cell(99, 39), (Cell{' ', 0, 7}));
  EXPECT_FALSE(s.setCursor(100, 0));
  EXPECT_TRUE(s.setCursor(99, 39));
}

TEST(Cp437, BytesShowAsTheirConsoleCharacters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{'A', "A"},  {0, " "},    {1, "☺"},    {0x7F, "⌂"},     {0x82, "é"}, {0xB0, "░"},
               {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"},     {0xBA, "║"}, {0xC8, "╚"},
               {0xBC, "╝"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFF, "\u00A0"}};
  for (const Case& c : cases) {
    char buffer[4];
    int length = cp437Utf8(c.byte, buffer);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.utf8) << int(c.byte);
  }
  EXPECT_EQ(unicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(unicodeToCp437(U'╔'), 0xC9);
  EXPECT_EQ(unicodeToCp437(U'€'), '?');
  for (int b = 128; b < 256; ++b)
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<uint8_t>(b))), b);
}

TEST(VtRenderer, ConsoleColoursBecomeAnsiColours) {
  struct Case {
    uint16_t attribute;
    const char* sequence;
  } cases[] = {
      {0x07, "\x1b[0m"},        // the default attribute: the terminal's own colours
      {0x1E, "\x1b[0;93;44m"},  // yellow on blue (BGR 6 is RGB 3)
      {0x2E, "\x1b[0;93;42m"},     {0x4F, "\x1b[0;97;41m"},  // white on red
      {0x70, "\x1b[0;30;47m"},     {0x09, "\x1b[0;94;40m"},  // light blue
      {0x0C, "\x1b[0;91;40m"},                               // light red
      {0x03, "\x1b[0;36;40m"},                               // cyan stays cyan
      {0x05, "\x1b[0;35;40m"},                               // magenta stays magenta
      {0xF0, "\x1b[0;30;107m"},                              // bright background
      {0x8007, "\x1b[0;4;37;40m"},                           // underscore
      {0x4007, "\x1b[0;7;37;40m"},                           // reverse video
      {0x0107, "\x1b[0m"},                                   // bits that are not drawn
  };
  for (const Case& c : cases) EXPECT_EQ(attributeSequence(c.attribute), c.sequence) << c.attribute;
}

TEST(VtRenderer, DrawsOnlyWhatChanged) {
  ScreenBuffer s(80, 25);
  VtRenderer r;
  r.resize(80, 25);
  r.markCleared();
  CursorLook look;
  std::string out;
  s.setTextAttribute(0x1E);
  write(s, "Hi\xC9");
  r.render(s, look, out);
  EXPECT_EQ(out, "\x1b[0;93;44mHi╔");
  // Nothing changed: nothing to draw.
  out.clear();
  r.render(s, look, out);
  EXPECT_EQ(out, "");
  // One cell changed: one cell drawn (after a move to it).
  s.setCell(40, 10, Cell{'x', 0, 7});
  out.clear();
  r.render(s, look, out);
  EXPECT_EQ(out, "\x1b[11;41H\x1b[0mx\x1b[1;4H");
  // A cell set to what the terminal shows already is not drawn.
  s.setCell(50, 10, Cell{' ', 0, 7});
  out.clear();
  r.render(s, look, out);
  EXPECT_EQ(out, "");
}

TEST(VtRenderer, ScrollsTheTerminalInsteadOfRedrawing) {
  ScreenBuffer s(80, 25);
  VtRenderer r;
  r.resize(80, 25);
  r.markCleared();
  CursorLook look;
  std::string out;
  for (int i = 0; i < 24; ++i) write(s, "row\r\n");
  r.render(s, look, out);
  out.clear();
  write(s, "new\r\n");  // scrolls by one row
  r.render(s, look, out);
  // One line feed (the cursor is on the bottom row already), then only the
  // new text: no redraw of the rows that moved.
  EXPECT_EQ(out, "\n\x1b[24;1Hnew\x1b[25;1H");
}

TEST(VtRenderer, TheViewFollowsTheCursorOnASmallerTerminal) {
  ScreenBuffer s(80, 25);
  VtRenderer r;
  r.resize(80, 24);
  r.markCleared();
  CursorLook look;
  std::string out;
  s.setCursor(0, 24);
  write(s, "last");
  r.render(s, look, out);
  EXPECT_EQ(r.viewTop(), 1);
  // The view moved down by one row: a scroll, then the new bottom row.
  EXPECT_NE(out.find("\x1b[24;1H\nlast"), std::string::npos) << out;
}

TEST(VtRenderer, CursorLookBecomesCursorShapes) {
  ScreenBuffer s(80, 25);
  VtRenderer r;
  r.resize(80, 25);
  r.markCleared();
  std::string out;
  r.render(s, CursorLook{false, 100, true}, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  out.clear();
  r.render(s, CursorLook{true, 25, true}, out);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3 q"), std::string::npos);  // a low cursor: underline
  out.clear();
  r.render(s, CursorLook{true, 100, true}, out);
  EXPECT_NE(out.find("\x1b[1 q"), std::string::npos);  // a full cursor: block
}

struct ToneLog final : ToneOutput {
  std::vector<double> started;
  int stopped = 0;
  void startTone(double hertz) override { started.push_back(hertz); }
  void stopTone() override { ++stopped; }
};

TEST(PortSpace, TheSpeakerIsProgrammedThroughItsPorts) {
  ToneLog log;
  PortSpace ports(&log);
  ports.outByte(0x43, 0xB6);
  ports.outByte(0x42, 1193 & 0xFF);
  ports.outByte(0x42, 1193 >> 8);
  EXPECT_EQ(ports.divisor(), 1193u);
  EXPECT_TRUE(log.started.empty());  // the gate is still closed
  ports.outByte(0x61, ports.inByte(0x61) | 3);
  ASSERT_EQ(log.started.size(), 1u);
  EXPECT_NEAR(log.started[0], 1000.15, 0.01);
  EXPECT_EQ(ports.inByte(0x61) & 3, 3);
  ports.outByte(0x61, ports.inByte(0x61) & 0xFC);
  EXPECT_EQ(log.stopped, 1);
  EXPECT_FALSE(ports.sounding());
  // A word write splits into the port and the next one.
  ports.outWord(0x61, 0x0003);
  EXPECT_TRUE(ports.sounding());
}

TEST(PortSpace, OtherPortsRaiseThePrivilegedInstructionError) {
  PortSpace ports;
  for (uint16_t port : {0x0, 0x60, 0x378, 0x3F8, 0xFFFF}) {
    try {
      ports.outByte(port, 1);
      ADD_FAILURE() << port;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.report(), "Exception EPrivilege: Privileged instruction");
    }
    EXPECT_THROW(ports.inByte(port), EngineError);
    EXPECT_THROW(ports.inWord(port), EngineError);
    EXPECT_THROW(ports.outWord(port, 1), EngineError);
  }
  EXPECT_NO_THROW(ports.inWord(0x42));
  EXPECT_NO_THROW(ports.outByte(0x43, 0x36));  // channel 0 belongs to the system: ignored
}

}  // namespace
}  // namespace carrier
