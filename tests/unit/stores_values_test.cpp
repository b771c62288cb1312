// Value types: the conversion on store and the widening on read, for global
// scalars, locals and array elements alike; variants and fixed-length
// strings; reads and stores outside the stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/stores.h"
#include "language_builder.h"

namespace carrier::test {
namespace {

constexpr const char* kLine = "\r\n";

struct Conversion {
  uint8_t type;
  double stored;
  const char* reads;
};

const Conversion kConversions[] = {
    {TypeByte, 300, "44"},
    {TypeByte, -1, "255"},
    {TypeByte, 2.9, "2"},
    {TypeShort, 40000, "-25536"},
    {TypeShort, -40000, "25536"},
    {TypeShort, -2.9, "-2"},
    {TypeLong, 2.9, "2"},
    {TypeLong, -2.9, "-2"},
    {TypeLong, -2147483648.0, "-2147483648"},
    {TypeWord, -1, "65535"},
    {TypeWord, 65536, "0"},
    {TypeDword, -1, "-1"},
    {TypeDword, 2147483647, "2147483647"},
    {TypeDword, 0.99, "0"},
    {TypeSingle, 0.1, "0.100000001"},
    {TypeSingle, 16777217, "16777216"},
    {TypeDouble, 0.1, "0.100000000"},
};

TEST(StoresValues, GlobalScalarConversions) {
  for (const Conversion& c : kConversions) {
    RunResult r = runStatements(Code()
                                    .append(declare(c.type, 3))
                                    .append(assignGlobal(c.type, 3, Code().num(c.stored)))
                                    .append(show(var(c.type, 3))));
    EXPECT_EQ(r.out, std::string(c.reads) + kLine) << int(c.type) << " " << c.stored;
  }
}

TEST(StoresValues, ElementConversions) {
  for (const Conversion& c : kConversions) {
    RunResult r =
        runStatements(Code()
                          .append(declareArray(c.type, 2, {4}))
                          .append(assignElement(c.type, 2, {Code().num(3)}, Code().num(c.stored)))
                          .append(show(element(c.type, 2, {Code().num(3)}))));
    EXPECT_EQ(r.out, std::string(c.reads) + kLine) << int(c.type) << " " << c.stored;
  }
}

TEST(StoresValues, LocalConversions) {
  for (const Conversion& c : kConversions) {
    Code sub = Code()
                   .append(declare(c.type, 1))
                   .append(assignLocal(c.type, 1, Code().num(c.stored)))
                   .append(show(local(c.type, 1)));
    RunResult r = runStatements(program(call("f"), body("f", sub)));
    EXPECT_EQ(r.out, std::string(c.reads) + kLine) << int(c.type) << " " << c.stored;
  }
}

TEST(StoresValues, StoredBitsReadBackByType) {
  // Four bytes FF: a dword reads -1, a word (two of them) 65535, a byte 255.
  ByteStream stream;
  stream.growTo(8);
  std::memset(stream.data(), 0xFF, 4);
  EXPECT_EQ(loadNumber(stream, TypeDword, 0), -1);
  EXPECT_EQ(loadNumber(stream, TypeLong, 0), -1);
  EXPECT_EQ(loadNumber(stream, TypeWord, 0), 65535);
  EXPECT_EQ(loadNumber(stream, TypeShort, 0), -1);
  EXPECT_EQ(loadNumber(stream, TypeByte, 3), 255);
  // Outside the stream, and cut short by its end, reads zero bytes.
  EXPECT_EQ(loadNumber(stream, TypeDouble, 8), 0);
  EXPECT_EQ(loadNumber(stream, TypeLong, -4), 0);
  EXPECT_EQ(loadNumber(stream, TypeWord, 7), 0);
  EXPECT_EQ(loadNumber(stream, TypeLong, 2), 0xFFFF);
}

TEST(StoresValues, ValuesThatDoNotFitRaise) {
  struct Case {
    uint8_t type;
    double value;
    const char* error;
  } cases[] = {
      {TypeLong, 3e9, "Exception EInvalidOp: Invalid floating point operation\n"},
      {TypeByte, -3e9, "Exception EInvalidOp: Invalid floating point operation\n"},
      {TypeDword, 4294967295.0, "Exception EInvalidOp: Invalid floating point operation\n"},
      {TypeSingle, 1e300, "Exception EOverflow: Floating point overflow\n"},
      {TypeVariant, 1e10, "Exception EInvalidOp: Invalid floating point operation\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(Code()
                                    .append(declare(c.type, 0))
                                    .append(assignGlobal(c.type, 0, Code().num(c.value)))
                                    .append(show(Code().str("not reached"))));
    EXPECT_EQ(r.err, c.error) << int(c.type);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(StoresValues, NoImplicitConversionBetweenTextAndNumber) {
  RunResult r = runStatements(Code()
                                  .append(declare(TypeLong, 0))
                                  .append(declare(TypeString, 0))
                                  .append(assignGlobal(TypeLong, 0, Code().str("12")))
                                  .append(assignGlobal(TypeString, 0, Code().num(5)))
                                  .append(show(var(TypeLong, 0)))
                                  .append(showQuoted(var(TypeString, 0))));
  EXPECT_EQ(r.out, "0\r\n[]\r\n");
}

TEST(StoresValues, FixedLengthStringsPadAndCut) {
  RunResult r = runStatements(Code()
                                  .append(declareFix(0, Code().num(5)))
                                  .append(showQuoted(var(TypeFixString, 0)))
                                  .append(assignGlobal(TypeFixString, 0, Code().str("ab")))
                                  .append(showQuoted(var(TypeFixString, 0)))
                                  .append(assignGlobal(TypeFixString, 0, Code().str("abcdefg")))
                                  .append(showQuoted(var(TypeFixString, 0)))
                                  .append(declareFix(1, Code().num(-2)))
                                  .append(assignGlobal(TypeFixString, 1, Code().str("xy")))
                                  .append(showQuoted(var(TypeFixString, 1))));
  EXPECT_EQ(r.out, "[     ]\r\n[ab   ]\r\n[abcde]\r\n[]\r\n");
}

TEST(StoresValues, VariantTakesTheKindProducedBeforeIt) {
  struct Case {
    Code value;       // stored into variant 0
    Code expression;  // read back
    const char* printed;
  } cases[] = {
      // At the start of an expression: text as text, numbers as numbers.
      {Code().str("hello"), var(TypeVariant, 0), "hello"},
      {Code().num(7), var(TypeVariant, 0), "7"},
      {Code().num(2.5), var(TypeVariant, 0), "2.500000000"},
      // After a number: text as its lenient value.
      {Code().str("2.5"), Code().num(1).append(var(TypeVariant, 0)).tok(TokAdd), "3.500000000"},
      {Code().str("abc"), Code().num(1).append(var(TypeVariant, 0)).tok(TokAdd), "1"},
      // After a string: numbers as text.
      {Code().num(7), Code().str("x").append(var(TypeVariant, 0)).tok(TokAdd), "x7"},
      {Code().num(-2.5), Code().str("x").append(var(TypeVariant, 0)).tok(TokAdd), "x-2.5"},
      {Code().str("t"), Code().str("x").append(var(TypeVariant, 0)).tok(TokAdd), "xt"},
      // The cell's text ends at its first zero byte.
      {Code().str(std::string("ab\0cd", 5)), var(TypeVariant, 0), "ab"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(Code()
                                    .append(declare(TypeVariant, 0))
                                    .append(assignGlobal(TypeVariant, 0, c.value))
                                    .append(show(c.expression)));
    EXPECT_EQ(r.out, std::string(c.printed) + kLine) << c.printed;
  }
}

TEST(StoresValues, VariantCellKinds) {
  runAndInspect(Code()
                    .append(declare(TypeVariant, 0))
                    .append(declare(TypeVariant, 1))
                    .append(declare(TypeVariant, 2))
                    .append(assignGlobal(TypeVariant, 0, Code().num(7)))
                    .append(assignGlobal(TypeVariant, 1, Code().num(7.25)))
                    .append(assignGlobal(TypeVariant, 2, Code().str("seven"))),
                [](Runtime& rt) {
                  Stores& s = rt.stores;
                  ASSERT_EQ(s.variants.size(), 3);
                  EXPECT_EQ(s.variants.at(0)->kind, VariantCell::kInteger);
                  EXPECT_EQ(s.variants.at(0)->integer, 7);
                  EXPECT_EQ(s.variants.at(1)->kind, VariantCell::kExtended);
                  EXPECT_EQ(s.variants.at(1)->extended, 7.25L);
                  EXPECT_EQ(s.variants.at(2)->kind, VariantCell::kText);
                  EXPECT_EQ(s.variants.at(2)->text, "seven");
                });
}

TEST(StoresValues, MissingEntriesRaiseTheListIndexError) {
  struct Case {
    Code statement;
    const char* error;
  } cases[] = {
      {show(var(TypeString, 3)), "Exception EStringListError: List index out of bounds (3)\n"},
      {assignGlobal(TypeString, 2, Code().str("x")),
       "Exception EStringListError: List index out of bounds (2)\n"},
      {show(var(TypeFixString, 0)), "Exception EListError: List index out of bounds (0)\n"},
      {show(var(TypeVariant, 4)), "Exception EListError: List index out of bounds (4)\n"},
      {show(var(TypeString, 0xFFFF)),
       "Exception EStringListError: List index out of bounds (-1)\n"},
      // There is no CallFrame in the main program.
      {show(local(TypeLong, 0)), "Exception EListError: List index out of bounds (-1)\n"},
      {assignLocal(TypeLong, 0, Code().num(1)),
       "Exception EListError: List index out of bounds (-1)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = runStatements(c.statement);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(StoresValues, NumericScalarsOutsideTheirStore) {
  // An undeclared numeric global reads 0; a store grows the stream; a
  // negative variable number (above 32767) lies outside every store.
  RunResult r = runAndInspect(Code()
                                  .append(show(var(TypeDouble, 9)))
                                  .append(assignGlobal(TypeLong, 0xFFFF, Code().num(5)))
                                  .append(show(var(TypeLong, 0xFFFF)))
                                  .append(assignGlobal(TypeWord, 4, Code().num(5)))
                                  .append(show(var(TypeWord, 4))),
                              [](Runtime& rt) {
                                EXPECT_EQ(rt.stores.globals.numeric[TypeLong].size(), 0);
                                EXPECT_EQ(rt.stores.globals.numeric[TypeWord].size(), 10);
                              });
  EXPECT_EQ(r.out, "0\r\n0\r\n5\r\n");
}

TEST(StoresValues, UnknownValueTypesReadTheirOperandsAndDoNothing) {
  // Type 10 and above: the number and the value are still read.
  RunResult r = runStatements(Code()
                                  .append(assignGlobal(12, 0, Code().num(1)))
                                  .op(OpAssignGlobalElement)
                                  .byte(12)
                                  .word(0)
                                  .expr(Code().num(2))
                                  .append(assignLocal(TypeVariant, 0, Code().num(3)))
                                  .append(show(Code().num(5).append(var(12, 0)))));
  EXPECT_EQ(r.out, "5\r\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace carrier::test

namespace carrier::test {
namespace {

TEST(StoresValues, OneOperandFormsReadAsTheEvaluatorReadsThem) {
  // Each form stored directly and with a no-op tail (two negations) that
  // forces a full evaluation: both must store the same value.
  struct Case {
    const char* name;
    Code operand;
    const char* printed;
  } cases[] = {
      {"byte literal", Code().tok(TokLiteral).byte(1).byte(200), "200"},
      {"short literal", Code().tok(TokLiteral).byte(2).word(0xFFFE), "-2"},
      {"long literal", Code().tok(TokLiteral).byte(3).dword(-70000), "-70000"},
      {"word literal", Code().tok(TokLiteral).byte(4).word(0xFFFE), "65534"},
      {"long literal, form 5", Code().tok(TokLiteral).byte(5).dword(12), "12"},
      {"single literal", Code().tok(TokLiteral).byte(6).single(0.5f), "0.500000000"},
      {"double literal", Code().num(2.25), "2.250000000"},
      {"global", var(TypeWord, 1), "7"},
  };
  for (const Case& c : cases) {
    for (bool tail : {false, true}) {
      Code value = Code().append(c.operand);
      if (tail) value.tok(TokNegate).tok(TokNegate);
      RunResult r = runStatements(Code()
                                      .append(declare(TypeWord, 1))
                                      .append(assignGlobal(TypeWord, 1, Code().num(7)))
                                      .append(declare(TypeDouble, 0))
                                      .append(assignGlobal(TypeDouble, 0, value))
                                      .append(show(var(TypeDouble, 0)))
                                      .append(declareArray(TypeLong, 0, {Dim(-70000, 70000)}))
                                      .append(assignElement(TypeLong, 0, {value}, Code().num(3)))
                                      .append(show(element(TypeLong, 0, {value}))));
      EXPECT_EQ(r.out, std::string(c.printed) + "\r\n3\r\n") << c.name << (tail ? " +tail" : "");
    }
  }
}

TEST(StoresValues, AnOperandCutShortByTheEndOfThePayload) {
  // The store's value expression is cut off: nothing beyond the payload is
  // read and the run ends.
  Code code = Code()
                  .append(declare(TypeDouble, 0))
                  .op(OpAssignGlobal)
                  .byte(TypeDouble)
                  .word(0)
                  .tok(TokVariable)
                  .byte(TypeDouble);
  RunResult r = runPayload(Payload().main(code).build());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace carrier::test
