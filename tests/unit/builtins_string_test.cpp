// The text functions: extraction, case, trimming, searching, building,
// base conversion, fields, replacing and number formats.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "builtins_eval.h"

namespace carrier::test {
namespace {

// Takes a view with its own length, so zero bytes inside the text survive; the length test on a,
// zero byte, b relies on this.
Code s(std::string_view text) {
  return Code().str(text);
}
Code n(double value) {
  return Code().num(value);
}

// The expected text is a std::string because one result is a single zero byte, which a C string
// would show as empty.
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
    // Positions count from 1, so a function that consumed all its code ends one past the size. An
    // argument left unread is caught here even when the text happens to be right.
    EXPECT_EQ(r.end, static_cast<CodePosition>(c.expression.size() + 1)) << c.what;
  }
}

struct NumberCase {
  const char* what;
  Code expression;
  double expected;
};

// The comparison is exact, without tolerance. That suits the cases passed in, whose results are
// all whole numbers.
void expectNumbers(std::initializer_list<NumberCase> cases) {
  for (const NumberCase& c : cases) {
    Evaluated r = evaluate(c.expression);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.kind, kNumberResult) << c.what;
    EXPECT_EQ(r.number, c.expected) << c.what;
    EXPECT_EQ(r.end, static_cast<CodePosition>(c.expression.size() + 1)) << c.what;
  }
}

struct ErrorCase {
  const char* what;
  Code expression;
  std::string error;
};

// Compares the whole message and nothing else, so a case that raises no error fails with an empty
// text.
void expectErrors(std::initializer_list<ErrorCase> cases) {
  for (const ErrorCase& c : cases) EXPECT_EQ(evaluate(c.expression).error, c.error) << c.what;
}

// Counts round half to even: 2.5 gives 2 and 3.5 gives 4. A count below 0 gives nothing and one
// too large stops at the text's end. A middle start below 1 is taken as 1 with the count
// unchanged, so start -5 with count 2 still gives "he".
TEST(StringFunctions, Extraction) {
  expectTexts({
      {"left 2", call(FnLeft, {s("hello"), n(2)}), "he"},
      {"left 2.5 rounds to 2", call(FnLeft, {s("hello"), n(2.5)}), "he"},
      {"left 3.5 rounds to 4", call(FnLeft, {s("hello"), n(3.5)}), "hell"},
      {"left 2.9 of abc", call(FnLeft, {s("abc"), n(2.9)}), "abc"},
      {"left negative", call(FnLeft, {s("hello"), n(-1)}), ""},
      {"left beyond", call(FnLeft, {s("hello"), n(99)}), "hello"},
      {"right 2", call(FnRight, {s("hello"), n(2)}), "lo"},
      {"right 9", call(FnRight, {s("hello"), n(9)}), "hello"},
      {"right 0", call(FnRight, {s("hello"), n(0)}), ""},
      {"right negative", call(FnRight, {s("hello"), n(-3)}), ""},
      {"right huge count", call(FnRight, {s("hello"), n(100000)}), "hello"},
      {"mid", call(FnMid, {s("hello"), n(2), n(3)}), "ell"},
      {"mid start 0", call(FnMid, {s("hello"), n(0), n(2)}), "he"},
      {"mid start negative keeps count", call(FnMid, {s("hello"), n(-5), n(2)}), "he"},
      {"mid start beyond", call(FnMid, {s("hello"), n(9), n(2)}), ""},
      {"mid count past end", call(FnMid, {s("hello"), n(4), n(10)}), "lo"},
      {"mid negative count", call(FnMid, {s("hello"), n(2), n(-1)}), ""},
      {"numeric argument reads as empty", call(FnLeft, {n(12345), n(2)}), ""},
  });
}

// The last two of 40002 bytes start at position 40001, which does not fit a signed 16-bit number,
// so a start cut to that width would return the wrong part.
TEST(StringFunctions, RightOfLongStringUsesFullWidthStart) {
  std::string text(40000, 'a');
  text += "xy";
  expectTexts({{"right of 40002 bytes", call(FnRight, {s(text), n(2)}), "xy"}});
}

TEST(StringFunctions, CharactersAndCase) {
  // Codes keep their low 8 bits: 321 is 256 + 65 and gives "A", and -1 gives byte 255. Case
  // changes touch the plain letters and leave bytes such as E4 alone. Trimming stops at a tab,
  // since only spaces are removed.
  expectTexts({
      {"chr 65", call(FnChr, {n(65)}), "A"},
      {"chr low 8 bits", call(FnChr, {n(321)}), "A"},
      {"chr 0", call(FnChr, {n(0)}), std::string(1, '\0')},
      {"chr -1", call(FnChr, {n(-1)}), "\xFF"},
      {"upper", call(FnUpper, {s("abc-Z\xE4")}), "ABC-Z\xE4"},
      {"lower", call(FnLower, {s("ABC-a\xC4")}), "abc-a\xC4"},
      {"trim left spaces only", call(FnTrimLeft, {s("  \tx ")}), "\tx "},
      {"trim right spaces only", call(FnTrimRight, {s(" x\t  ")}), " x\t"},
      {"trim all spaces", call(FnTrimLeft, {s("   ")}), ""},
      {"trim right all spaces", call(FnTrimRight, {s("   ")}), ""},
      {"reverse", call(FnReverse, {s("abc")}), "cba"},
      {"reverse empty", call(FnReverse, {s("")}), ""},
  });
  // Bytes count as unsigned, so E9 gives 233 and not a negative number. A numeric argument reads
  // as an empty text, hence length 0 for 123.
  expectNumbers({
      {"asc", call(FnAsc, {s("Abc")}), 65},
      {"asc high byte", call(FnAsc, {s("\xE9")}), 233},
      {"asc of empty is 0", call(FnAsc, {s("")}), 0},
      {"len", call(FnLen, {s("hello")}), 5},
      {"len with zero byte", call(FnLen, {s(std::string("a\0b", 3))}), 3},
      {"len of a number is 0", call(FnLen, {n(123)}), 0},
  });
}

TEST(StringFunctions, Searching) {
  // A number as the third argument marks the two-argument form, text first and then pattern. A
  // text in its place would shift the roles of the arguments.
  Code filler = n(0);
  // Found positions count from the start of the whole text, not from the search start: from 6, the
  // second "o" of "hello world" is still at 8. The two searches differ below 1: a negative start
  // counts as 1 for FnPos but finds nothing for FnLastPos, which takes only 0 as 1. An empty
  // pattern is not found.
  expectNumbers({
      {"pos two-argument form", call(FnPos, {s("hello"), s("l"), filler}), 3},
      {"pos not found", call(FnPos, {s("hello"), s("z"), filler}), 0},
      {"pos empty pattern", call(FnPos, {s("hello"), s(""), filler}), 0},
      {"pos with start 4", call(FnPos, {n(4), s("hello world"), s("o")}), 5},
      {"pos with start 6", call(FnPos, {n(6), s("hello world"), s("o")}), 8},
      {"pos with start 0", call(FnPos, {n(0), s("hello"), s("h")}), 1},
      {"pos with negative start", call(FnPos, {n(-3), s("hello"), s("l")}), 3},
      {"pos with start beyond", call(FnPos, {n(9), s("hello"), s("o")}), 0},
      {"pos with start rounded", call(FnPos, {n(4.5), s("hello world"), s("o")}), 5},
      {"last pos two-argument form", call(FnLastPos, {s("hello"), s("l"), filler}), 4},
      {"last pos with start", call(FnLastPos, {n(3), s("hello"), s("l")}), 3},
      {"last pos with start 2", call(FnLastPos, {n(2), s("hello"), s("l")}), 0},
      {"last pos multi-char", call(FnLastPos, {s("abcabc"), s("bc"), filler}), 5},
      {"last pos pattern longer", call(FnLastPos, {s("ab"), s("abc"), filler}), 0},
      {"last pos empty pattern", call(FnLastPos, {s("abc"), s(""), filler}), 0},
      {"last pos start beyond end", call(FnLastPos, {n(99), s("hello"), s("l")}), 4},
      {"last pos start 0 counts as 1", call(FnLastPos, {n(0), s("hello"), s("h")}), 1},
      {"last pos negative start", call(FnLastPos, {n(-1), s("hello"), s("h")}), 0},
      {"count non-overlapping", call(FnCount, {s("aaaa"), s("aa")}), 2},
      {"count odd", call(FnCount, {s("aaaaa"), s("aa")}), 2},
      {"count empty pattern", call(FnCount, {s("aaaa"), s("")}), 0},
      {"count none", call(FnCount, {s("abc"), s("x")}), 0},
  });
}

TEST(StringFunctions, DeleteInsertOverwrite) {
  // Position 0 is treated differently by the three functions: deleting there changes nothing,
  // inserting puts the text in front, and overwriting also puts it in front without replacing
  // anything. Positions past the end append. An overwrite may lengthen the text: "XYZ" at 4 in
  // "hello" gives "helXYZ".
  expectTexts({
      {"delete", call(FnDelete, {s("hello"), n(2), n(2)}), "hlo"},
      {"delete to end", call(FnDelete, {s("hello"), n(4), n(99)}), "hel"},
      {"delete position 0", call(FnDelete, {s("hello"), n(0), n(2)}), "hello"},
      {"delete beyond end", call(FnDelete, {s("hello"), n(6), n(2)}), "hello"},
      {"delete count 0", call(FnDelete, {s("hello"), n(2), n(0)}), "hello"},
      {"insert", call(FnInsert, {s("XY"), s("hello"), n(3)}), "heXYllo"},
      {"insert at 0", call(FnInsert, {s("XY"), s("hello"), n(0)}), "XYhello"},
      {"insert beyond", call(FnInsert, {s("XY"), s("hello"), n(99)}), "helloXY"},
      {"insert just past end", call(FnInsert, {s("XY"), s("hello"), n(6)}), "helloXY"},
      {"insert empty", call(FnInsert, {s(""), s("hello"), n(2)}), "hello"},
      {"overwrite", call(FnOverwrite, {s("hello"), s("XY"), n(2)}), "hXYlo"},
      {"overwrite past end", call(FnOverwrite, {s("hello"), s("XYZ"), n(4)}), "helXYZ"},
      {"overwrite at 0 inserts", call(FnOverwrite, {s("hello"), s("XY"), n(0)}), "XYhello"},
      {"overwrite beyond appends", call(FnOverwrite, {s("hello"), s("XY"), n(9)}), "helloXY"},
  });
}

TEST(StringFunctions, RepeatAndSpaces) {
  // The second argument of the repeat may be a text, whose first character is used, or a code,
  // reduced to its low 8 bits: 256 + 67 gives "C". The limit of 2048 holds for the code form only,
  // so a text repeats 5000 times in full. The spaces count is truncated: 2.9 gives two.
  expectTexts({
      {"repeat first character", call(FnRepeat, {n(3), s("ab")}), "aaa"},
      {"repeat code", call(FnRepeat, {n(3), n(66)}), "BBB"},
      {"repeat code low 8 bits", call(FnRepeat, {n(2), n(256 + 67)}), "CC"},
      {"repeat zero", call(FnRepeat, {n(0), s("a")}), ""},
      {"repeat negative", call(FnRepeat, {n(-4), n(65)}), ""},
      {"repeat count rounded", call(FnRepeat, {n(2.5), s("z")}), "zz"},
      {"repeat empty character", call(FnRepeat, {n(3), s("")}), ""},
      {"repeat code capped at 2048", call(FnRepeat, {n(5000), n(120)}), std::string(2048, 'x')},
      {"repeat text not capped", call(FnRepeat, {n(5000), s("x")}), std::string(5000, 'x')},
      {"spaces truncated", call(FnSpaces, {n(2.9)}), "  "},
      {"spaces negative", call(FnSpaces, {n(-2)}), ""},
  });
  // 2147483647 is the largest signed 32-bit number, so it converts and then exhausts memory; 3e9
  // lies beyond that range and already fails in the conversion.
  expectErrors({
      {"huge repeat", call(FnRepeat, {n(2147483647), s("x")}),
       "Exception EOutOfMemory: Out of memory"},
      {"huge spaces", call(FnSpaces, {n(2147483647)}), "Exception EOutOfMemory: Out of memory"},
      {"count out of range", call(FnSpaces, {n(3e9)}),
       "Exception EInvalidOp: Invalid floating point operation"},
  });
}

TEST(StringFunctions, HexBinAndBases) {
  // Hex is padded to eight digits, while binary and base results carry no leading zeros, so zero
  // comes out as an empty text there. Letters are valued by code less 55: "A" is 65 - 55 = 10, so
  // lower case "a" becomes 97 - 55 = 42, even in base 16. Forty one-bits, ten times F, give
  // 1099511627775, so the value is wider than 32 bits.
  expectTexts({
      {"hex 255", call(FnHex, {n(255)}), "000000FF"},
      {"hex -1", call(FnHex, {n(-1)}), "FFFFFFFF"},
      {"hex rounds", call(FnHex, {n(15.5)}), "00000010"},
      {"bin 5", call(FnBin, {n(5)}), "101"},
      {"bin 0", call(FnBin, {n(0)}), ""},
      {"bin 255", call(FnBin, {n(255)}), "11111111"},
      {"bin -1 in two's complement", call(FnBin, {n(-1)}), std::string(32, '1')},
      {"base FF 16 to 10", call(FnBase, {s("FF"), n(16), n(10)}), "255"},
      {"base 255 10 to 16", call(FnBase, {s("255"), n(10), n(16)}), "FF"},
      {"base 36 digits", call(FnBase, {s("Z"), n(36), n(10)}), "35"},
      {"base to 36", call(FnBase, {s("35"), n(10), n(36)}), "Z"},
      {"base lower case is no digit", call(FnBase, {s("a"), n(16), n(10)}), "42"},
      {"base zero", call(FnBase, {s("000"), n(10), n(2)}), ""},
      {"base beyond 32 bits", call(FnBase, {s("FFFFFFFFFF"), n(16), n(10)}), "1099511627775"},
      {"base leading zeros", call(FnBase, {s(std::string(5000, '0') + "7"), n(10), n(2)}), "111"},
  });
  // Output bases 0 and 1 fail with different errors. The last case is 1 followed by 30 zeros, far
  // beyond a 64-bit integer; the 5000 zeros above pass because they add nothing to the value.
  expectErrors({
      {"base 0 out", call(FnBase, {s("12"), n(10), n(0)}),
       "Exception EDivByZero: Division by zero"},
      {"base 1 out", call(FnBase, {s("12"), n(10), n(1)}),
       "Exception EConvertError: Invalid number base 1"},
      {"digits beyond 64 bits", call(FnBase, {s(std::string("1").append(30, '0')), n(10), n(2)}),
       "Exception EInvalidOp: Invalid floating point operation"},
  });
}

TEST(StringFunctions, Fields) {
  // Fields count from 1, and a number outside the fields gives an empty text, just as an empty
  // field does. With an empty delimiter the whole text is field 1. In the last case the literal is
  // split after each \x01, because the letters b and c are hex digits and would otherwise be read
  // as part of the escape.
  expectTexts({
      {"field 1", call(FnField, {s("a,b,c"), s(","), n(1)}), "a"},
      {"field 2", call(FnField, {s("a,b,c"), s(","), n(2)}), "b"},
      {"field 3", call(FnField, {s("a,b,c"), s(","), n(3)}), "c"},
      {"field 4", call(FnField, {s("a,b,c"), s(","), n(4)}), ""},
      {"field 0", call(FnField, {s("a,b,c"), s(","), n(0)}), ""},
      {"field negative", call(FnField, {s("a,b,c"), s(","), n(-1)}), ""},
      {"empty field", call(FnField, {s("a,,c"), s(","), n(2)}), ""},
      {"multi-byte delimiter", call(FnField, {s("a::b::c"), s("::"), n(3)}), "c"},
      {"no delimiter field 1", call(FnField, {s("abc"), s(","), n(1)}), "abc"},
      {"empty delimiter", call(FnField, {s("abc"), s(""), n(1)}), "abc"},
      {"empty delimiter field 2", call(FnField, {s("abc"), s(""), n(2)}), ""},
      {"huge field number", call(FnField, {s("a,b"), s(","), n(2147483647)}), ""},
      {"delimiter of byte 1",
       call(FnField, {s("a\x01"
                        "b\x01"
                        "c"),
                      s("\x01"), n(2)}),
       "b"},
  });
}

TEST(StringFunctions, Replace) {
  // The search goes left to right and continues behind the inserted text. So "aa" with "a"
  // replaced by "aa" ends at four letters instead of growing on, and "aaa" with "aa" replaced by
  // "b" leaves the last "a".
  expectTexts({
      {"replace", call(FnReplace, {s("aXbXc"), s("X"), s("YY")}), "aYYbYYc"},
      {"replace not re-scanned", call(FnReplace, {s("aa"), s("a"), s("aa")}), "aaaa"},
      {"replace empty find", call(FnReplace, {s("abc"), s(""), s("x")}), "abc"},
      {"replace by nothing", call(FnReplace, {s("abcabc"), s("b"), s("")}), "acac"},
      {"replace non-overlapping", call(FnReplace, {s("aaa"), s("aa"), s("b")}), "ba"},
  });
}

TEST(StringFunctions, NumbersAndText) {
  // Conversion stops at the first character that does not fit, so "12abc" gives 12, and it skips
  // spaces, even between digits. An empty text gives 0, whereas a lone sign raises an error, as
  // tested below.
  expectNumbers({
      {"val", call(FnVal, {s("12abc")}), 12},
      {"val of a number is 0", call(FnVal, {n(5)}), 0},
      {"val empty", call(FnVal, {s("")}), 0},
      {"val spaces", call(FnVal, {s(" 1 000")}), 1000},
  });
  // The arguments of the float format are value, format, precision and digits. Format 1 is
  // scientific, where digits sets the exponent's width; 2 is fixed, where digits sets the
  // decimals; 0 and unknown formats are general. Format and digits are truncated: 2.9 acts as 2 in
  // both places, giving "3.14" and not "3.142".
  expectTexts({
      {"str precision 9", call(FnStr, {n(1.0 / 3)}), "0.333333333"},
      {"str integer", call(FnStr, {n(42)}), "42"},
      {"str large", call(FnStr, {n(1e20)}), "1E20"},
      {"float scientific", call(FnFormatFloat, {n(1234.56), n(1), n(4), n(2)}), "1.235E+03"},
      {"float fixed", call(FnFormatFloat, {n(3.14159), n(2), n(15), n(2)}), "3.14"},
      {"float general", call(FnFormatFloat, {n(0.5), n(0), n(15), n(0)}), "0.5"},
      {"float unknown format is general", call(FnFormatFloat, {n(0.5), n(9), n(15), n(0)}), "0.5"},
      {"float format truncated", call(FnFormatFloat, {n(3.14159), n(2.9), n(15), n(2.9)}), "3.14"},
  });
  expectErrors({
      {"val of a lone sign", call(FnVal, {s("-")}),
       "Exception EConvertError: '-' is not a valid floating point value"},
  });
}

TEST(StringFunctions, DateAndTimeShapes) {
  Evaluated date = evaluate(call(FnDate));
  // The size is asserted, not just expected, because the lines after it index into the text and
  // would read past the end of a shorter one.
  ASSERT_EQ(date.text.size(), 10u);
  EXPECT_EQ(date.text[2], '-');
  EXPECT_EQ(date.text[5], '-');
  int month = std::stoi(date.text.substr(0, 2));
  EXPECT_TRUE(month >= 1 && month <= 12) << date.text;
  Evaluated time = evaluate(call(FnTime));
  ASSERT_EQ(time.text.size(), 8u);
  EXPECT_EQ(time.text[2], ':');
  EXPECT_EQ(time.text[5], ':');
  EXPECT_LT(std::stoi(time.text.substr(0, 2)), 24);
}

// Precision is limited to 2..18 significant digits, the decimals of the
// fixed format to 18, and the scientific exponent takes no leading zeros
// for a digits value of 4 or more.
TEST(StringFunctions, PrecisionAndDigitsLimits) {
  // The quotients are computed by the evaluated code, so the formats receive the full double and
  // not a rounded constant.
  Code third = Code().num(1).num(3).tok(TokDivide);
  Code twoThirds = Code().num(2).num(3).tok(TokDivide);
  // At 18 digits, two thirds is 0.666666666666666630. The general format drops the last zero,
  // leaving 17 digits, while the fixed format with 18 decimals keeps it. In the last case 1234.56
  // has four digits before the point but a precision of only 2, so the fixed format falls back to
  // the general one and gives "1.2E3".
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
TEST(StringFunctions, FieldsWithOverlappingDelimiters) {
  // In "xaaay" the delimiter "aa" is found at 2 and again at 3. Field 2 lies between the two and
  // is empty, and field 3 starts behind the second match, at "y". A search that skipped the whole
  // first match would give "ay" as field 2.
  expectTexts({
      {"second field between overlapping delimiters", call(FnField, {s("xaaay"), s("aa"), n(2)}),
       ""},
      {"third field after them", call(FnField, {s("xaaay"), s("aa"), n(3)}), "y"},
      {"field count rounded", call(FnField, {s("a-b-c"), s("-"), n(2.5)}), "b"},
      {"field count rounded up", call(FnField, {s("a-b-c"), s("-"), n(2.6)}), "c"},
  });
}

// The kind of the third argument selects the form of the search functions;
// in the three-argument form the start is the first argument's number.
TEST(StringFunctions, SearchFormsByTheThirdArgument) {
  // In "abcabc" the start 2.5 becomes 2 and finds "b" at 2, where 3 would have given 5. For the
  // last position, the start limits where the match may end: "bc" at 5 ends at 6, so start 4 falls
  // back to the match at 2 and start 6 accepts the one at 5.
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
  // The layouts used give 10 and 8 characters, so 64 bytes leave ample room for the closing zero.
  char text[64];
  ::strftime(text, sizeof text, layout, &parts);
  return text;
}

// Date and time of day are the local ones, month first, every field with
// its leading zero. The zone is set far from UTC so that the UTC forms differ.
TEST(StringFunctions, DateAndTimeOfDayInTheLocalZone) {
  std::string savedZone;
  // Keeps an unset zone apart from one set to an empty text, so that the end of the test can
  // restore either state.
  bool hadZone = false;
  if (const char* zone = std::getenv("TZ")) savedZone = zone, hadZone = true;
  // In this notation the sign is reversed: XST-13 is 13 hours ahead of UTC and YST11 is 11 hours
  // behind. At any moment one of the two has a date other than the UTC date: the first from 11:00
  // UTC on, the second before it.
  for (const char* zone : {"XST-13", "YST11"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    struct Case {
      uint8_t function;
      const char* layout;
    } cases[] = {{FnDate, "%m-%d-%Y"}, {FnTime, "%H:%M:%S"}};
    for (const Case& c : cases) {
      // The clock may tick during the evaluation, so it is read on both sides and a match with
      // either reading passes.
      std::string before = localClock(c.layout);
      Evaluated r = evaluate(call(c.function));
      std::string after = localClock(c.layout);
      EXPECT_EQ(r.kind, kStringResult);
      EXPECT_TRUE(r.text == before || r.text == after)
          << zone << ": " << r.text << " not " << before << " or " << after;
    }
  }
  // The environment belongs to the whole process, so without this step later tests would run in
  // the last zone set above. The final tzset makes the C library take up the restored value.
  if (hadZone)
    ::setenv("TZ", savedZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace carrier::test
