// Rules of the built-in functions and the file statements that the family
// tests leave open: the two error texts of the formatting function, the
// limits of the number-format function, the field and search edges, and the
// Windows error numbers of a failed change of directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include "builtins_eval.h"
#include "system_support.h"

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

// A specifier left without a value and a value that does not suit its
// specifier raise the one formatting error, quoting the format string up to
// a zero byte.
TEST(AuditFormat, MissingAndIncompatibleValuesRaiseTheFormattingError) {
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

struct TextCase {
  const char* what;
  Code expression;
  std::string expected;
};

void expectTexts(std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) {
    Evaluated r = evaluate(c.expression);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.kind, kStringResult) << c.what;
    EXPECT_EQ(r.text, c.expected) << c.what;
    EXPECT_EQ(r.end, static_cast<CodePosition>(c.expression.size() + 1)) << c.what;
  }
}

// Precision is limited to 2..18 significant digits, the decimals of the
// fixed format to 18, and the scientific exponent takes no leading zeros
// for a digits value of 4 or more.
TEST(AuditNumberFormats, PrecisionAndDigitsLimits) {
  Code third = Code().num(1).num(3).tok(TokDivide);
  Code twoThirds = Code().num(2).num(3).tok(TokDivide);
  expectTexts({
      {"precision 1 counts as 2", call(FnFormatFloat, {third, n(0), n(1), n(0)}), "0.33"},
      {"precision -5 counts as 2", call(FnFormatFloat, {third, n(0), n(-5), n(0)}), "0.33"},
      {"precision 40 counts as 18", call(FnFormatFloat, {twoThirds, n(0), n(40), n(0)}),
       "0.66666666666666663"},
      {"decimals above 18 count as 18", call(FnFormatFloat, {twoThirds, n(2), n(40), n(20)}),
       "0.666666666666666630"},
      {"negative decimals count as 0", call(FnFormatFloat, {n(2.7), n(2), n(15), n(-3)}), "3"},
      {"scientific digits 3", call(FnFormatFloat, {n(1234.56), n(1), n(4), n(3)}), "1.235E+003"},
      {"scientific digits 4 counts as 0", call(FnFormatFloat, {n(1234.56), n(1), n(4), n(4)}),
       "1.235E+3"},
      {"scientific digits 7 counts as 0", call(FnFormatFloat, {n(0.00123), n(1), n(3), n(7)}),
       "1.23E-3"},
      {"fixed beyond the precision is general", call(FnFormatFloat, {n(1234.56), n(2), n(2), n(1)}),
       "1.2E3"},
  });
}

// The field search replaces the first character of each delimiter found,
// so a delimiter may be found again overlapping the one before.
TEST(AuditTextEdges, FieldsWithOverlappingDelimiters) {
  expectTexts({
      {"second field between overlapping delimiters", call(FnField, {s("xaaay"), s("aa"), n(2)}), ""},
      {"third field after them", call(FnField, {s("xaaay"), s("aa"), n(3)}), "y"},
      {"field count rounded", call(FnField, {s("a-b-c"), s("-"), n(2.5)}), "b"},
      {"field count rounded up", call(FnField, {s("a-b-c"), s("-"), n(2.6)}), "c"},
  });
}

// The kind of the third argument selects the form of the search functions;
// in the three-argument form the start is the first argument's number.
TEST(AuditTextEdges, SearchFormsByTheThirdArgument) {
  struct Case {
    const char* what;
    Code expression;
    double expected;
  } cases[] = {
      {"text as start reads 0, taken as 1", call(FnPos, {s("x"), s("hello"), s("l")}), 3},
      {"number as searched text reads empty", call(FnPos, {n(5), s("5"), n(0)}), 0},
      {"start rounds half to even", call(FnPos, {n(2.5), s("abcabc"), s("b")}), 2},
      {"start 3.5 rounds to 4", call(FnPos, {n(3.5), s("abcabc"), s("b")}), 5},
      {"last with start below the match", call(FnLastPos, {n(4), s("abcabc"), s("bc")}), 2},
      {"last with start reaching the match", call(FnLastPos, {n(6), s("abcabc"), s("bc")}), 5},
      {"last with text start reads 0, taken as 1", call(FnLastPos, {s("z"), s("abc"), s("a")}), 1},
  };
  for (const Case& c : cases) {
    Evaluated r = evaluate(c.expression);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.kind, kNumberResult) << c.what;
    EXPECT_EQ(r.number, c.expected) << c.what;
  }
}

// The clock's local time in a strftime layout.
std::string localClock(const char* layout) {
  time_t now = ::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  char text[64];
  ::strftime(text, sizeof text, layout, &parts);
  return text;
}

// Date and time of day are the local ones, month first, every field with
// its leading zero. The zone is set far from UTC so that the UTC forms differ.
TEST(AuditClockTexts, DateAndTimeOfDayInTheLocalZone) {
  std::string savedZone;
  bool hadZone = false;
  if (const char* zone = std::getenv("TZ")) savedZone = zone, hadZone = true;
  for (const char* zone : {"XST-13", "YST11"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    struct Case {
      uint8_t function;
      const char* layout;
    } cases[] = {{FnDate, "%m-%d-%Y"}, {FnTime, "%H:%M:%S"}};
    for (const Case& c : cases) {
      std::string before = localClock(c.layout);
      Evaluated r = evaluate(call(c.function));
      std::string after = localClock(c.layout);
      EXPECT_EQ(r.kind, kStringResult);
      EXPECT_TRUE(r.text == before || r.text == after)
          << zone << ": " << r.text << " not " << before << " or " << after;
    }
  }
  if (hadZone)
    ::setenv("TZ", savedZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

class AuditSearch : public sys::TempDirTest {};

// The attribute mask is the low 8 bits of the rounded number: 272 selects
// directories as 16 does, 256 selects nothing beyond plain files.
TEST_F(AuditSearch, MaskIsTheLowEightBitsOfTheRoundedValue) {
  ASSERT_EQ(::mkdir("tree", 0755), 0);
  ASSERT_EQ(::mkdir("tree/sub", 0755), 0);
  writeFile("tree/file.txt", "abc");
  struct Case {
    double mask;
    const char* first;
  } cases[] = {
      {272, "sub"}, {256, ""}, {15.6, "sub"}, {16.5, "sub"}, {17.5, "sub"}, {-240, "sub"},
  };
  for (const Case& c : cases) {
    sys::Program run(sys::show(call(FnFindFirst, {s("tree\\s*"), n(c.mask)})));
    EXPECT_EQ(run.out(), std::string(c.first) + "\r\n") << c.mask;
  }
}

class AuditChangeDir : public sys::TempDirTest {};

// The Windows numbers of a failed change of directory: 2 when only the last
// part of the path is missing, 3 when a directory on the way to it is, 267
// when the path names a file.
TEST_F(AuditChangeDir, ErrorNumberTellsWhatIsMissing) {
  writeFile("plain.txt", "x");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {"missing", 2},
      {"missing\\", 2},
      {"sub\\missing", 2},
      {"sub/missing/", 2},
      {"C:" + dir_ + "\\missing", 2},
      {"missing\\deeper", 3},
      {"sub\\missing\\deeper", 3},
      {"plain.txt\\x", 3},
      {"plain.txt", 267},
  };
  for (const Case& c : cases) {
    sys::Program run(Code()
                         .append(sys::statement(SubChangeDir, {s(c.path)}))
                         .append(sys::show(s("not reached"))));
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_EQ(run.err(), "Exception EInOutError: I/O error " + std::to_string(c.code) + "\n")
        << c.path;
    EXPECT_EQ(run.out(), "") << c.path;
  }
  EXPECT_EQ(cwd(), dir_);
}

}  // namespace
}  // namespace carrier::test
