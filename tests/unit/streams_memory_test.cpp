// Memory-stream members: size and position rules, texts and lines, the
// chunked write, arrays in and out (numbers, texts, fixed-length texts, by
// number and by parameter), copying between streams, addresses, limits.
#include <gtest/gtest.h>

#include "data/stream_members.h"
#include "objects_support.h"
#include "platform/memory.h"

namespace carrier::test {
namespace {

using namespace obj;

Code ms(uint8_t code, std::initializer_list<Code> expressions = {}, uint16_t index = 0) {
  return member(KindMemoryStream, index, code, expressions);
}
Code msSet(uint8_t code, std::initializer_list<Code> expressions = {}, uint16_t index = 0) {
  return setMemberE(KindMemoryStream, index, code, expressions);
}
Code declared(const Code& statements) {
  return Code().append(declareObject(KindMemoryStream, 1)).append(statements);
}
std::string bytesOf(Runtime& rt, int index = 0) {
  MemoryStream& stream = memoryStream(rt, index);
  return std::string(reinterpret_cast<const char*>(stream.data()),
                     static_cast<size_t>(stream.size()));
}
// ArrayRangeOperand by array number: form 3, type, array, first element, count.
Code arrayRange(uint8_t type, uint16_t array, double first, double count) {
  return Code().byte(3).byte(type).word(array).append(subs({number(first)})).expr(number(count));
}

TEST(MemoryStreams, StartEmptyAndGrowWithWrites) {
  Program run(declared(Code()
                           .append(show(ms(7)))
                           .append(show(ms(8)))
                           .append(msSet(11, {text("ab")}))
                           .append(msSet(4, {number(-1), number(4)}))
                           .append(show(ms(7)))
                           .append(msSet(8, {number(1)}))
                           .append(showQuoted(ms(3, {number(3)})))
                           .append(show(ms(8)))));
  EXPECT_EQ(run.out(), "0\r\n0\r\n8\r\n[b\r\n]\r\n4\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt), std::string("ab\r\n\xFF\xFF\xFF\xFF", 8));
}

TEST(MemoryStreams, SetSizeClearAndPositionsOutsideTheStream) {
  Program run(declared(Code()
                           .append(msSet(11, {text("0123456789")}))
                           .append(msSet(0, {number(4)}))  // the position moves to the new end
                           .append(show(ms(7)))
                           .append(show(ms(8)))
                           .append(msSet(7, {number(6)}))  // grown: the new bytes are zero
                           .append(show(ms(8)))
                           .append(msSet(8, {number(9)}))  // beyond the end: writes fill the gap
                           .append(msSet(5, {text("z"), number(1)}))
                           .append(show(ms(7)))));
  EXPECT_EQ(run.out(), "4\r\n4\r\n4\r\n10\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt), std::string("0123\0\0\0\0\0z", 10));
  // Before the start reads give nothing (a line read too, without looping),
  // writes fail, the chunked write fails silently.
  Program before(declared(Code()
                              .append(msSet(11, {text("line")}))
                              .append(msSet(6, {number(-9), number(1)}))
                              .append(show(ms(8)))
                              .append(showQuoted(ms(3, {number(2)})))
                              .append(showQuoted(ms(10)))
                              .append(show(ms(2, {number(4)})))
                              .append(msSet(16, {text("abc"), number(3)}))
                              .append(show(text("chunks ok")))
                              .append(msSet(5, {text("abc"), number(3)}))));
  EXPECT_EQ(before.out(), "-3\r\n[  ]\r\n[]\r\n0\r\nchunks ok\r\n") << before.err();
  EXPECT_EQ(before.err(), "Exception EWriteError: Stream write error\n");
  Program clear(declared(Code()
                             .append(msSet(11, {text("x")}))
                             .append(msSet(1))
                             .append(show(ms(7)))
                             .append(show(ms(8)))));
  EXPECT_EQ(clear.out(), "0\r\n0\r\n");
  EXPECT_EQ(memoryStream(clear.rt, 0).data(), nullptr);
}

TEST(MemoryStreams, SizesBeyondTheMemoryLimitRaise) {
  for (double size : {-1.0, 2e9}) {
    Program run(declared(msSet(0, {number(size)})));
    EXPECT_EQ(run.err(), "Exception EStreamError: Out of memory while expanding memory stream\n")
        << size;
  }
  Program over(declared(msSet(0, {number(1e10)})));
  EXPECT_EQ(over.err(), "Exception EInvalidOp: Invalid floating point operation\n");
}

TEST(MemoryStreams, LinesAndLineCounts) {
  Program run(declared(Code()
                           .append(msSet(5, {text("a\r\nb\nc\rd\r\n\r\n"), number(14)}))
                           .append(msSet(8, {number(0)}))
                           .append(show(ms(12)))
                           .append(showQuoted(ms(10)))
                           .append(showQuoted(ms(10)))
                           .append(showQuoted(ms(10)))
                           .append(showQuoted(ms(10)))
                           .append(showQuoted(ms(10)))
                           .append(show(ms(8)))
                           .append(show(ms(12)))
                           .append(show(ms(8)))));
  EXPECT_EQ(run.out(), "4\r\n[a]\r\n[b]\r\n[c\rd]\r\n[]\r\n[]\r\n12\r\n4\r\n12\r\n") << run.err();
  // A line count over more than one 32000-byte piece.
  std::string many;
  for (int k = 0; k < 20000; ++k) many += "ab\n";
  Program big(declared(Code()
                           .append(msSet(16, {text(many), number(60000)}))
                           .append(show(ms(12)))
                           .append(show(ms(8)))));
  EXPECT_EQ(big.out(), "20000\r\n60000\r\n") << big.err();
}

TEST(MemoryStreams, ChunkedWritesTakePiecesOfTheText) {
  // 70000 bytes, built from two literals (a literal holds at most 65535).
  std::string half(35000, 'q');
  half[31999] = '1';
  half[32000] = '2';
  std::string text70k = half + half;
  Code longText = Code().str(half).str(half).tok(TokAdd);
  Program run(
      declared(Code()
                   .append(msSet(16, {longText, number(70000)}))
                   .append(show(ms(7)))
                   .append(msSet(16, {text("abc"), number(10)}))  // only what the text holds
                   .append(msSet(16, {text("abc"), number(0)}))
                   .append(show(ms(7)))));
  EXPECT_EQ(run.out(), "70000\r\n70003\r\n") << run.err();
  EXPECT_TRUE(bytesOf(run.rt) == text70k + "abc");
}

TEST(MemoryStreams, NumericArraysInAndOut) {
  // Longs 10, 20, 30, 40 out from element 1 (three of them), then read back
  // into a byte array that takes the twelve bytes.
  Program run(
      declared(Code()
                   .append(declareArray(TypeLong, 0, {3}))
                   .append(fillArray(TypeLong, 0, {number(10), number(20), number(30), number(40)}))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeLong, 0, 1, 3)))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeLong, 0, 0, 0)))
                   .append(show(ms(7)))
                   .append(declareArray(TypeByte, 1, {11}))
                   .append(msSet(8, {number(0)}))
                   .append(setMember(KindMemoryStream, 0, 21, arrayRange(TypeByte, 1, 0, 12)))
                   .append(show(element(TypeByte, 1, {number(4)})))
                   .append(declareArray(TypeDouble, 2, {1}))
                   .append(msSet(0, {number(0)}))
                   .append(msSet(4, {number(2.5), number(8)}))
                   .append(msSet(8, {number(0)}))
                   .append(setMember(KindMemoryStream, 0, 21, arrayRange(TypeDouble, 2, 1, 1)))
                   .append(show(element(TypeDouble, 2, {number(1)})))));
  EXPECT_EQ(run.out(), "12\r\n30\r\n2.500000000\r\n") << run.err();
  // A range beyond the element store raises before anything moves.
  Program beyond(
      declared(Code()
                   .append(declareArray(TypeLong, 0, {3}))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeLong, 0, 2, 5)))));
  EXPECT_NE(beyond.err().find("Exception EAccessViolation: Access violation"), std::string::npos)
      << beyond.err();
  EXPECT_EQ(memoryStream(beyond.rt, 0).size(), 0);
}

TEST(MemoryStreams, TextArraysInAndOut) {
  // Texts go out at their lengths without separators; coming back, each
  // element takes as many bytes as its current length.
  Program run(
      declared(Code()
                   .append(declareArray(TypeString, 0, {2}))
                   .append(fillArray(TypeString, 0, {text("ab"), text(""), text("cde")}))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeString, 0, 0, 3)))
                   .append(show(ms(7)))
                   .append(declareArray(TypeString, 1, {1}))
                   .append(fillArray(TypeString, 1, {text("...."), text("    ")}))
                   .append(msSet(8, {number(0)}))
                   .append(setMember(KindMemoryStream, 0, 21, arrayRange(TypeString, 1, 0, 2)))
                   .append(showQuoted(element(TypeString, 1, {number(0)})))
                   .append(showQuoted(element(TypeString, 1, {number(1)})))));
  EXPECT_EQ(run.out(), "5\r\n[abcd]\r\n[e   ]\r\n") << run.err();
  Program outside(
      declared(Code()
                   .append(declareArray(TypeString, 0, {2}))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeString, 0, 2, 5)))));
  EXPECT_EQ(outside.err(), "Exception EStringListError: List index out of bounds (3)\n");
}

TEST(MemoryStreams, FixedLengthArraysInAndOut) {
  // Fixed-length texts of length 4 go out padded; coming back each takes
  // exactly 4 bytes.
  Program run(
      declared(Code()
                   .append(declareArray(TypeFixString, 0, {1}, 4))
                   .append(assignElement(TypeFixString, 0, {number(0)}, text("ab")))
                   .append(assignElement(TypeFixString, 0, {number(1)}, text("cdefg")))
                   .append(setMember(KindMemoryStream, 0, 20, arrayRange(TypeFixString, 0, 0, 2)))
                   .append(show(ms(7)))
                   .append(msSet(8, {number(2)}))
                   .append(setMember(KindMemoryStream, 0, 21, arrayRange(TypeFixString, 0, 0, 2)))
                   .append(showQuoted(element(TypeFixString, 0, {number(0)})))
                   .append(showQuoted(element(TypeFixString, 0, {number(1)})))));
  EXPECT_EQ(run.out(), "8\r\n[  cd]\r\n[efef]\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt), "ab  cdef");
}

TEST(MemoryStreams, ArraysNamedThroughAParameter) {
  // sub(arr): writes arr(0..1) out through the ParameterSlot form.
  Code sub = body("sub", Code()
                             .op(OpSetMember)
                             .byte(KindMemoryStream)
                             .word(0)
                             .byte(20)
                             .byte(12)
                             .byte(TypeLong)
                             .byte(0)
                             .append(subs({number(0)}))
                             .expr(number(2)));
  Program run(Code()
                  .append(declareObject(KindMemoryStream, 0))
                  .append(declareArray(TypeLong, 4, {2}))
                  .append(fillArray(TypeLong, 4, {number(7), number(8)}))
                  .sub(SubCall)
                  .byte(1)
                  .positionOf("sub")
                  .byte(16)
                  .word(4)
                  .append(show(ms(7)))
                  .op(OpEndBlock)
                  .append(sub));
  EXPECT_EQ(run.out(), "8\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt), std::string("\x07\0\0\0\x08\0\0\0", 8));
}

TEST(MemoryStreams, CopyFromOtherStreamsAndItself) {
  auto copy = [](uint8_t kind, uint16_t from, double count) {
    return setMember(KindMemoryStream, 0, 9,
                     Code().append(objectByIndex(kind, from)).byte(0).expr(number(count)).byte(0));
  };
  Program run(declared(Code()
                           .append(msSet(11, {text("source")}, 1))
                           .append(msSet(8, {number(2)}, 1))
                           .append(copy(KindMemoryStream, 1, 3))
                           .append(copy(KindMemoryStream, 1, 0))
                           .append(show(ms(8, {}, 1)))
                           .append(copy(KindMemoryStream, 0, 0))  // itself: rewound, then doubled
                           .append(show(ms(7)))));
  EXPECT_EQ(run.out(), "8\r\n22\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt), "urcsource\r\nurcsource\r\n");
  EXPECT_EQ(bytesOf(run.rt, 1), "source\r\n");
}

TEST(MemoryStreams, ElementsOfArraysOfStreams) {
  Program run(
      Code()
          .append(declareObjects(KindMemoryStream, 0, {2}))
          .append(setElementMember(KindMemoryStream, 0, {number(2)}, 11, Code().expr(text("x"))))
          .append(show(elementMember(KindMemoryStream, 0, {number(2)}, 7)))
          .append(show(member(KindMemoryStream, 53, 7))));
  EXPECT_EQ(run.out(), "3\r\n3\r\n") << run.err();
}

TEST(MemoryStreams, AddressesOfTheBlockAndCopiesThroughThem) {
#ifdef CARRIER_SANITIZED
  GTEST_SKIP() << "program-visible addresses need heap blocks below 2 GiB; the sanitizer build's "
                  "heap lies above";
#endif
  Program run(declared(Code()
                           .append(show(ms(17)))
                           .append(msSet(11, {text("hello")}))
                           .append(msSet(0, {number(16)}, 1))
                           // Stream 1's block is the target: 3 bytes of stream 0 from position 1.
                           .append(msSet(8, {number(1)}))
                           .append(msSet(23, {ms(17, {}, 1), number(3)}))
                           .append(show(ms(8)))
                           // Back: 2 bytes of stream 1's block appended to stream 0.
                           .append(msSet(22, {ms(17, {}, 1), number(2)}))
                           .append(show(ms(7)))));
  EXPECT_EQ(run.out(), "0\r\n4\r\n7\r\n") << run.err();
  EXPECT_EQ(bytesOf(run.rt, 1).substr(0, 4), std::string("ell\0", 4));
  EXPECT_EQ(bytesOf(run.rt), "hellel\n");  // written at the position, 4
  EXPECT_EQ(programAddress(memoryStream(run.rt, 1).data()),
            memoryStream(run.rt, 1).data() - static_cast<uint8_t*>(nullptr));
  // A stream's own block as the source, and the stream grows meanwhile.
  Program self(declared(Code()
                            .append(msSet(11, {text("abc")}))
                            .append(msSet(22, {ms(17), number(5)}))
                            .append(show(ms(7)))));
  EXPECT_EQ(self.out(), "10\r\n") << self.err();
  EXPECT_EQ(bytesOf(self.rt), "abc\r\nabc\r\n");
}

TEST(MemoryStreams, AddressCopiesAreCheckedFirst) {
  Program badSource(declared(
      Code().append(msSet(22, {number(16), number(4)})).append(show(text("not reached")))));
  EXPECT_EQ(badSource.err(),
            "Exception EAccessViolation: Access violation at address 00000000. Read of address "
            "00000010\n");
  EXPECT_EQ(memoryStream(badSource.rt, 0).size(), 0);
  Program badTarget(declared(Code()
                                 .append(msSet(11, {text("abcd")}))
                                 .append(msSet(8, {number(0)}))
                                 .append(msSet(23, {number(32), number(4)}))));
  EXPECT_EQ(badTarget.err(),
            "Exception EAccessViolation: Access violation at address 00000000. Write of address "
            "00000020\n");
  EXPECT_EQ(memoryStream(badTarget.rt, 0).currentPosition(), 0);
  // More than the stream holds from its position.
  Program beyond(
      declared(Code().append(msSet(11, {text("ab")})).append(msSet(23, {number(32), number(1)}))));
  EXPECT_EQ(beyond.err(), "Exception EReadError: Stream read error\n");
  // Counts of 0 or less do nothing at all.
  Program none(declared(Code()
                            .append(msSet(22, {number(16), number(0)}))
                            .append(msSet(23, {number(16), number(-4)}))
                            .append(show(ms(8)))));
  EXPECT_EQ(none.out(), "0\r\n") << none.err();
}

TEST(MemoryStreams, WriteNumberErrors) {
  Program overflow(declared(msSet(4, {number(1e300), number(6)})));
  EXPECT_EQ(overflow.err(), "Exception EOverflow: Floating point overflow\n");
  Program range(declared(msSet(4, {number(3e9), number(1)})));
  EXPECT_EQ(range.err(), "Exception EInvalidOp: Invalid floating point operation\n");
  // An invalid selector converts nothing.
  Program invalid(declared(Code().append(msSet(4, {number(3e9), number(7)})).append(show(ms(7)))));
  EXPECT_EQ(invalid.out(), "0\r\n") << invalid.err();
}

}  // namespace
}  // namespace carrier::test
