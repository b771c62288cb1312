// The formatting function with a value list: the specifier scan that gives
// each value its kind, the specifier syntax and its errors.
#include <gtest/gtest.h>

#include "builtins/format_text.h"
#include "builtins_eval.h"

namespace carrier::test {
namespace {

Code s(std::string_view text) {
  return Code().str(text);
}
Code n(double value) {
  return Code().num(value);
}

// FnFormat: the format string, then each value after a marker, then 11.
Code format(std::string_view text, std::initializer_list<Code> values) {
  Code code;
  code.fn(FnFormat).expr(s(text));
  for (const Code& value : values) code.byte(1).expr(value);
  return code.byte(11);
}

std::string invalid(std::string_view text) {
  return "Exception EConvertError: Format '" + std::string(text) +
         "' invalid or incompatible with argument";
}

// A specifier without a value is the same formatting error.
std::string missing(std::string_view text) {
  return invalid(text);
}

TEST(FormatFunction, Specifiers) {
  struct Case {
    const char* format;
    std::initializer_list<Code> values;
    std::string expected;
  } cases[] = {
      {"%d", {n(42)}, "42"},
      {"[%5d]", {n(42)}, "[   42]"},
      {"[%-5d]", {n(42)}, "[42   ]"},
      {"%.4d", {n(-5)}, "-0005"},
      {"%d", {n(3.7)}, "3"},
      {"%d", {n(-3.7)}, "-3"},
      {"%d", {n(-2147483648.0)}, "-2147483648"},
      {"%x", {n(255)}, "FF"},
      {"%.4X", {n(255)}, "00FF"},
      {"%x", {n(-1)}, "FFFFFFFF"},
      {"%s and %s", {s("a"), s("b")}, "a and b"},
      {"%.2s|%5s|%-3s|", {s("hello"), s("ab"), s("c")}, "he|   ab|c  |"},
      {"%s", {n(5)}, ""},
      {"%f", {n(3.14159)}, "3.14"},
      {"%.3f", {n(2.5)}, "2.500"},
      {"%.0f", {n(2.5)}, "3"},
      {"%8.2f|", {n(-1.005)}, "   -1.00|"},
      {"%e", {n(1234.5)}, "1.23450000000000E+003"},
      {"%.3e", {n(1234.5)}, "1.23E+003"},
      {"%g", {n(0.5)}, "0.5"},
      {"%g", {n(1e20)}, "1E20"},
      {"%.3g", {n(3.14159)}, "3.14"},
      {"%n", {n(1234567.891)}, "1,234,567.89"},
      {"%d%%", {n(5)}, "5%"},
      {"%%d", {}, "%d"},
      {"100%% %s", {s("sure")}, "100% sure"},
      {"%1:s %0:s", {s("a"), s("b")}, "b a"},
      {"%1:s %0:s %s", {s("a"), s("b")}, "b a b"},
      {"%u %d", {n(1), n(2)}, "1 2"},
      {"%*d", {n(5), n(42)}, "   42"},
      {"%-*d|", {n(4), n(7)}, "7   |"},
      {"%.*f", {n(1), n(2.25)}, "2.3"},
      {"%u", {n(-1)}, "4294967295"},
      {"no specifiers", {}, "no specifiers"},
      {"no specifiers", {n(1), s("extra")}, "no specifiers"},
      {"%D|%S|%F", {n(1), s("x"), n(0.5)}, "1|x|0.50"},
  };
  for (const Case& c : cases) {
    Code expression = format(c.format, c.values);
    Evaluated r = evaluate(expression);
    EXPECT_EQ(r.error, "") << c.format;
    EXPECT_EQ(r.kind, kStringResult) << c.format;
    EXPECT_EQ(r.text, c.expected) << c.format;
    EXPECT_EQ(r.end, static_cast<CodePosition>(expression.size() + 1)) << c.format;
  }
}

TEST(FormatFunction, Errors) {
  struct Case {
    const char* format;
    std::initializer_list<Code> values;
    bool missingValue;
  } cases[] = {
      {"%d", {}, true},                        // missing value
      {"%s %s", {s("a")}, true},               // missing second value
      {"%q", {n(1)}, false},                   // unknown type letter
      {"50%", {}, false},                      // nothing after the percent sign
      {"%5", {n(1)}, false},                   // no type letter
      {"%3000000d", {n(1)}, false},            // width beyond the field limit
      {"%.3000000d", {n(1)}, false},           // precision beyond the field limit
      {"%*s", {s("x"), s("y")}, false},        // a text where "*" wants a number
      {"%u %s", {n(1), s("x")}, false},        // the scan gives the first value the text kind
      {"%0:s %s %s", {s("a"), s("b")}, true},  // the index moves the next value too
      {"%5:d", {n(1)}, true},                  // index beyond the values
  };
  for (const Case& c : cases)
    EXPECT_EQ(evaluate(format(c.format, c.values)).error,
              c.missingValue ? missing(c.format) : invalid(c.format))
        << c.format;
}

// Values convert to the kind of the specifier in the same place: a text
// given to %d is 0, a number given to %s is empty.
TEST(FormatFunction, ValuesTakeTheKindOfTheirSpecifier) {
  EXPECT_EQ(evaluate(format("%d|%s", {s("12"), n(3)})).text, "0|");
  EXPECT_EQ(evaluate(format("%f", {s("x")})).text, "0.00");
}

TEST(FormatFunction, FiftyValuesAtMost) {
  std::string text;
  for (int i = 0; i < 51; ++i) text += "%d";
  Code expression;
  expression.fn(FnFormat).expr(s(text));
  for (int i = 0; i < 55; ++i) expression.byte(1).expr(n(i));
  expression.byte(11);
  Evaluated r = evaluate(expression);
  EXPECT_EQ(r.error, missing(text));                               // the 51st value is not passed
  EXPECT_EQ(r.end, static_cast<CodePosition>(expression.size()));  // every value was read
}

TEST(FormatFunction, ListCutByTheEndOfThePayload) {
  Code program;
  program.sub(SubPrint).fn(FnFormat).expr(s("%d")).byte(1).expr(n(7));
  RunResult r = runPayload(Payload().main(program).build());
  EXPECT_EQ(r.out, "7\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST(FormatFunction, SpecifierScan) {
  using K = FormatKind;
  struct Case {
    const char* format;
    std::vector<FormatKind> kinds;
  } cases[] = {
      {"%d %s %f", {K::Integer, K::Text, K::Float}},
      {"%-10.3E %X %G %N %M", {K::Float, K::Integer, K::Float, K::Float, K::Float}},
      {"%%d", {K::Integer}},
      {"%u %d", {K::Integer}},
      {"%5", {}},
      {"plain", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(specifierKinds(c.format), c.kinds) << c.format;
}

// A specifier left without a value and a value that does not suit its
// specifier raise the one formatting error, quoting the format string up to
// a zero byte.
TEST(FormatFunction, MissingAndIncompatibleValuesRaiseTheFormattingError) {
  const std::string longTail = "%d is followed by a long tail of plain text";
  struct Case {
    std::string format;
    std::initializer_list<Code> values;
    std::string quoted;
  } cases[] = {
      {"%d", {}, "%d"},
      {"%d and %d", {n(1)}, "%d and %d"},
      {"%*d", {n(5)}, "%*d"},  // the width took the only value
      {"%2:s", {s("a"), s("b")}, "%2:s"},
      {longTail, {}, longTail},
      {std::string("ab\0cd %d", 8), {}, "ab"},
      {"%q", {n(1)}, "%q"},
      {"%1:d %s", {n(1), s("x")}, "%1:d %s"},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(format(c.format, c.values));
    EXPECT_EQ(r.error, "Exception EConvertError: Format '" + c.quoted +
                           "' invalid or incompatible with argument")
        << c.format;
  }
}

}  // namespace
}  // namespace carrier::test
