// Writes the screen test program: the engine's bytes, the program's payload
// and its length. The program clears the screen, writes coloured text at
// set places and a box of code page 437 lines, then reports the keys it is
// sent (Up, Down and F1 by name, others as they are) until q.
//
//   make_screen_program ENGINE OUTPUT
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/functions.h"
#include "core/opcodes.h"
#include "core/stores.h"
#include "core/tokens.h"
#include "language_builder.h"
#include "payload_builder.h"

using namespace carrier;
using namespace carrier::test;

namespace {

// Marks an argument left out: moveTo writes it in the third argument's place, with no expression
// after it.
constexpr uint8_t kAbsent = 11;

Code colours(double fore, double back) {
  return Code().sub(SubConsoleColour).byte(1).expr(Code().num(fore)).byte(1).expr(Code().num(back));
}
// Takes the column first, but the statement's operands are row, then column; swapping them would
// transpose everything drawn.
Code moveTo(double column, double row) {
  return Code()
      .sub(SubMoveCursor)
      .byte(1)
      .expr(Code().num(row))
      .byte(1)
      .expr(Code().num(column))
      .byte(kAbsent);
}
Code text(double column, double row, const std::string& s) {
  return Code().append(moveTo(column, row)).print(Code().str(s), false);
}
Code key() {
  return Code().tok(TokVariable).byte(TypeString).word(0);
}
Code keyIs(const std::string& s) {
  // Postfix order: both operands come before the token that compares them.
  return Code().append(key()).str(s).tok(TokEqual);
}

// Global string 0 holds the last key. Each pass of the loop reads a key into it and tests it down
// a chain: a failed test jumps to the next label, a match draws and jumps back. Without the jump
// back, a handled key would run on into the following tests.
Code program() {
  Code c;
  c.append(declare(TypeString, 0));
  c.sub(SubConsoleTitle).expr(Code().str("carrier screen test"));
  c.append(colours(7, 0)).sub(SubClearScreen);
  c.append(colours(14, 1)).append(text(10, 3, "Yellow on blue"));
  c.append(colours(15, 4)).append(text(30, 5, "White on red"));
  // A double-line box, 20 x 5, at column 5, row 8.
  c.append(colours(11, 0));
  // One byte per cell: a corner, 18 line bytes and a corner make 20 columns.
  c.append(text(5, 8, std::string("\xC9").append(18, '\xCD').append("\xBB")));
  for (int row = 9; row <= 11; ++row)
    c.append(text(5, row, std::string("\xBA").append(18, ' ').append("\xBA")));
  c.append(text(5, 12, std::string("\xC8").append(18, '\xCD').append("\xBC")));
  c.append(colours(7, 0)).append(text(1, 15, "Press keys (q ends):"));
  c.label("loop");
  c.append(assignGlobal(TypeString, 0, Code().fn(FnInKey)));
  // An empty string means no key is waiting, so the program sleeps before it polls again instead
  // of spinning.
  c.append(jumpIfFalse(keyIs(""), "got"));
  c.sub(SubSleep).expr(Code().num(0.02)).append(jump("loop"));
  c.label("got");
  // Up, Down and F1 are matched as two characters, escape first, so a typed H fails here and
  // reaches other.
  c.append(jumpIfFalse(keyIs("\x1bH"), "notUp"))
      .append(colours(10, 0))
      .append(text(1, 16, "UP pressed"));
  c.append(jump("loop")).label("notUp");
  c.append(jumpIfFalse(keyIs("\x1bP"), "notDown"))
      .append(colours(10, 0))
      .append(text(1, 17, "DOWN pressed"));
  c.append(jump("loop")).label("notDown");
  c.append(jumpIfFalse(keyIs("\x1b;"), "notF1"))
      .append(colours(12, 0))
      .append(text(1, 18, "F1 pressed"));
  c.append(jump("loop")).label("notF1");
  c.append(jumpIfFalse(keyIs("q"), "other"));
  c.append(colours(7, 0)).append(moveTo(1, 20)).print(Code().str("bye")).append(jump("end"));
  c.label("other");
  // The colours are set again because the named-key branches leave 10 or 12 in force.
  c.append(colours(7, 0))
      .append(moveTo(1, 19))
      .print(Code().str("key: ").append(key()).tok(TokAdd), false);
  c.append(jump("loop"));
  c.label("end").byte(OpEndBlock).byte(0);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_screen_program ENGINE OUTPUT\n");
    return 2;
  }
  std::ifstream engine(argv[1], std::ios::binary);
  if (!engine) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(engine)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> payload = Payload().main(program()).build();
  bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  uint32_t length = static_cast<uint32_t>(payload.size());
  // Lowest byte first, whatever the host's byte order: a payload of 300 bytes (0x12C) ends the
  // file with 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also sees a write that failed late; chmod then
  // runs only if the stream is still good.
  out.close();
  if (!out || ::chmod(argv[2], 0755) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
