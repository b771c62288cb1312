// The console statements and the page printing, run as programs against
// the screen buffer and the pages.
#include <gtest/gtest.h>

#include "console_support.h"
#include "platform/ports.h"
#include "statements/console.h"

namespace carrier::test {
namespace {

// Builds small programs from Code fragments, runs them through runConsole and compares the
// returned ConsoleRun with worked-out results. What a peek or cursor function returns is seen by
// printing it, so run.result.out holds those numbers in order, while cells, pages, cursor, title
// and speaker are read from the run's other members. Statements count columns and rows from 1, but
// run.at, run.cursorX and crt.pageX count from 0. Expected values rely on the starting state of a
// run: cursor at (0, 0) and attribute 7.
Code num(double v) {
  return Code().num(v);
}

// A screen offset counts bytes, two per cell: the even byte is the character, the odd one the
// attribute. Offset 162 is cell 81, which is row 1, column 1 (81 = 1 * 80 + 1), and 163 is the
// attribute of that same cell.
TEST(ConsolePokes, ScreenBytesAtOffsets) {
  ConsoleRun run = runConsole(Code()
                                  .append(pokeScreen(162, 65))
                                  .append(pokeScreen(163, 0x1E))
                                  .append(pokeScreen(4001, 66))
                                  .append(pokeScreen(0, 0x141))  // a character is the low byte
                                  .append(moveTo(1, 10))
                                  .print(function(FnPeekScreen, {num(163)}))
                                  .print(function(FnPeekScreen, {num(162)}))
                                  .print(function(FnPeekScreen, {num(4001)}))
                                  .print(function(FnPeekScreen, {num(1)}))
                                  .print(function(FnPeekScreen, {num(4000)})));
  EXPECT_EQ(run.at(1, 1), (Cell{'A', 0, 0x1E}));  // row 1, column 1
  EXPECT_EQ(run.at(0, 0).character, 'A');
  // In order: attribute 0x1E, character 65, 0 for the ignored offset 4001, the default attribute 7
  // of the first cell, and 0 for offset 4000.
  EXPECT_EQ(run.result.out, "30\r\n65\r\n0\r\n7\r\n0\r\n");
  // Nothing but the two cells changed (4001 is ignored).
  int changed = 0;
  // Stops before row 9, because moveTo(1, 10) sends the printed numbers there and they would count
  // as changes.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 80; ++x) changed += !(run.at(x, y) == Cell{' ', 0, 7});
  EXPECT_EQ(changed, 2);
}

// Peeks and pokes take the page number modulo 8, with page 0 standing for the screen. The
// remainder keeps its sign: -5 stays -5 and names no page, where a wrapping modulo would make it
// page 3.
TEST(ConsolePokes, PagePokesAndTheModuloEightPage) {
  ConsoleRun run = runConsole(Code()
                                  .append(pokePage(3, 10, 'P'))
                                  .append(pokePage(3, 11, 0x4F))
                                  .append(pokePage(8, 2, 'S'))      // 8 mod 8 is the screen
                                  .append(pokePage(11, 4000, 'Z'))  // page 3, the spare cell
                                  .append(pokePage(3, 4001, 'N'))   // ignored
                                  .append(pokePage(-5, 0, 'N'))     // names no page: ignored
                                  .append(moveTo(1, 10))
                                  .print(function(FnPeekPage, {num(3), num(10)}))
                                  .print(function(FnPeekPage, {num(3), num(11)}))
                                  .print(function(FnPeekPage, {num(0), num(2)}))
                                  .print(function(FnPeekPage, {num(-5), num(0)}))
                                  .print(function(FnPeekPage, {num(3), num(4001)})));
  EXPECT_EQ(run.crt.pageCell(3, 5), (Cell{'P', 0, 0x4F}));
  // Page 11 is page 3 (11 mod 8), and offset 4000 is cell 2000, one past the 80 * 25 cells that a
  // screen shows.
  EXPECT_EQ(run.crt.pageCell(3, 2000).character, 'Z');
  // Offset 2 of page 8 is the character of cell 1, so it lands on the screen itself at column 1,
  // row 0.
  EXPECT_EQ(run.at(1, 0).character, 'S');
  EXPECT_EQ(run.result.out, "80\r\n79\r\n83\r\n0\r\n0\r\n");
  for (int page = 0; page < 8; ++page) {
    if (page != 3) {
      EXPECT_EQ(run.crt.pageCell(page, 0), Cell{}) << page;
    }
  }
}

// 9 mod 8 is 1, and offset 1 is the attribute byte of cell 0, so 0x2A comes back as 42. The first
// print has already put a "4" into the screen's first cell, but with attribute 7, so the second
// result holds.
TEST(ConsolePages, PeekPageNineReadsPageOne) {
  ConsoleRun run = runConsole(Code()
                                  .append(pokePage(1, 1, 0x2A))
                                  .print(function(FnPeekPage, {num(9), num(1)}))
                                  .print(function(FnPeekPage, {num(0), num(1)})));
  EXPECT_EQ(run.result.out, "42\r\n7\r\n");  // page 0 is the screen's top-left attribute
}

TEST(ConsolePages, WritePageRunsOnIntoTheNextRowAndMovesX) {
  ConsoleRun run = runConsole(Code()
                                  .append(moveTo(79, 1))  // PageCursor (78, 0)
                                  .append(colours(14, 1))
                                  .append(printPage(2, Code().str("ABCDE"), false)));
  // The page cursor does not wrap: five characters from 78 give 83 with pageY still 0. The cell
  // index is pageY * 80 + pageX, so indexes 80 to 82 are the first three cells of row 1.
  EXPECT_EQ(run.crt.pageX, 83);
  EXPECT_EQ(run.crt.pageY, 0);
  const char* expected = "ABCDE";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(run.crt.pageCell(2, 78 + i), (Cell{uint8_t(expected[i]), 0, 0x1E}));
  EXPECT_EQ(run.crt.pageCell(2, 83), Cell{});
  EXPECT_EQ(run.result.out, "");  // pages are not the console
}

// Numbers are written as their printed text, and a true last argument adds a line end, which takes
// the page cursor to column 0 of the next row. Page 259 is 0x103, whose low byte is 3.
TEST(ConsolePages, PagePrintForms) {
  ConsoleRun run = runConsole(Code()
                                  .append(moveTo(1, 1))
                                  .append(printPage(3, num(2.5), false))
                                  .append(printPage(3, Code().lng(-7), true))
                                  .append(printPage(3, num(1e10), false))
                                  .append(printPage(8, Code().str("console"), true))  // page 0
                                  .append(printPage(259, Code().str("p3"), false)));  // low byte 3
  EXPECT_EQ(run.result.out, "console\r\n");
  std::string row0, row1;
  for (int i = 0; i < 5; ++i) row0.push_back(static_cast<char>(run.crt.pageCell(3, i).character));
  for (int i = 0; i < 13; ++i)
    row1.push_back(static_cast<char>(run.crt.pageCell(3, 80 + i).character));
  EXPECT_EQ(row0, std::string("2.5-7"));
  EXPECT_EQ(row1, std::string("10000000000p3"));
  // 11 digits and the 2 characters of "p3" make 13. The page 0 print between them went to the
  // console and left the page cursor where it was.
  EXPECT_EQ(run.crt.pageX, 13);
  EXPECT_EQ(run.crt.pageY, 1);
}

TEST(ConsolePages, WritesNeverLeaveThePage) {
  // From the last cell of row 24: cell 1999 and the spare cell 2000 are
  // written, the rest is dropped; the neighbouring page stays untouched.
  ConsoleRun run = runConsole(Code()
                                  .append(moveTo(80, 25))
                                  .append(printPage(6, Code().str("XYZW"), false))
                                  .append(moveTo(200, 250))  // far beyond the page
                                  .append(printPage(6, Code().str("far"), false)));
  EXPECT_EQ(run.crt.pageCell(6, 1999).character, 'X');
  EXPECT_EQ(run.crt.pageCell(6, 2000).character, 'Y');
  EXPECT_EQ(run.crt.pageCell(7, 0), Cell{});
  // The start is cell 249 * 80 + 199 = 20119, so none of "far" is stored, yet X still moves on by
  // its three characters.
  EXPECT_EQ(run.crt.pageX, 199 + 3);
  EXPECT_EQ(run.result.status, 0);
}

// Page copies do not fold the page number as peeks and pokes do. If 9 or 8 were taken modulo 8,
// the last two copies would put an unwritten page over the screen, and the final "sVved" would be
// gone.
TEST(ConsolePages, SaveCopyAndShowPages) {
  ConsoleRun run = runConsole(Code()
                                  .print(Code().str("saved"))
                                  .append(pageCopy(0, 3))  // the screen into page 3
                                  .append(pokePage(3, 4000, '!'))
                                  .append(pageCopy(3, 5))  // all 2001 cells
                                  .append(clearScreen())
                                  .append(pokePage(5, 2, 'V'))
                                  .append(pageCopy(5, 0))  // page 5 onto the screen
                                  .append(pageCopy(9, 0))  // no page 9: nothing
                                  .append(pageCopy(2, 8)));
  EXPECT_EQ(run.crt.pageCell(3, 0), (Cell{'s', 0, 7}));
  // The mark was poked into page 3 after the screen was copied there, so it can reach page 5 only
  // if the copy includes the spare cell 2000.
  EXPECT_EQ(run.crt.pageCell(5, 2000).character, '!');
  EXPECT_EQ(run.text(0, 0, 5), "sVved");
}

// Background goes in as value * 16 above the low four bits, and foreground replaces those low
// bits. From 7, background(20) gives 0x147; foreground(1) then keeps 0x40 of it and gives 0x41.
TEST(ConsoleColours, ForegroundAndBackgroundMakeTheAttribute) {
  struct Case {
    Code statements;
    uint16_t attribute;
  } cases[] = {
      {Code().append(background(1)).append(foreground(14)), 0x1E},
      {Code().append(background(1)).append(foreground(14)).append(background(2)), 0x2E},
      {Code().append(colours(14, 1)), 0x1E},
      {Code().append(colours(30, 1)), 0x1E},                          // foreground is 4 bits
      {Code().append(foreground(12)).append(background(20)), 0x14C},  // above 15: bits above 7
      {Code().append(background(20)).append(foreground(1)), 0x41},  // foreground keeps only 4 to 7
      {Code().append(background(4)), 0x47},  // the m1 = 11 form: only the background
      {Code(), 0x07},
  };
  for (Case& c : cases) {
    // Printing without a line end keeps the output to the single byte "x". The text lands in cell
    // (0, 0) because colour statements do not move the cursor.
    ConsoleRun run = runConsole(Code().append(c.statements).print(Code().str("x"), false));
    EXPECT_EQ(run.crt.currentAttribute, c.attribute);
    EXPECT_EQ(run.at(0, 0), (Cell{'x', 0, c.attribute}));  // printed text takes the attribute
    EXPECT_EQ(run.result.out, "x");
  }
}

// The cursor is first moved to (9, 9), so the zeros below show that clearing brought back both the
// console cursor and the page cursor.
TEST(ConsoleClear, FillsWithTheAttributeAndHomesTheCursor) {
  ConsoleRun run = runConsole(Code()
                                  .print(Code().str("text"))
                                  .append(colours(15, 4))
                                  .append(moveTo(10, 10))
                                  .append(clearScreen()));
  for (const Cell& c : run.cells) ASSERT_EQ(c, (Cell{' ', 0, 0x4F}));
  EXPECT_EQ(run.cursorX, 0);
  EXPECT_EQ(run.cursorY, 0);
  EXPECT_EQ(run.crt.pageX, 0);
  EXPECT_EQ(run.result.out, "text\r\n");  // no bytes for a screen without a terminal
}

TEST(ConsoleCursor, MoveCursorForms) {
  auto m = [](std::initializer_list<int> bytes) {
    // Marker bytes as they are; 1000 + v stands for the expression v.
    Code c = Code().sub(SubMoveCursor);
    for (int b : bytes) {
      // Values and markers share one list, so an expression cannot be negative: 1000 stands for 0
      // and 1101 for 101, while anything below 1000 goes out as a raw byte.
      if (b >= 1000)
        c.expr(Code().num(b - 1000));
      else
        c.byte(static_cast<uint8_t>(b));
    }
    return c;
  };
  // Row comes before column in the statement, the reverse of moveTo. Bytes 1, 5, 1, 10, 11 mean
  // row 5, column 10 and no size, which leaves the cursor at x 9, y 4.
  struct Case {
    Code statement;
    int x, y;
    bool visible;
    int size;
  } cases[] = {
      {m({1, 1005, 1, 1010, 11}), 9, 4, true, 25},         // row and column
      {m({1, 1005, 11}), 6, 4, true, 25},                  // row only: the column stays
      {m({1, 1005, 2, 1050}), 6, 4, true, 50},             // row and size
      {m({1, 1005, 1, 1010, 1, 1000}), 9, 4, false, 100},  // row, column and size 0
      {m({11, 1, 1020, 11}), 19, 2, true, 25},             // column only: the row stays
      {m({11, 1, 1020, 1, 1075}), 19, 2, true, 75},        // column and size
      {m({11, 11, 1030}), 6, 2, true, 30},                 // size only
      {m({11, 11, 1101}), 6, 2, true, 25},                 // a size the console refuses
      {m({1, 1000, 1, 1000, 11}), 6, 2, true, 25},         // (0, 0) is outside: stays
  };
  for (Case& c : cases) {
    // moveTo(7, 3) sets x 6, y 2 first, so an argument that is left out or refused shows up as 6,
    // 2 or size 25 in the table.
    ConsoleRun run = runConsole(Code().append(moveTo(7, 3)).append(c.statement));
    EXPECT_EQ(run.cursorX, c.x);
    EXPECT_EQ(run.cursorY, c.y);
    // Size 0 hides the cursor, and the look then holds size 100 instead of 0.
    EXPECT_EQ(run.look.visible, c.visible);
    EXPECT_EQ(run.look.size, c.size);
  }
  // The PageCursor follows even where the console cursor cannot.
  ConsoleRun outside = runConsole(moveTo(0, 0));
  // Column and row 0 become -1 when counted from 0, which shows as 0xFFFF in 16 bits.
  EXPECT_EQ(outside.crt.pageX, 0xFFFF);
  EXPECT_EQ(outside.crt.pageY, 0xFFFF);
}

// "abc" fills columns 5 to 7, so the column function gives 8 and the row function 3. FnReadCell
// takes row, column and a selector: row 3, column 6 holds "b", which is 98 with selector 0 and its
// attribute 30 with selector 1. Row 0 and column 81 are off the screen and give 0. moveTo adds no
// bytes, so 98 follows the 3 directly.
TEST(ConsoleCursor, ColumnRowAndCellFunctions) {
  ConsoleRun run = runConsole(Code()
                                  .append(moveTo(5, 3))
                                  .append(colours(14, 1))
                                  .print(Code().str("abc"), false)
                                  .append(colours(7, 0))
                                  .print(function(FnCursorColumn, {Code().str("ignored")}), false)
                                  .print(Code().str(","), false)
                                  .print(function(FnCursorRow), false)
                                  .append(moveTo(1, 10))
                                  .print(function(FnReadCell, {num(3), num(6), num(0)}))
                                  .print(function(FnReadCell, {num(3), num(6), num(1)}))
                                  .print(function(FnReadCell, {num(0), num(6), num(1)}))
                                  .print(function(FnReadCell, {num(3), num(81), num(1)}))
                                  .print(function(FnScreenColumns))
                                  .print(function(FnScreenRows)));
  // The cursor column and row are read before their own text is printed.
  EXPECT_EQ(run.result.out, "abc8,398\r\n30\r\n0\r\n0\r\n80\r\n25\r\n");
}

TEST(ConsoleTitle, SetsTheCaptionWithoutOutputBytes) {
  ConsoleRun run = runConsole(Code().sub(SubConsoleTitle).expr(Code().str("My \x1b title")));
  EXPECT_EQ(run.title, "My \x1b title");
  EXPECT_EQ(run.result.out, "");
  // The length 5 is needed to get the zero byte into the program; built from the bare literal, the
  // string would already end at "ab" and the cut would not be tested.
  ConsoleRun cut =
      runConsole(Code().sub(SubConsoleTitle).expr(Code().str(std::string("ab\0cd", 5))));
  EXPECT_EQ(cut.title, "ab");  // a zero-terminated text
}

TEST(ConsoleTone, ProgramsTheSpeakerPorts) {
  ConsoleRun quiet = runConsole(Code().sub(SubTone).expr(num(18)).expr(num(1)));
  // The divisor is 1193181 / frequency and must fit in 16 bits: 18 Hz needs 66287, above 65535,
  // while 19 Hz needs 62799.
  EXPECT_EQ(quiet.tones, 0);  // 18 Hz and below: no divisor fits
  ConsoleRun tone = runConsole(Code().sub(SubTone).expr(num(1000)).expr(num(1)));
  EXPECT_EQ(tone.tones, 1);
  EXPECT_EQ(tone.divisor, 1193u);
  EXPECT_EQ(tone.speaker & 3, 0);  // off again after the duration
  EXPECT_EQ(tone.result.status, 0);
  EXPECT_EQ(tone.result.out, "");  // the bell goes to a terminal only
  // Durations count in eighteenths of a second with the fraction dropped, so 1 gives 1000 / 18 =
  // 55. Zero and negative durations give no time at all.
  EXPECT_EQ(toneMilliseconds(18), 1000);
  EXPECT_EQ(toneMilliseconds(1), 55);
  EXPECT_EQ(toneMilliseconds(0), 0);
  EXPECT_EQ(toneMilliseconds(-3), 0);
}

TEST(ConsoleTone, ToneOnLeavesTheSpeakerSounding) {
  // The program is empty and serves to provide a Runtime, on which the callback calls the tone
  // functions directly. The speaker is checked inside the callback, between the calls.
  ConsoleRun run = runConsole(Code(), "", [](Runtime& rt) {
    ConToneOn(rt, 1000);
    EXPECT_TRUE(rt.ports.sounding());
    EXPECT_EQ(rt.ports.timerMode(), 0xB6);
    ConToneOn(rt, 440);  // a new pitch while sounding
    EXPECT_EQ(rt.ports.divisor(), 1193181u / 440);
    ConToneOff(rt);
    EXPECT_FALSE(rt.ports.sounding());
  });
  // Two ConToneOn calls count as one tone, since the second changes the divisor while the speaker
  // is already sounding.
  EXPECT_EQ(run.tones, 1);
}

TEST(ConsoleOutput, BytesGoOutUnchangedWithoutATerminal) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  ConsoleRun run = runConsole(Code()
                                  .append(colours(14, 1))
                                  .append(clearScreen())
                                  .append(moveTo(10, 5))
                                  .print(Code().str(all))
                                  .sub(SubConsoleTitle)
                                  .expr(Code().str("t"))
                                  .sub(SubPrintStdOut)
                                  .expr(Code().str("raw"))
                                  .byte(1));
  // Colours, clearing, cursor moves and the title add no bytes. SubPrintStdOut ends its text with
  // a bare LF, unlike the CR LF of a normal print.
  EXPECT_EQ(run.result.out, all + "\r\nraw\n");
  // The test data cannot match by itself, because its byte 0x1B is followed by 0x1C and not by a
  // bracket.
  EXPECT_EQ(run.result.out.find("\x1b["), std::string::npos);
  // The screen buffer followed the bytes: "raw" after the line end.
  EXPECT_EQ(run.text(0, run.cursorY - 1, 3), "raw");
}

}  // namespace
}  // namespace carrier::test
