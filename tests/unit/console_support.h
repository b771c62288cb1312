// Helpers of the console tests: console statements written in one line,
// and a run that keeps the console's state for inspection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/crt.h"
#include "core/functions.h"
#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/ports.h"
#include "platform/process_setup.h"
#include "platform/terminal/console_host.h"

namespace carrier::test {

constexpr uint8_t kAbsent = 11;

// The console sub-statements with constant operands.
inline Code pokeScreen(double offset, double value) {
  return Code().sub(SubPokeScreen).expr(Code().num(offset)).expr(Code().num(value));
}
inline Code pokePage(double page, double offset, double value) {
  return Code()
      .sub(SubPokePage)
      .expr(Code().num(page))
      .expr(Code().num(offset))
      .expr(Code().num(value));
}
inline Code pageCopy(double source, double target) {
  return Code().sub(SubPageCopy).expr(Code().num(source)).expr(Code().num(target));
}
inline Code foreground(double colour) {
  return Code().sub(SubConsoleColour).byte(1).expr(Code().num(colour)).byte(kAbsent);
}
inline Code background(double colour) {
  return Code().sub(SubConsoleColour).byte(kAbsent).expr(Code().num(colour));
}
inline Code colours(double fore, double back) {
  return Code().sub(SubConsoleColour).byte(1).expr(Code().num(fore)).byte(1).expr(Code().num(back));
}
// SubMoveCursor with row and column (1-based).
inline Code moveTo(double column, double row) {
  return Code()
      .sub(SubMoveCursor)
      .byte(1)
      .expr(Code().num(row))
      .byte(1)
      .expr(Code().num(column))
      .byte(kAbsent);
}
inline Code printPage(double page, const Code& value, bool lineEnd) {
  return Code().sub(SubPrintPage).expr(Code().num(page)).expr(value).byte(lineEnd ? 1 : kAbsent);
}
inline Code clearScreen() {
  return Code().sub(SubClearScreen);
}
// A built-in function call with its argument expressions.
inline Code function(uint8_t code, std::initializer_list<Code> arguments = {}) {
  Code c;
  c.fn(code);
  for (const Code& a : arguments) c.expr(a);
  return c;
}

// What a run left in the console.
struct ConsoleRun {
  RunResult result;
  int width = 0;
  int height = 0;
  int cursorX = 0;
  int cursorY = 0;
  std::vector<Cell> cells;  // the screen buffer, row-major
  Crt crt;
  std::string title;
  CursorLook look;
  uint8_t speaker = 0;
  uint32_t divisor = 0;
  int tones = 0;

  Cell at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
  // The characters of row y from column x, count cells.
  std::string text(int x, int y, int count) const {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>(at(x + i, y).character));
    return s;
  }
};

// Runs the statements on a fresh Runtime with input as standard input;
// prepare sees the runtime before the first statement.
inline ConsoleRun runConsole(const Code& statements, const std::string& input = "",
                             const std::function<void(Runtime&)>& prepare = nullptr) {
  Code mainStream;
  mainStream.append(statements).byte(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(mainStream).build();
  StringSink out;
  StringSink err;
  StringSource in(input);
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.stepBudget = 100000;
  rt.stepsLeft = 100000;
  rt.commandLine.push_back("/test/program");
  ConsoleRun run;
  bool runMain = loadPayload(rt, payload);
  if (prepare) prepare(rt);
  run.result.status = runLoadedProgram(rt, runMain);
  rt.flushOutput();
  run.result.out = out.text;
  run.result.err = err.text;
  ScreenBuffer& screen = rt.console.screen();
  run.width = screen.width();
  run.height = screen.height();
  run.cursorX = screen.cursorX();
  run.cursorY = screen.cursorY();
  for (int y = 0; y < run.height; ++y)
    for (int x = 0; x < run.width; ++x) run.cells.push_back(screen.cell(x, y));
  run.crt = rt.crt;
  run.title = rt.console.title();
  run.look = rt.console.cursorLook();
  run.speaker = rt.ports.speakerControl();
  run.divisor = rt.ports.divisor();
  run.tones = rt.console.tonesStarted();
  return run;
}

}  // namespace carrier::test
