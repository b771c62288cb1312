// Number and text conversions: the general form, the formats of the
// formatting functions, the print statements' fixed text, the forgiving
// scan and the strict conversion.
#include "expr/convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "support/errors.h"

namespace carrier {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

TEST(GeneralForm, FifteenDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {5, "5"},
      {-3, "-3"},
      {100, "100"},
      {123.5, "123.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e15, "1E15"},
      {123456789012345, "123456789012345"},
      {1e14, "100000000000000"},
      {999999999999999.9, "1E15"},  // rounding carries into a 16th digit
      {123456789012345678.0, "1.23456789012346E17"},
      {1e20, "1E20"},
      {-1.5e300, "-1.5E300"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-0.0005, "-0.0005"},
      {0.00005, "5E-5"},
      {0.00012345, "0.00012345"},
      {1.5e-10, "1.5E-10"},
      {DBL_MAX, "1.79769313486232E308"},
      {DBL_MIN, "2.2250738585072E-308"},
      {4.9406564584124654e-324, "4.94065645841247E-324"},
      {kInf, "INF"},
      {-kInf, "-INF"},
      {kNan, "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(generalForm(c.value, '.'), c.text) << c.value;
}

TEST(GeneralFormat, PrecisionsAndHalfwayValues) {
  struct Case {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1.0 / 3, 2, "0.33"},
      {1.0 / 3, 1, "0.33"},                   // below 2 counts as 2
      {1.0 / 3, 30, "0.333333333333333315"},  // above 18 counts as 18
      {0.1, 17, "0.10000000000000001"},
      {0.1, 18, "0.100000000000000006"},
      {0.125, 2, "0.13"},  // exactly halfway: away from zero
      {-0.125, 2, "-0.13"},
      {1.25, 2, "1.3"},
      {1.35, 2, "1.4"},  // 1.350000000000000088...
      {1.45, 2, "1.4"},  // 1.449999999999999955...
      {10.5, 2, "11"},
      {125, 2, "1.3E2"},  // E = 3 exceeds P = 2
      {99.5, 2, "1E2"},   // halfway, carried into a third digit
      {9.5, 2, "9.5"},
      {12, 2, "12"},
      {123, 3, "123"},
      {1234, 3, "1.23E3"},
      {2.5, 15, "2.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(generalFormat(c.value, c.precision, '.'), c.text) << c.value << " P" << c.precision;
}

TEST(GeneralForm, UsesTheGivenSeparator) {
  EXPECT_EQ(generalForm(2.5, ','), "2,5");
  EXPECT_EQ(generalForm(-1.5e-10, ','), "-1,5E-10");
  EXPECT_EQ(generalForm(0.0005, ','), "0,0005");
  EXPECT_EQ(generalForm(1e20, ','), "1E20");
}

TEST(GeneralFormat, SeventeenDigitsReadBackExactly) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    for (int precision : {17, 18}) {
      std::string text = generalFormat(value, precision, '.');
      ASSERT_EQ(strictValue(text, '.'), value) << text;
    }
  }
}

TEST(DecimalForm, Integers) {
  EXPECT_EQ(decimalForm(0), "0");
  EXPECT_EQ(decimalForm(-1), "-1");
  EXPECT_EQ(decimalForm(2147483647), "2147483647");
  EXPECT_EQ(decimalForm(-2147483647 - 1), "-2147483648");
}

// A locale with the comma for thousands and a dollar before the number.
LocaleFormats dollars() {
  LocaleFormats locale;
  locale.thousandSeparator = ',';
  locale.currencySymbol = std::string("$");
  locale.currencyFormat = 0;
  locale.negativeCurrencyFormat = 1;
  return locale;
}

struct FormatCase {
  double value;
  int format, precision, digits;
  const char* text;
};

TEST(NumberText, Formats) {
  const FormatCase cases[] = {
      // scientific
      {1234.56, 1, 4, 2, "1.235E+03"},
      {1234.56, 1, 4, 0, "1.235E+3"},
      {1234.56, 1, 4, 4, "1.235E+3"},  // 4 or more exponent digits count as 0
      {1234.56, 1, 4, 3, "1.235E+003"},
      {0.00012345, 1, 3, 0, "1.23E-4"},
      {-1.5, 1, 2, 3, "-1.5E+000"},
      {2, 1, 5, 2, "2.0000E+00"},
      {9.9996, 1, 4, 2, "1.000E+01"},
      {1e100, 1, 2, 2, "1.0E+100"},
      {0, 1, 3, 2, "0.00E+00"},
      {0.125, 1, 2, 1, "1.3E-1"},
      // fixed
      {3.14159, 2, 15, 2, "3.14"},
      {0.125, 2, 15, 2, "0.13"},
      {-0.125, 2, 15, 2, "-0.13"},
      {-0.001, 2, 15, 2, "0.00"},  // rounds to zero: no minus sign
      {0, 2, 15, 2, "0.00"},
      {2.5, 2, 15, 0, "3"},
      {0.5, 2, 15, 0, "1"},
      {0.4, 2, 15, 0, "0"},
      {1234567.891, 2, 15, 2, "1234567.89"},
      {1234.5678, 2, 4, 2, "1235.00"},  // four significant digits, then zeros
      {12345.678, 2, 4, 2, "1.235E4"},  // E exceeds P: general format
      {1e20, 2, 15, 2, "1E20"},
      {1.5, 2, 15, 30, "1.500000000000000000"},  // at most 18 decimals
      {1.5, 2, 15, -1, "2"},
      {0.05, 2, 15, 1, "0.1"},
      {-99.999, 2, 15, 2, "-100.00"},
      // number
      {1234567.891, 3, 15, 2, "1,234,567.89"},
      {-1234567.891, 3, 15, 2, "-1,234,567.89"},
      {999.999, 3, 15, 2, "1,000.00"},
      {123, 3, 15, 0, "123"},
      {123456, 3, 15, 0, "123,456"},
      {0.5, 3, 15, 1, "0.5"},
      {123456789012345678.0, 3, 18, 0, "123,456,789,012,345,680"},
      // currency
      {1234.5, 4, 15, 2, "$1,234.50"},
      {-1234.5, 4, 15, 2, "-$1,234.50"},
      {-0.001, 4, 15, 2, "$0.00"},
      {5, 4, 15, 0, "$5"},
      {1e20, 4, 15, 2, "1E20"},
      // anything else is general
      {2.5, 0, 15, 2, "2.5"},
      {2.5, 7, 15, 2, "2.5"},
      {2.5, -1, 15, 2, "2.5"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(numberText(c.value, c.format, c.precision, c.digits, '.', dollars()), c.text)
        << c.value << " format " << c.format << " P" << c.precision << " D" << c.digits;
}

TEST(NumberText, NotFiniteInEveryFormat) {
  for (int format = 0; format <= 5; ++format) {
    EXPECT_EQ(numberText(kInf, format, 15, 2, '.', dollars()), "INF");
    EXPECT_EQ(numberText(-kInf, format, 15, 2, '.', dollars()), "-INF");
    EXPECT_EQ(numberText(kNan, format, 15, 2, '.', dollars()), "NAN");
  }
}

TEST(NumberText, SeparatorsOfTheSettings) {
  LocaleFormats locale = dollars();
  locale.thousandSeparator = '.';
  EXPECT_EQ(numberText(1234567.891, 3, 15, 2, ',', locale), "1.234.567,89");
  EXPECT_EQ(numberText(1234.56, 1, 4, 2, ',', locale), "1,235E+03");
  EXPECT_EQ(numberText(3.14159, 2, 15, 2, ',', locale), "3,14");
  locale.thousandSeparator = 0;  // no grouping
  EXPECT_EQ(numberText(1234567.891, 3, 15, 2, '.', locale), "1234567.89");
}

TEST(NumberText, CurrencyLayouts) {
  const char* positive[] = {"$1", "1$", "$ 1", "1 $"};
  const char* negative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                            "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  LocaleFormats locale = dollars();
  for (int layout = 0; layout < 4; ++layout) {
    locale.currencyFormat = layout;
    EXPECT_EQ(numberText(1, 4, 15, 0, '.', locale), positive[layout]) << layout;
  }
  for (int layout = 0; layout < 16; ++layout) {
    locale.negativeCurrencyFormat = layout;
    EXPECT_EQ(numberText(-1, 4, 15, 0, '.', locale), negative[layout]) << layout;
  }
  locale.currencySymbol = "EUR";
  locale.negativeCurrencyFormat = 8;
  EXPECT_EQ(numberText(-1234.5, 4, 15, 2, '.', locale), "-1,234.50 EUR");
}

TEST(Locale, ConventionsMapToLayouts) {
  struct Case {
    int precedes, space, sign;
    int positive, negative;
  } cases[] = {
      {1, 0, 1, 0, 1},        // "$1", "-$1"
      {0, 1, 1, 3, 8},        // "1 $", "-1 $"
      {1, 1, 4, 2, 12},       // "$ 1", "$ -1"
      {1, 0, 4, 0, 2},        // "$-1"
      {1, 0, 0, 0, 0},        // "($1)"
      {0, 0, 0, 1, 4},        // "(1$)"
      {0, 1, 0, 3, 15},       // "(1 $)"
      {1, 1, 0, 2, 14},       // "($ 1)"
      {1, 0, 2, 0, 3},        // "$1-"
      {1, 1, 2, 2, 11},       // "$ 1-"
      {0, 0, 2, 1, 7},        // "1$-"
      {0, 1, 2, 3, 10},       // "1 $-"
      {0, 0, 3, 1, 6},        // "1-$"
      {0, 2, 3, 1, 13},       // "1- $"
      {1, 1, 1, 2, 9},        // "-$ 1"
      {0, 0, 1, 1, 5},        // "-1$"
      {127, 127, 127, 0, 1},  // unspecified
  };
  for (const Case& c : cases) {
    EXPECT_EQ(positiveCurrencyLayout(c.precedes, c.space), c.positive) << c.precedes << c.space;
    EXPECT_EQ(negativeCurrencyLayout(c.precedes, c.space, c.sign), c.negative)
        << c.precedes << c.space << c.sign;
  }
}

TEST(Locale, PlainLocalesAndMissingOnes) {
  for (const char* name : {"C", "POSIX", "no_SUCH.locale"}) {
    LocaleFormats formats = readLocaleFormats(name);
    EXPECT_EQ(formats.thousandSeparator, ',') << name;
    EXPECT_EQ(formats.currencySymbol, "") << name;
    EXPECT_EQ(formats.currencyFormat, 0) << name;
    EXPECT_EQ(formats.negativeCurrencyFormat, 1) << name;
  }
}

TEST(FixedWidthText, WidthsAndDecimals) {
  struct Case {
    double value;
    int width, decimals;
    char separator;
    const char* text;
  } cases[] = {
      {2.5, 9, 9, '.', "2.500000000"},
      {0.1, 9, 9, '.', "0.100000000"},
      {-2.5, 9, 9, '.', "-2.500000000"},
      {1.0 / 3, 9, 9, '.', "0.333333333"},
      {2.5, 9, 9, ',', "2,500000000"},
      {0.5, 14, 9, '.', "   0.500000000"},
      {1e10, 16, 1, '.', "   10000000000.0"},
      {-1e10, 16, 1, '.', "  -10000000000.0"},
      {1e10, 16, 1, ',', "   10000000000,0"},
      {1e20, 16, 1, '.', "100000000000000000000.0"},
      {1e23, 0, 0, '.', "99999999999999991611392"},  // every digit of the exact value
      {1.0 / 1024, 9, 9, '.', "0.000976563"},        // exactly halfway: away from zero
      {-1.0 / 1024, 9, 9, '.', "-0.000976563"},
      {0.5, 5, 0, '.', "    1"},
      {9.5, 0, 0, '.', "10"},
      {-1e-12, 9, 9, '.', "0.000000000"},  // rounds to zero: no minus sign
      {0, 3, 1, '.', "0.0"},
      {123456789.5, 0, 1, '.', "123456789.5"},
      {kNan, 16, 1, '.', "             Nan"},
      {kInf, 16, 1, '.', "            +Inf"},
      {-kInf, 16, 1, '.', "            -Inf"},
      {kNan, 0, 1, '.', "Nan"},
      {2.5, -5, -3, '.', "3"},  // negative width and decimals count as 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixedWidthText(c.value, c.width, c.decimals, c.separator), c.text)
        << c.value << " " << c.width << ":" << c.decimals;
}

TEST(FixedWidthText, LargestValueKeepsAllDigits) {
  std::string text = fixedWidthText(DBL_MAX, 0, 64, '.');
  ASSERT_EQ(text.size(), 309u + 1 + 64);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
  EXPECT_EQ(text.substr(309), std::string(".").append(64, '0'));
  EXPECT_EQ(fixedWidthText(1, 100000, 0, '.').size(), 4096u);  // width capped
}

void expectConvertError(double (*convert)(std::string_view, char), const std::string& text,
                        const std::string& named) {
  try {
    double value = convert(text, '.');
    ADD_FAILURE() << "'" << text << "' gave " << value;
  } catch (const EngineError& error) {
    EXPECT_EQ(error.errorClass(), ErrorClass::EConvertError) << text;
    EXPECT_EQ(error.message(), "'" + named + "' is not a valid floating point value") << text;
  }
}

TEST(LenientValue, ScanRules) {
  struct Case {
    const char* text;
    char separator;
    double value;
  } cases[] = {
      {"", '.', 0},        {"12abc", '.', 12},      {"1 000", '.', 1000}, {"abc", '.', 0},
      {"3-4", '.', 3},     {"-2.5e3x", '.', -2500}, {"1e5", '.', 100000}, {"1e5e6", '.', 100000},
      {"  -  5", '.', -5}, {"+5", '.', 5},          {"1.5.3", '.', 1.5},  {".5", '.', 0.5},
      {"5.", '.', 5},      {"1e-5", '.', 1e-5},     {"1E+5", '.', 1e5},   {"1 e 5", '.', 1e5},
      {"e5", '.', 0},  // an exponent letter first stops the scan
      {"x12", '.', 0},     {"-.5", '.', -0.5},      {"1,5", ',', 1.5},    {"1.5", ',', 1},
      {"0x10", '.', 0},    {"1e-999", '.', 0},  // below the smallest subnormal
      {"007", '.', 7},     {"1-e5", '.', 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LenientValue(c.text, c.separator), c.value) << "'" << c.text << "'";
  EXPECT_EQ(LenientValue(std::string_view("12\0"
                                          "3",
                                          4),
                         '.'),
            12);
}

TEST(LenientValue, AcceptedCharactersThatAreNoNumberRaise) {
  struct Case {
    const char* text;
    const char* accepted;
  } cases[] = {
      {"-", "-"},     {"+", "+"},         {".", "."},     {" - ", "-"},
      {"1e", "1e"},   {"1e.5", "1e"},     {"-e5", "-e5"}, {"-.", "-."},
      {"1e+", "1e+"}, {"1e999", "1e999"}, {"--5", "-"},   {"1 e x", "1e"},
  };
  for (const Case& c : cases) expectConvertError(LenientValue, c.text, c.accepted);
}

TEST(LenientValue, WorkBufferLimit) {
  // 32767 accepted characters at most; the rest is not scanned.
  std::string zeros(kLenientCapacity - 1, '0');
  EXPECT_EQ(LenientValue(zeros + "5", '.'), 5);
  EXPECT_EQ(LenientValue(zeros + "05", '.'), 0);
  // Skipped spaces do not count.
  EXPECT_EQ(LenientValue(std::string(40000, ' ') + "5", '.'), 5);
  // A long run of digits is still converted correctly rounded.
  std::string ones(kLenientCapacity + 100, '1');
  expectConvertError(LenientValue, ones, std::string(kLenientCapacity, '1'));
  EXPECT_EQ(LenientValue("0." + std::string(1000, '3') + "e1", '.'), 10.0 / 3);
}

TEST(StrictValue, WholeTextMustBeANumber) {
  struct Case {
    const char* text;
    char separator;
    double value;
  } cases[] = {
      {"12", '.', 12},         {"  12  ", '.', 12}, {"1,5", ',', 1.5},
      {"-1.5E+3", '.', -1500}, {"+2", '.', 2},      {".5", '.', 0.5},
      {"5.", '.', 5},          {"1e-400", '.', 0},  {"-0", '.', 0},
      {"1e-320", '.', 1e-320}, {"0e99999", '.', 0}, {"1.7976931348623157e308", '.', DBL_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(strictValue(c.text, c.separator), c.value) << "'" << c.text << "'";
  struct Bad {
    const char* text;
    char separator;
  } bad[] = {{"12abc", '.'},  {"", '.'},    {" ", '.'},    {"1 000", '.'}, {"1e999", '.'},
             {"-1e999", '.'}, {"inf", '.'}, {"nan", '.'},  {"INF", '.'},   {"0x1A", '.'},
             {"1e", '.'},     {"--1", '.'}, {"1..2", '.'}, {"+-1", '.'},   {"1e5e6", '.'},
             {"\t1", '.'},    {"1\t", '.'}, {"1.5", ','}};
  for (const Bad& c : bad) {
    try {
      double value = strictValue(c.text, c.separator);
      ADD_FAILURE() << "'" << c.text << "' gave " << value;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.errorClass(), ErrorClass::EConvertError) << c.text;
      EXPECT_EQ(error.message(),
                std::string("'") + c.text + "' is not a valid floating point value");
    }
  }
}

}  // namespace
}  // namespace carrier
