// The console input functions: keys, lines and raw reads from standard
// input, which share one input; and the console as a terminal (emulated).
#include <gtest/gtest.h>

#include "console_support.h"
#include "core/stores.h"
#include "language_builder.h"
#include "platform/terminal/console_host.h"

namespace carrier::test {
namespace {

// Each round stores the key function's result in string global 0 and prints it with a bar after it
// and no line end, so a call that found no key still shows up as a bare bar. With input "a" and a
// count of 2 the output is "a||".
std::string keyTexts(const std::string& input, int count, bool raw = false) {
  Code program;
  // The raw switch has to run before the first key is taken, since it decides whether keys such as
  // Shift give a text at all.
  if (raw) program.sub(SubRawKeys).byte(1);
  for (int i = 0; i < count; ++i)
    program.append(assignGlobal(TypeString, 0, function(FnInKey)))
        .print(Code().tok(TokVariable).byte(TypeString).word(0), false)
        .print(Code().str("|"), false);
  // The declaration goes in front of the built statements because every round stores into that
  // global.
  return runConsole(Code().append(declare(TypeString, 0)).append(program), input).result.out;
}

// One call takes one whole key, however many input bytes encode it: "x", the five bytes of F12 and
// "y" are used up by three calls. Keys without a character give two characters, byte 27 and then
// the scan code as a character, so F1's 59 reads as ";" and Up's 72 as "H".
TEST(KeyFunction, GivesKeyTextsWithoutWaiting) {
  struct Case {
    const char* input;
    int count;
    std::string expected;
  } cases[] = {
      {"", 2, "||"},  // nothing waits: empty at once
      {"a", 2, "a||"},
      {"\x1bOP", 1, std::string("\x1b;") + "|"},     // F1: byte 27, then scan code 59
      {"\x1b[A", 1, std::string("\x1bH") + "|"},     // Up: 27, 72
      {"\x1b[57441u", 1, "|"},                       // Shift alone: no text
      {"x\x1b[24~y", 3, std::string("x|\x1bX|y|")},  // F12: 27, 88
      {"\x1b", 1, std::string("\x1b|")},             // a lone Esc at the end of input
      {"\x1b[?1;2cq", 1, "q|"},                      // a sequence that is no key is skipped
  };
  for (const Case& c : cases) EXPECT_EQ(keyTexts(c.input, c.count), c.expected) << c.input;
  // The same Shift input gave only the bar in the table above. In raw mode its scan code 42 comes
  // through, which is the character "*".
  EXPECT_EQ(keyTexts("\x1b[57441u", 1, true), std::string("\x1b*") + "|");  // raw: 27, 42
}

// The program is empty; the operations are called directly on the Runtime. The input holds the
// release of one key, then q, then Up, so exactly two keys can be fetched.
TEST(KeyFunction, KeyWaitingAndGetKeyOperations) {
  runConsole(Code(), "\x1b[97;1:3uq\x1b[A", [](Runtime& rt) {
    EXPECT_TRUE(ConKeyWaiting(rt));
    EXPECT_EQ(ConGetKey(rt), 'q');  // the release before it is consumed
    // A key without a character comes back as its negated scan code, here -72 for Up, where the
    // key function would give byte 27 and "H".
    EXPECT_EQ(ConGetKey(rt), -72);
    EXPECT_FALSE(ConKeyWaiting(rt));
    // With nothing left the result is 0, which neither a character nor a negated scan code gives
    // here.
    EXPECT_EQ(ConGetKey(rt), 0);
  });
}

TEST(LineFunction, GivesTheLineWithoutItsEnd) {
  struct Case {
    const char* input;
    const char* text;
  } cases[] = {
      {"42\r\n", "[42]"}, {"42\n", "[42]"}, {"  3.5xyz\n", "[  3.5xyz]"},
      {"abc\n", "[abc]"}, {"", "[]"},  // end of input: an empty line
      {"last", "[last]"},              // a last line without a line end
  };
  for (const Case& c : cases) {
    // The brackets make leading blanks and an empty line visible. Expressions are in postfix
    // order: each TokAdd joins the two operands before it, so "[" and the variable are joined
    // first and "]" is added last.
    ConsoleRun run = runConsole(Code()
                                    .append(declare(TypeString, 0))
                                    .append(assignGlobal(TypeString, 0, function(FnLineInput)))
                                    .print(Code()
                                               .str("[")
                                               .tok(TokVariable)
                                               .byte(TypeString)
                                               .word(0)
                                               .tok(TokAdd)
                                               .str("]")
                                               .tok(TokAdd)),
                                c.input);
    // The CR LF expected here is written by the print statement, not taken from the input, so it
    // is there even when the input ended in a bare LF or had no line end.
    EXPECT_EQ(run.result.out, std::string(c.text) + "\r\n") << c.input;
  }
}

TEST(LineFunction, NumericInputStoresTheLinesValue) {
  struct Case {
    const char* input;
    const char* printed;
  } cases[] = {{"42\r\n", "42"},
               {"abc\r\n", "0"},  // no number: the number output keeps its 0
               {"-\r\n", "0"},    // a lone sign fails to convert: the same
               {" 2.5 apples\n", "2.500000000"},
               {"1e3\n", "1000"}};
  for (const Case& c : cases) {
    // The target global is a double, so the line's text is converted when it is stored. The number
    // at the front counts and the rest is ignored: " 2.5 apples" stores 2.5.
    ConsoleRun run = runConsole(Code()
                                    .append(declare(TypeDouble, 0))
                                    .op(OpAssignGlobal)
                                    .byte(TypeDouble)
                                    .word(0)
                                    .expr(function(FnLineInput))
                                    .print(Code().tok(TokVariable).byte(TypeDouble).word(0)),
                                c.input);
    EXPECT_EQ(run.result.out, std::string(c.printed) + "\r\n") << c.input;
  }
}

TEST(LineFunction, LineEndsAndSharedInput) {
  // Lines end at LF, CR LF or a lone CR; keys taken by the key function are
  // not seen by the line function, and the other way round.
  Code program;
  program.append(declare(TypeString, 0));
  // The two lambdas append to the same program, so the order of the calls below is the order in
  // which the statements run.
  auto line = [&] {
    program.append(assignGlobal(TypeString, 0, function(FnLineInput)))
        .print(Code()
                   .str("<")
                   .tok(TokVariable)
                   .byte(TypeString)
                   .word(0)
                   .tok(TokAdd)
                   .str(">")
                   .tok(TokAdd),
               false);
  };
  auto key = [&] {
    program.append(assignGlobal(TypeString, 0, function(FnInKey)))
        .print(Code().str("k").tok(TokVariable).byte(TypeString).word(0).tok(TokAdd), false);
  };
  line();
  line();
  // This takes only the x of "xc", and the next line read starts at c. That line ends at a lone
  // CR, so the d after it must survive as the start of the following line.
  key();
  line();
  line();
  key();
  // The key before this took the final e, so the line function finds the input at its end and
  // gives an empty line.
  line();
  ConsoleRun run = runConsole(program, "a\r\nb\nxc\rd\r\ne");
  EXPECT_EQ(run.result.out, "<a><b>kx<c><d>ke<>");
}

// The reads run one after another on ten bytes of input. The first takes "abcd", the second asks
// for 10 and gets the remaining six, CR and LF included because line ends mean nothing to a raw
// read. The other four give empty strings.
TEST(ReadFunction, ReadsAtMostNBytes) {
  Code program;
  program.append(declare(TypeString, 0));
  for (double n : {4.0, 10.0, 0.0, -3.0, 1e6, 2.0}) {
    program.append(assignGlobal(TypeString, 0, function(FnReadInput, {Code().num(n)})))
        .print(Code()
                   .str("(")
                   .tok(TokVariable)
                   .byte(TypeString)
                   .word(0)
                   .tok(TokAdd)
                   .str(")")
                   .tok(TokAdd),
               false);
  }
  ConsoleRun run = runConsole(program, "abcdef\r\nxy");
  EXPECT_EQ(run.result.out, "(abcd)(ef\r\nxy)()()()()");
  // A large count reads what there is, never more than the buffer.
  ConsoleRun big =
      runConsole(Code()
                     .append(declare(TypeString, 0))
                     .append(assignGlobal(TypeString, 0, function(FnReadInput, {Code().num(1e6)})))
                     .print(function(FnLen, {Code().tok(TokVariable).byte(TypeString).word(0)})),
                 std::string(40000, 'z'));
  // 40000 bytes are available and a million are asked for, yet one read gives 32768. The length is
  // printed instead of the text to keep the check short.
  EXPECT_EQ(big.result.out, "32768\r\n");
}

// --- The console as a terminal (emulated: drawn into the output) ------------

void asTerminal(Runtime& rt) {
  // Passed to runConsole to make the console an emulated terminal of 80 columns and 25 rows, so
  // output arrives as escape sequences.
  rt.console.emulateTerminal(80, 25);
}
void asTerminalWithKeyboard(Runtime& rt) {
  // The third argument adds the keyboard, which the tests of echoed and edited line input use.
  rt.console.emulateTerminal(80, 25, true);
}

TEST(TerminalConsole, DrawsColouredCellsAtTheirPlaces) {
  ConsoleRun run = runConsole(Code()
                                  .append(moveTo(11, 4))
                                  .append(colours(14, 1))
                                  .print(Code().str("Hi\xC9\xCD\xBB"), false)
                                  .append(pokeScreen(0, 'Z')),
                              "", asTerminal);
  const std::string& out = run.result.out;
  // moveTo gives the column first, the escape sequence the row first, hence 4;11. Colour 14
  // becomes 93 (bright yellow) and 1 becomes 44 (blue), as the two palettes number colours
  // differently. The three high bytes are code page 437 box characters, written out as UTF-8.
  EXPECT_NE(out.find("\x1b[4;11H\x1b[0;93;44mHi╔═╗"), std::string::npos) << out;
  // Offset 0 of the screen is the top left cell. The poked cell has the default colours, so a
  // plain reset precedes the Z.
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0mZ"), std::string::npos) << out;
  // Cells are placed by cursor sequences, so no line end may appear in the output.
  EXPECT_EQ(out.find("\r\n"), std::string::npos);
}

TEST(TerminalConsole, TitleCursorAndBell) {
  ConsoleRun run = runConsole(Code()
                                  .sub(SubConsoleTitle)
                                  .expr(Code().str("T\x1b]x\x07\x82"))
                                  .sub(SubMoveCursor)
                                  .byte(kAbsent)
                                  .byte(kAbsent)
                                  .expr(Code().num(0))
                                  .print(Code().str("\a"), false),
                              "", asTerminal);
  const std::string& out = run.result.out;
  // The Esc and the bell inside the title are dropped while "]x" stays. A bell left in would end
  // the title sequence early.
  EXPECT_NE(out.find("\x1b]0;T]xé\x07"), std::string::npos) << out;  // control bytes left out
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << out;
  // The search starts at the cursor sequence because the title sequence itself ends with a bell,
  // which would otherwise match.
  EXPECT_NE(out.find('\a', out.find("\x1b[?25l")), std::string::npos) << out;
}

TEST(TerminalConsole, LineInputEchoesAndEdits) {
  ConsoleRun run = runConsole(Code()
                                  .append(declare(TypeString, 0))
                                  .print(Code().str("? "), false)
                                  .append(assignGlobal(TypeString, 0, function(FnLineInput)))
                                  .print(Code()
                                             .str("[")
                                             .tok(TokVariable)
                                             .byte(TypeString)
                                             .word(0)
                                             .tok(TokAdd)
                                             .str("]")
                                             .tok(TokAdd)),
                              "ab\x7f\xC3\xA9\x1b[Ad\r", asTerminalWithKeyboard);
  // Backspace erased b; é came as UTF-8 and is code page 437's 0x82; the
  // Up key edits nothing.
  EXPECT_EQ(run.text(0, 0, 6),
            "? a\x82"
            "d ");
  // The literal is split after \x82 because a hex escape takes in every hex digit that follows,
  // and d is one.
  EXPECT_EQ(run.text(0, 1, 6), std::string("[a\x82") + "d] ");
  // Enter moved the cursor from row 0 to row 1, and the line end of the print moved it on to row
  // 2.
  EXPECT_EQ(run.cursorY, 2);
}

TEST(TerminalConsole, EscClearsTheLineAndCtrlDEndsInput) {
  ConsoleRun run = runConsole(Code()
                                  .append(declare(TypeString, 0))
                                  .append(assignGlobal(TypeString, 0, function(FnLineInput)))
                                  .print(Code()
                                             .str("[")
                                             .tok(TokVariable)
                                             .byte(TypeString)
                                             .word(0)
                                             .tok(TokAdd)
                                             .str("]")
                                             .tok(TokAdd))
                                  .append(assignGlobal(TypeString, 0, function(FnLineInput)))
                                  .print(Code()
                                             .str("[")
                                             .tok(TokVariable)
                                             .byte(TypeString)
                                             .word(0)
                                             .tok(TokAdd)
                                             .str("]")
                                             .tok(TokAdd)),
                              "xyz\x1b[27uok\r\x04", asTerminalWithKeyboard);
  // Esc arrives here as an escape sequence for key 27. The blanks after "ok" show that the z was
  // wiped from the screen too, and that typing resumed at the first column.
  EXPECT_EQ(run.text(0, 0, 4), "ok  ");
  EXPECT_EQ(run.text(0, 1, 5), "[ok] ");
  // Ctrl-D ends the second input with an empty line and without moving down, so the brackets
  // appear on the row where that input began.
  EXPECT_EQ(run.text(0, 2, 3), "[] ");
}

}  // namespace
}  // namespace carrier::test
