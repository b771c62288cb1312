/*
 * Runs the console statements by decoding their operands from rt.code and passing them to the Con
 * calls. A marker byte leads an optional operand, and expressions are evaluated into rt.scratch,
 * which the next evaluation reuses. Markers and operands must therefore be read in encoded order,
 * and a value copied out before the next is evaluated.
 */
#include "statements/console.h"

#include <algorithm>

#include "console/crt.h"
#include "core/numeric.h"
#include "expr/evaluator.h"
#include "platform/process.h"

namespace carrier {
namespace {

constexpr uint8_t kAbsent = 11;
constexpr uint8_t kSizeOnly = 2;  // SubMoveCursor: the row, then the size without a column

int32_t truncatedOperand(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

// Keeps the low 8 bits without a range check: 256 becomes 0 and -1 becomes 255.
uint8_t byteOperand(Runtime& rt) {
  return static_cast<uint8_t>(truncatedOperand(rt));
}
uint16_t wordOperand(Runtime& rt) {
  return static_cast<uint16_t>(truncatedOperand(rt));
}

}  // namespace

void execConsoleColour(Runtime& rt) {
  if (rt.code.readByte() == kAbsent) {
    ConSetBackground(rt, byteOperand(rt));  // this form has no second marker
    return;
  }
  ConSetForeground(rt, byteOperand(rt));
  if (rt.code.readByte() != kAbsent) ConSetBackground(rt, byteOperand(rt));
}

void execMoveCursor(Runtime& rt) {
  if (rt.code.readByte() != kAbsent) {
    // The row is encoded first but passed second to ConMoveCursor, so it is held until the column
    // is known.
    uint8_t row = byteOperand(rt);
    uint8_t second = rt.code.readByte();
    if (second == kAbsent) {
      ConMoveCursor(rt, static_cast<uint8_t>(ConCursorColumn(rt)), row);
    } else if (second == kSizeOnly) {
      ConMoveCursor(rt, static_cast<uint8_t>(ConCursorColumn(rt)), row);
      ConSetCursorSize(rt, truncatedOperand(rt));
    } else {
      ConMoveCursor(rt, byteOperand(rt), row);
      if (rt.code.readByte() != kAbsent) ConSetCursorSize(rt, truncatedOperand(rt));
    }
    return;
  }
  if (rt.code.readByte() != kAbsent) {
    uint8_t column = byteOperand(rt);
    ConMoveCursor(rt, column, static_cast<uint8_t>(ConCursorRow(rt)));
    if (rt.code.readByte() != kAbsent) ConSetCursorSize(rt, truncatedOperand(rt));
  } else {
    // With row and column both absent, the size follows directly, without a marker of its own.
    ConSetCursorSize(rt, truncatedOperand(rt));
  }
}

void execClearScreen(Runtime& rt) {
  ConClear(rt);
}

void execConsoleTitle(Runtime& rt) {
  evaluateScratch(rt);
  ConSetCaption(rt, rt.scratch.text);
}

void execPageCopy(Runtime& rt) {
  // Separate locals fix the reading order, which C++ leaves open for call arguments.
  uint8_t source = byteOperand(rt);
  uint8_t target = byteOperand(rt);
  if (source != 0)
    ConCopyPage(rt, source, target);
  else
    ConSavePage(rt, target);
}

void execPokeScreen(Runtime& rt) {
  uint16_t offset = wordOperand(rt);
  uint16_t value = wordOperand(rt);
  ConPokeScreen(rt, offset, value);
}

void execPokePage(Runtime& rt) {
  // The remainder takes the dividend's sign: a negative page names no page
  // (its low 8 bits are above 7) and the poke does nothing.
  int32_t page = truncatedOperand(rt) % 8;
  uint16_t offset = wordOperand(rt);
  uint16_t value = wordOperand(rt);
  if (page != 0)
    ConPokePage(rt, static_cast<uint8_t>(page), offset, value);
  else
    ConPokeScreen(rt, offset, value);
}

void execRawKeys(Runtime& rt) {
  rt.crt.rawKeyMode = rt.code.readByte();
}

int64_t toneMilliseconds(int32_t ticks) {
  // Widened before multiplying, since 3000000 ticks times 1000 overflows 32 bits; 1 tick gives 55
  // ms.
  int64_t ms = int64_t{ticks} * 1000 / 18;
  return ms > 0 ? ms : 0;
}

void execTone(Runtime& rt) {
  uint16_t hertz = wordOperand(rt);
  int64_t ms = toneMilliseconds(truncatedOperand(rt));
  ConToneOn(rt, hertz);
  rt.flushOutput();  // what was printed shows while the tone sounds
  // The largest tick count gives about 119 billion ms, so the pause is capped before narrowing.
  if (ms > 0) pauseMilliseconds(static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX)));
  ConToneOff(rt);
}

}  // namespace carrier
