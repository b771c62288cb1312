// File-stream members, run as programs in a fresh temporary directory:
// opening in every mode, numbers of every selector, texts, lines, seeking,
// copying, resources, single bytes, and the errors of each.
#include <gtest/gtest.h>

#include "core/functions.h"
#include "data/stream.h"
#include "objects/object_tables.h"
#include "objects_support.h"

namespace carrier::test {
namespace {

using namespace obj;

// File stream 0's members: the value form and the statement form.
Code fs(uint8_t code, std::initializer_list<Code> expressions = {}) {
  return member(KindFileStream, 0, code, expressions);
}
Code fsSet(uint8_t code, std::initializer_list<Code> expressions = {}) {
  return setMemberE(KindFileStream, 0, code, expressions);
}
Code openFile(const std::string& name, double mode) {
  return fsSet(0, {text(name), number(mode)});
}
Code closeFile() {
  return fsSet(1);
}

class FileStreams : public sys::TempDirTest {};

TEST_F(FileStreams, ThreeLinesCountedReadAndAtEnd) {
  writeFile("abc.txt", "a\r\nb\r\nc");
  Code reads;
  for (int k = 0; k < 3; ++k) reads.append(show(fs(10))).append(show(fs(21)));
  Program run(Code()
                  .append(show(fs(0, {text("abc.txt"), number(0)})))
                  .append(show(fs(12)))
                  .append(show(fs(21)))
                  .append(reads)
                  .append(showQuoted(fs(10))));
  EXPECT_EQ(run.out(), "-1\r\n2\r\n0\r\na\r\n0\r\nb\r\n0\r\nc\r\n-1\r\n[]\r\n") << run.err();
}

TEST_F(FileStreams, LinesLongerThanOnePieceAndSplitLineBreaks) {
  std::string longLine(600, 'x');
  // 254 characters, then CR as the last byte of the first 255-byte piece
  // and LF as the first of the next; a lone CR stays in its line; LF alone
  // ends a line; the last line has no break.
  std::string split(254, 'y');
  writeFile("lines.txt", longLine + "\r\n" + split + "\r\n" + "p\rq\n" + "\n" + "last\r");
  Program run(Code()
                  .append(openFile("lines.txt", 0))
                  .append(show(sys::call(FnLen, {fs(10)})))
                  .append(show(sys::call(FnLen, {fs(10)})))
                  .append(showQuoted(fs(10)))
                  .append(showQuoted(fs(10)))
                  .append(showQuoted(fs(10)))
                  .append(show(fs(8))));
  EXPECT_EQ(run.out(), "600\r\n254\r\n[p\rq]\r\n[]\r\n[last\r]\r\n868\r\n") << run.err();
}

// A line longer than a quarter of the stores' budget (the longest text an
// expression may build) raises the out-of-memory error: the position goes
// back to the line's start, and the file stays usable for other reads. With
// a budget of 4 MiB a line of 1 MiB still reads.
TEST_F(FileStreams, LinesPastTheTextLimitRaise) {
  std::string fits(1 << 20, 'f');
  writeFile("long.txt", fits + "\n" + std::string((1 << 20) + 1, 'x') + "\nend");
  sys::RunSettings small;
  small.memoryLimit = int64_t{4} << 20;
  Program run(Code()
                  .append(openFile("long.txt", 0))
                  .append(show(sys::call(FnLen, {fs(10)})))
                  .append(show(fs(12)))
                  .append(show(sys::call(FnLen, {fs(10)})))
                  .append(show(text("not reached"))),
              small);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out(), std::to_string(1 << 20) + "\r\n2\r\n");
  EXPECT_EQ(run.err(), "Exception EOutOfMemory: Out of memory\n");
  FileStream* stream = run.rt.objects.fileStreams[0].get();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->position(), (1 << 20) + 1);
}

TEST_F(FileStreams, ReadTextPadsWithSpaces) {
  writeFile("t.txt", "abcdefgh");
  Program run(Code()
                  .append(openFile("t.txt", 0))
                  .append(showQuoted(fs(3, {number(5)})))
                  .append(showQuoted(fs(15, {number(5)})))
                  .append(showQuoted(fs(3, {number(0)})))
                  .append(showQuoted(fs(3, {number(-3)})))
                  .append(show(fs(8))));
  EXPECT_EQ(run.out(), "[abcde]\r\n[fgh  ]\r\n[]\r\n[]\r\n8\r\n") << run.err();
}

TEST_F(FileStreams, NumbersOfEverySelector) {
  // value, write selector, the bytes written.
  struct Case {
    double value;
    double selector;
    std::string bytes;
  } cases[] = {
      {300, 1, "\x2C"},
      {65535, 2, "\xFF\xFF"},
      {-2, 3, "\xFE\xFF"},
      {-2.9, 4, std::string("\xFE\xFF\xFF\xFF", 4)},
      {2.9, 5, std::string("\x02\x00\x00\x00", 4)},
      {2.5, 6, std::string("\x00\x00\x20\x40", 4)},
      {0.1, 8, std::string("\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8)},
      // Not valid for writing: nothing is written.
      {5, 7, ""},
      {5, 9, ""},
      {5, 0, ""},
      {5, 2.5, ""},
  };
  for (const Case& c : cases) {
    Program run(Code()
                    .append(openFile("n.bin", 65535))
                    .append(fsSet(4, {number(c.value), number(c.selector)})));
    EXPECT_EQ(run.err(), "") << c.selector;
    EXPECT_EQ(readFile("n.bin"), c.bytes) << c.value << " " << c.selector;
  }
}

TEST_F(FileStreams, ReadNumberSelectorsRoundAndTakeTheAbsoluteValue) {
  writeFile("n.bin", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x20\x40\x01", 11));
  struct Case {
    double selector;
    const char* value;
    int position;
  } cases[] = {
      {1, "255", 1}, {2, "-1", 2}, {3, "65535", 2}, {-2, "-1", 2}, {2.5, "-1", 2}, {3.5, "-1", 4},
      {4, "-1", 4},  {5, "-1", 4}, {0, "0", 0},     {7, "0", 0},   {9, "0", 0},
  };
  for (const Case& c : cases) {
    Program run(Code()
                    .append(openFile("n.bin", 0))
                    .append(show(fs(2, {number(c.selector)})))
                    .append(show(fs(8))));
    EXPECT_EQ(run.out(), std::string(c.value) + "\r\n" + std::to_string(c.position) + "\r\n")
        << c.selector;
  }
  // A single and a double; at the end the bytes that are there make the value.
  Program tail(Code()
                   .append(openFile("n.bin", 0))
                   .append(fsSet(8, {number(6)}))
                   .append(show(fs(2, {number(6)})))
                   .append(show(fs(2, {number(4)})))
                   .append(show(fs(2, {number(8)}))));
  EXPECT_EQ(tail.out(), "2.500000000\r\n1\r\n0\r\n") << tail.err();
  // The round trip of the edge case: 65535 with selector 2 reads back -1,
  // with selector 3 65535.
  Program trip(Code()
                   .append(openFile("w.bin", 65535))
                   .append(fsSet(4, {number(65535), number(2)}))
                   .append(fsSet(4, {number(65535), number(2)}))
                   .append(fsSet(8, {number(0)}))
                   .append(show(fs(2, {number(2)})))
                   .append(show(fs(2, {number(3)}))));
  EXPECT_EQ(trip.out(), "-1\r\n65535\r\n") << trip.err();
}

TEST_F(FileStreams, WritesOfTextsLinesAndBytes) {
  Program run(Code()
                  .append(openFile("w.txt", 65535))
                  .append(fsSet(5, {text("abcdef"), number(3)}))
                  .append(fsSet(16, {text("XY"), number(9)}))  // never more than the text
                  .append(fsSet(5, {text("zz"), number(-1)}))
                  .append(fsSet(11, {text("")}))
                  .append(fsSet(11, {text("line")}))
                  .append(fsSet(27, {number(321.7)}))
                  .append(fsSet(7, {text("ignored")}))
                  .append(show(fs(7))));
  EXPECT_EQ(run.out(), "14\r\n") << run.err();
  EXPECT_EQ(readFile("w.txt"), "abcXY\r\nline\r\nA");
  Program bytes(Code()
                    .append(openFile("w.txt", 0))
                    .append(fsSet(8, {number(12)}))
                    .append(show(fs(26)))
                    .append(show(fs(26)))
                    .append(show(fs(21))));
  EXPECT_EQ(bytes.out(), "10\r\n65\r\n-1\r\n") << bytes.err();
  Program end(Code()
                  .append(openFile("w.txt", 0))
                  .append(fsSet(6, {number(0), number(2)}))
                  .append(show(fs(26))));
  EXPECT_EQ(end.out(), "0\r\n");
}

TEST_F(FileStreams, OpenModes) {
  writeFile("f.txt", "hello");
  // Read only: reading works, writing fails.
  Program readOnly(Code()
                       .append(openFile("f.txt", 0))
                       .append(show(fs(3, {number(5)})))
                       .append(fsSet(11, {text("x")})));
  EXPECT_EQ(readOnly.out(), "hello\r\n");
  EXPECT_EQ(readOnly.err(), "Exception EWriteError: Stream write error\n");
  // Write only keeps the content and writes over it; reads give nothing.
  Program writeOnly(Code()
                        .append(openFile("f.txt", 1))
                        .append(fsSet(5, {text("J"), number(1)}))
                        .append(showQuoted(fs(3, {number(2)}))));
  EXPECT_EQ(writeOnly.out(), "[  ]\r\n") << writeOnly.err();
  EXPECT_EQ(readFile("f.txt"), "Jello");
  // Read and write.
  Program both(Code()
                   .append(openFile("f.txt", 2))
                   .append(fsSet(6, {number(-1), number(2)}))
                   .append(fsSet(5, {text("y!"), number(2)}))
                   .append(fsSet(8, {number(0)}))
                   .append(show(fs(3, {number(10)}))));
  EXPECT_EQ(both.out(), "Jelly!    \r\n") << both.err();
  // Create empties an existing file; -1 is the same 16-bit mode.
  Program create(Code().append(openFile("f.txt", -1)).append(show(fs(7))));
  EXPECT_EQ(create.out(), "0\r\n") << create.err();
  EXPECT_EQ(readFile("f.txt"), "");
  // Modes the platform refuses: an access part of 3, share bits beyond
  // deny-none; bits above the low byte are ignored.
  writeFile("g.txt", "g");
  for (double mode : {3.0, 0x10 * 1.0, 0x80 * 1.0, 0x33 * 1.0}) {
    Program refused(show(fs(0, {text("g.txt"), number(mode)})));
    EXPECT_EQ(refused.out(), "0\r\n") << mode;
  }
  Program high(
      Code().append(show(fs(0, {text("g.txt"), number(0x100)}))).append(show(fs(3, {number(1)}))));
  EXPECT_EQ(high.out(), "-1\r\ng\r\n");
  // Value forms round the mode, statement forms truncate it: 1.6 reads as
  // 2 (read and write) in the first and 1 (write only) in the second.
  Program rounded(
      Code().append(show(fs(0, {text("g.txt"), number(1.6)}))).append(show(fs(3, {number(1)}))));
  EXPECT_EQ(rounded.out(), "-1\r\ng\r\n");
  Program truncated(Code().append(openFile("g.txt", 1.6)).append(showQuoted(fs(3, {number(1)}))));
  EXPECT_EQ(truncated.out(), "[ ]\r\n");
}

TEST_F(FileStreams, OpenFailuresByValueAndByStatement) {
  Program value(
      Code().append(show(fs(0, {text("missing.txt"), number(0)}))).append(show(text("on"))));
  EXPECT_EQ(value.out(), "0\r\non\r\n");
  EXPECT_EQ(value.err(), "");
  Program statement(Code().append(openFile("missing.txt", 0)).append(show(text("not reached"))));
  EXPECT_EQ(statement.err(), "Exception EFOpenError: Cannot open file missing.txt\n");
  EXPECT_EQ(statement.status, 1);
  Program create(openFile("no\\such\\dir.txt", 65535));
  EXPECT_EQ(create.err(), "Exception EFCreateError: Cannot create file no\\such\\dir.txt\n");
  ::mkdir("adir", 0755);
  Program directory(openFile("adir", 0));
  EXPECT_EQ(directory.err(), "Exception EFOpenError: Cannot open file adir\n");
  // A failed open by value leaves the slot as it was.
  writeFile("here.txt", "here");
  Program kept(Code()
                   .append(openFile("here.txt", 0))
                   .append(show(fs(0, {text("missing.txt"), number(0)})))
                   .append(show(fs(3, {number(4)}))));
  EXPECT_EQ(kept.out(), "0\r\nhere\r\n") << kept.err();
  // Slots outside 0..50: the value form yields 0, the statement raises.
  Program outside(
      Code().append(show(member(KindFileStream, 51, 0, {text("here.txt"), number(0)}))));
  EXPECT_EQ(outside.out(), "0\r\n");
  Program outsideStatement(setMemberE(KindFileStream, 51, 0, {text("here.txt"), number(0)}));
  EXPECT_EQ(outsideStatement.err(), "Exception EListError: List index out of bounds (51)\n");
}

TEST_F(FileStreams, PipesWithoutAPartnerDoNotHang) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  Program run(Code()
                  .append(show(fs(0, {text("pipe"), number(1)})))  // no reader: refused
                  .append(show(fs(0, {text("pipe"), number(0)})))  // no writer: reads as empty
                  .append(showQuoted(fs(10)))
                  .append(show(fs(21))));
  EXPECT_EQ(run.out(), "0\r\n-1\r\n[]\r\n-1\r\n") << run.err();
}

TEST_F(FileStreams, PathsTakeBackslashesAndADrive) {
  ::mkdir("sub", 0755);
  writeFile("sub/in.txt", "inner");
  Program run(Code().append(openFile("sub\\in.txt", 0)).append(show(fs(3, {number(5)}))));
  EXPECT_EQ(run.out(), "inner\r\n") << run.err();
  std::string absolute = "C:" + dir_ + "/sub/in.txt";
  Program drive(Code().append(openFile(absolute, 0)).append(show(fs(7))));
  EXPECT_EQ(drive.out(), "5\r\n") << drive.err();
}

TEST_F(FileStreams, CloseEmptiesTheSlotAndOpenReplacesIt) {
  writeFile("a.txt", "A");
  writeFile("b.txt", "B");
  Program run(Code()
                  .append(closeFile())  // closing an empty slot does nothing
                  .append(openFile("a.txt", 0))
                  .append(openFile("b.txt", 0))  // replaces the stream in the slot
                  .append(show(fs(3, {number(1)})))
                  .append(closeFile())
                  .append(show(fs(0, {text("a.txt"), number(0)})))
                  .append(show(fs(3, {number(1)})))
                  .append(closeFile())
                  .append(show(fs(7))));
  EXPECT_EQ(run.out(), "B\r\n-1\r\nA\r\n") << run.err();
  EXPECT_EQ(run.err(),
            "Exception EAccessViolation: Access violation at address 00000000. Read of address "
            "00000000\n");
  EXPECT_EQ(run.rt.objects.fileStreams[0], nullptr);
}

TEST_F(FileStreams, SeekPositionSizeAndHandle) {
  writeFile("s.txt", "0123456789");
  Program run(Code()
                  .append(openFile("s.txt", 0))
                  .append(fsSet(6, {number(3), number(0)}))
                  .append(show(fs(8)))
                  .append(fsSet(6, {number(2), number(1)}))
                  .append(show(fs(3, {number(1)})))
                  .append(fsSet(6, {number(-2), number(2)}))
                  .append(show(fs(3, {number(1)})))
                  .append(fsSet(6, {number(-100), number(0)}))  // refused: the position stays
                  .append(fsSet(6, {number(1), number(7)}))     // no such origin
                  .append(show(fs(8)))
                  .append(fsSet(8, {number(20)}))
                  .append(show(fs(21)))
                  .append(show(fs(7)))
                  .append(show(Code().append(fs(24)).lng(2).tok(TokGreater))));
  EXPECT_EQ(run.out(), "3\r\n5\r\n8\r\n9\r\n-1\r\n10\r\n-1\r\n") << run.err();
}

TEST_F(FileStreams, CopyFromCopiesCountBytesOrTheWholeSource) {
  writeFile("src.txt", "0123456789");
  auto copy = [](double count) {
    return setMember(
        KindFileStream, 1, 9,
        Code().append(objectByIndex(KindFileStream, 0)).byte(0).expr(number(count)).byte(0));
  };
  Program run(Code()
                  .append(openFile("src.txt", 0))
                  .append(setMemberE(KindFileStream, 1, 0, {text("dst.txt"), number(65535)}))
                  .append(fsSet(8, {number(7)}))
                  .append(copy(2))
                  .append(copy(0))  // the whole source, whatever its position
                  .append(show(fs(8))));
  EXPECT_EQ(run.out(), "10\r\n") << run.err();
  EXPECT_EQ(readFile("dst.txt"), "780123456789");
  // Too few bytes in the source raise and copy nothing.
  Program shortSource(
      Code()
          .append(openFile("src.txt", 0))
          .append(setMemberE(KindFileStream, 1, 0, {text("dst2.txt"), number(65535)}))
          .append(fsSet(8, {number(8)}))
          .append(copy(3)));
  EXPECT_EQ(shortSource.err(), "Exception EReadError: Stream read error\n");
  EXPECT_EQ(readFile("dst2.txt"), "");
  // A source of another kind copies nothing, and its bytes are all read.
  Program other(
      Code()
          .append(setMemberE(KindFileStream, 1, 0, {text("dst3.txt"), number(65535)}))
          .append(setMember(
              KindFileStream, 1, 9,
              Code().append(objectByIndex(KindStringList, 0)).byte(0).expr(number(4)).byte(0)))
          .append(show(text("after"))));
  EXPECT_EQ(other.out(), "after\r\n") << other.err();
}

TEST_F(FileStreams, WriteResourceAppendsThePayloadsBlob) {
  Payload payload;
  payload.resource("first").resource(std::string("\x00\x01\x02", 3)).resource("");
  Code resource = [](int k) { return sys::call(FnResource, {number(k)}); }(1);
  Program run(payload, Code()
                           .append(openFile("r.bin", 65535))
                           .append(fsSet(25, {sys::call(FnResource, {number(0)})}))
                           .append(fsSet(25, {resource}))
                           .append(fsSet(25, {sys::call(FnResource, {number(2)})}))
                           .append(show(text("done"))));
  EXPECT_EQ(run.out(), "done\r\n") << run.err();
  EXPECT_EQ(readFile("r.bin"), std::string("first\x00\x01\x02", 8));
  Program bad(Code().append(openFile("r.bin", 65535)).append(fsSet(25, {number(1e6)})));
  EXPECT_EQ(bad.err(), "Exception EReadError: Stream read error\n");
}

}  // namespace
}  // namespace carrier::test
