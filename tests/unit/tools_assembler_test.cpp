// The assembler's text forms and the bytes they stand for, in both
// directions; its error messages; the program-file helpers of the tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/program_file.h"
#include "language_builder.h"

namespace carrier::tools {
namespace {

using Bytes = std::vector<uint8_t>;

// The empty data record every main-stream-only program starts with.
const Bytes kEmptyData = {0, 4, 0, 0, 0};

Bytes program(Bytes statements) {
  Bytes all = kEmptyData;
  all.insert(all.end(), statements.begin(), statements.end());
  return all;
}

Bytes doubleBytes(double value) {
  Bytes bytes(8);
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A canonical line: the disassembler prints exactly it for the bytes, and
// the assembler turns it into exactly the bytes.
struct FormCase {
  const char* text;
  Bytes statement;
};

const FormCase kForms[] = {
    {"SubPrint (\"hi\") 0", {0, 2, 2, 0, 2, 0, 'h', 'i', 11, 0}},
    {"SubPrint (5) 11", {0, 2, 2, 3, 5, 0, 0, 0, 11, 11}},
    {"SubPrint (-3) 0", {0, 2, 2, 3, 0xfd, 0xff, 0xff, 0xff, 11, 0}},
    {"SubPrint (2.5) 0", Bytes{0, 2, 2, 7} + doubleBytes(2.5) + Bytes{11, 0}},
    {"SubPrint (-0.0) 0", Bytes{0, 2, 2, 7} + doubleBytes(-0.0) + Bytes{11, 0}},
    {"SubPrint (1e+10) 0", Bytes{0, 2, 2, 7} + doubleBytes(1e10) + Bytes{11, 0}},
    {"SubPrint (double:inf) 0", Bytes{0, 2, 2, 7} + doubleBytes(HUGE_VAL) + Bytes{11, 0}},
    {"SubPrint (double:#7ff8000000000001) 0", {0, 2, 2, 7, 1, 0, 0, 0, 0, 0, 0xf8, 0x7f, 11, 0}},
    {"SubPrint (byte:200 short:-3 TokAdd) 0", {0, 2, 2, 1, 200, 2, 2, 0xfd, 0xff, 54, 11, 0}},
    {"SubPrint (word:65535 long2:-1 TokSubtract) 0",
     {0, 2, 2, 4, 0xff, 0xff, 2, 5, 0xff, 0xff, 0xff, 0xff, 55, 11, 0}},
    {"SubPrint (single:0.1) 0", {0, 2, 2, 6, 0xcd, 0xcc, 0xcc, 0x3d, 11, 0}},
    {"SubPrint (single:#7fc00001) 0", {0, 2, 2, 6, 1, 0, 0xc0, 0x7f, 11, 0}},
    {"SubPrint (lit:9 .byte 4) 0", {0, 2, 2, 9, 4, 11, 0}},
    {"SubPrint (\"a\\\"\\\\\\r\\n\\t\\x00\\xff\") 0",
     {0, 2, 2, 0, 8, 0, 'a', '"', '\\', '\r', '\n', '\t', 0, 0xff, 11, 0}},
    {"SubPrint (FnLen (\"abc\")) 0", {0, 2, 6, 14, 2, 0, 3, 0, 'a', 'b', 'c', 11, 11, 0}},
    {"SubPrint (FnRandom -) 0", {0, 2, 6, 36, 11, 11, 0}},
    {"SubPrint (FnRandom (6)) 0", {0, 2, 6, 36, 0, 2, 3, 6, 0, 0, 0, 11, 11, 0}},
    {"SubPrint (FnRandom #5 (6)) 0", {0, 2, 6, 36, 5, 2, 3, 6, 0, 0, 0, 11, 11, 0}},
    {"SubPrint (TokFunction 61 TokFunction 200) 0", {0, 2, 6, 61, 6, 200, 11, 0}},
    {"SubPrint (TokElement 7 2 [(1) (2)]) 0",
     {0, 2, 3, 7, 2, 0, 2, 2, 3, 1, 0, 0, 0, 11, 2, 3, 2, 0, 0, 0, 11, 11, 0}},
    {"SubPrint (TokElement 7 2 [#0 (1)]) 0", {0, 2, 3, 7, 2, 0, 0, 2, 3, 1, 0, 0, 0, 11, 11, 0}},
    {"SubPrint (TokParameter 6 0 TokParameter 15 1 [(0)]) 0",
     {0, 2, 12, 6, 0, 12, 15, 1, 1, 2, 3, 0, 0, 0, 0, 11, 11, 0}},
    {"SubFillArray 3 0 {(1) #7 (2)}",
     {0, 66, 3, 0, 0, 0, 2, 3, 1, 0, 0, 0, 11, 7, 2, 3, 2, 0, 0, 0, 11, 11}},
    {"SubFillArray 8 0", {0, 66, 8, 0, 0}},
    {"SubSeedRandom -", {0, 24, 11}},
    {"SubRestoreData -5", {0, 57, 0xfb, 0xff, 0xff, 0xff}},
    {"OpStatement 80", {0, 80}},
    {"OpAssignGlobal 7 3 (0.5)", Bytes{1, 7, 3, 0, 2, 7} + doubleBytes(0.5) + Bytes{11}},
    {"SubConsoleColour - (1)", {0, 10, 11, 2, 3, 1, 0, 0, 0, 11}},
    {"SubConsoleColour (14) -", {0, 10, 0, 2, 3, 14, 0, 0, 0, 11, 11}},
    {"SubMoveCursor (2) #2 (9)", {0, 11, 0, 2, 3, 2, 0, 0, 0, 11, 2, 2, 3, 9, 0, 0, 0, 11}},
    {"SubCall 1 1234 3 (5)", {0, 3, 1, 0xd2, 4, 0, 0, 3, 2, 3, 5, 0, 0, 0, 11}},
    {"SubCall 2 1234 16 7 9 65535 1", {0, 3, 2, 0xd2, 4, 0, 0, 16, 7, 0, 9, 0xff, 0xff, 1}},
    {"SubCall 1 1234 30 2 29 [(4)]",
     {0, 3, 1, 0xd2, 4, 0, 0, 30, 2, 0, 29, 1, 2, 3, 4, 0, 0, 0, 11}},
    {"SubCallExternal \"k\" \"f\" 1 3 (1)",
     {0, 19, 1, 0, 'k', 1, 0, 'f', 1, 3, 2, 3, 1, 0, 0, 0, 11}},
    {"SubCallExternalFunction \"k\" \"f\" 252 7 30 -1 4 3 (1) 68 9",
     {0, 20, 1, 0, 'k', 1, 0, 'f', 252, 7, 30, 0xff, 0xff, 4, 3, 2, 3, 1, 0, 0, 0, 11, 68, 9, 0}},
    {"SubChoiceTest 3 2 (1) 7 (2) 0 (3) -100",
     {0, 22, 3,  2, 2, 3, 1, 0, 0, 0, 11, 7,    2,    3,    2,   0,
      0, 0,  11, 0, 2, 3, 3, 0, 0, 0, 11, 0x9c, 0xff, 0xff, 0xff}},
    {"SubDeclare 0 1 7 3", {0, 0, 0, 1, 7, 3, 0}},
    {"SubDeclare 0 1 20", {0, 0, 0, 1, 20}},
    {"SubDeclare 0 3 (10) 0 11 3 0", {0, 0, 0, 3, 2, 3, 10, 0, 0, 0, 11, 0, 11, 3, 0, 0}},
    {"OpRecord 0 0 1 5 1 8 (4) 11", {37, 0, 0, 1, 5, 0, 1, 8, 2, 3, 4, 0, 0, 0, 11, 11}},
    {"OpRecord 63 5 16 2 [(1)] (7)",
     {37, 63, 5, 0, 16, 2, 0, 1, 2, 3, 1, 0, 0, 0, 11, 2, 3, 7, 0, 0, 0, 11}},
    {"OpCopyRecord 0 1 12 3", {40, 0, 1, 0, 12, 3}},
    {"OpSetMember 99 0 7", {8, 99, 0, 0, 7}},
    {"OpAssignParameter 21 4", {12, 21, 4}},
    {"SubSortArray 3 0 [(0)] 3 0 [(9)] (1)", {0, 64, 3, 0, 0, 1, 2, 3,  0, 0, 0, 0, 11, 3, 0, 0,
                                              1, 2,  3, 9, 0, 0, 0, 11, 2, 3, 1, 0, 0,  0, 11}},
    {"SubPrint (FnAddressOf 1 3 7) 0", {0, 2, 6, 93, 1, 3, 0, 7, 11, 0}},
    {"SubPrint (FnUpperBound 0 7 2 (1)) 0", {0, 2, 6, 55, 0, 7, 2, 0, 2, 3, 1, 0, 0, 0, 11, 11, 0}},
    {"SubPrint (TokCall 1) 0", {0, 2, 13, 1, 11, 0}},
    {"SubPrint (TokCallVarArgs 7 0 1234 {(1)}) 0",
     {0, 2, 15, 7, 0, 0xd2, 4, 0, 0, 0, 2, 3, 1, 0, 0, 0, 11, 11, 11, 0}},
};

TEST(ToolsForms, CanonicalTextAndBytes) {
  for (const FormCase& form : kForms) {
    Bytes expected = program(form.statement);
    std::string source = std::string(".exact\n.main\n  ") + form.text + "\n";
    EXPECT_EQ(assemble(source, "t.cas"), expected) << form.text;
    std::string text = disassemble(expected);
    EXPECT_NE(text.find(std::string("\n  ") + form.text + "\n"), std::string::npos)
        << form.text << "\n"
        << text;
  }
}

TEST(ToolsForms, AliasesAndNumberSpellings) {
  struct Alias {
    const char* text;
    const char* same;
  } aliases[] = {
      {"SubPrint (1 2 + 3 - 4 * 5 / 6 ^) 0",
       "SubPrint (1 2 TokAdd 3 TokSubtract 4 TokMultiply 5 TokDivide 6 TokPower) 0"},
      {"SubPrint (1 2 = 1 2 <> 1 2 < 1 2 > 1 2 <= 1 2 >=) 0",
       "SubPrint (1 2 TokEqual 1 2 TokNotEqual 1 2 TokLess 1 2 TokGreater 1 2 TokLessEqual 1 2 "
       "TokGreaterEqual) 0"},
      {"SubPrint (0x1f 0b101 long:7) 0", "SubPrint (31 5 7) 0"},
      {"SubPrint (0x1.8p+1 5.0 10000000000) 0", "SubPrint (3.0 5.0 1e10) 0"},
      {"OpStatement 2 (5) 0", "SubPrint (5) 0"},
      {"SubPrint (TokLiteral 7 2.5 TokLiteral 0 \"x\") 0", "SubPrint (2.5 \"x\") 0"},
      {".byte 0, 2\n .byte 11\n .byte 0", "SubPrint () 0"},
      {"SubPrint (TokFunction 14 (\"a\")) 0", "SubPrint (FnLen (\"a\")) 0"},
      {"SubPrint (5) 0x0b", "SubPrint (5) 11"},
  };
  for (const Alias& alias : aliases) {
    EXPECT_EQ(assemble(std::string(".main\n") + alias.text, "t.cas"),
              assemble(std::string(".main\n") + alias.same, "t.cas"))
        << alias.text;
  }
}

TEST(ToolsForms, LabelsResolveToPositionsAndDistances) {
  Bytes payload = assemble(
      ".exact\n"
      "start:\n"
      "  SubJump end\n"    // 5: 0 5 d  (field at 7, next 11)
      "  SubCall 0 sub\n"  // 11: 0 3 0 p
      "sub:\n"
      "  .dword 0\n"  // 18
      "  OpReturn\n"  // 22
      "end:\n"
      "  .dist start\n"  // 23: 5 - 27 = -22
      "  .dword end\n",
      "t.cas");
  Bytes expected = program({0, 5, 12, 0, 0,  0,    0,    3,    0,    18, 0, 0, 0,
                            0, 0, 0,  0, 11, 0xea, 0xff, 0xff, 0xff, 23, 0, 0, 0});
  EXPECT_EQ(payload, expected);
}

TEST(ToolsForms, PostCallBlocks) {
  Bytes top = assemble(".exact\nSubCall 0 1\n.postcall\nSubPrint (1) 0\nOpEndBlock\n", "t.cas");
  EXPECT_EQ(top, program({0, 3, 0, 1, 0, 0, 0, 33, 0, 2, 2, 3, 1, 0, 0, 0, 11, 0, 34}));
  Bytes inline_ =
      assemble(".exact\nSubPrint (TokCall 3 0 1 .postcall SubExitCall 1 +) 0\n", "t.cas");
  EXPECT_EQ(inline_, program({0, 2, 13, 3, 0, 1, 0, 0, 0, 33, 0, 6, 2, 3, 1, 0, 0, 0, 54, 11, 0}));
  std::string text = disassemble(inline_);
  EXPECT_NE(text.find("SubPrint (TokCall 3 0 1 .postcall SubExitCall 1 TokAdd) 0"),
            std::string::npos)
      << text;
}

TEST(ToolsForms, Records) {
  char path[] = "/tmp/carrier-tools-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x01\x02", 2), 2);
  close(fd);
  std::string directory = "/tmp";
  std::string name = std::string(path).substr(5);
  Bytes payload = assemble(
      ".exact\n.skipped .bytes \"ab\"\n"
      ".resource .file \"" +
          name +
          "\"\n"
          ".resource\n"
          ".data tag 7\n"
          "  .text \"12\"\n"
          "  .item (1)\n"
          "  .item #9 (2)\n"
          "OpEndBlock\n",
      "t.cas", directory);
  unlink(path);
  Bytes expected = {10, 6, 0, 0, 0,  'a', 'b', 18, 2, 0, 0, 0,   1,   2, 18, 0,
                    0,  0, 0, 7, 25, 0,   0,   0,  2, 2, 0, '1', '2', 0, 2,  3,
                    1,  0, 0, 0, 11, 9,   2,   3,  2, 0, 0, 0,   11,  34};
  EXPECT_EQ(payload, expected);
  EXPECT_EQ(assemble(".exact", "t.cas"), kEmptyData);
  EXPECT_EQ(assemble(".exact .nodata", "t.cas"), Bytes{});
  EXPECT_EQ(assemble(".exact .nodata\n.byte 10, 9", "t.cas"), (Bytes{10, 9}));
  EXPECT_EQ(assemble(".exact .resource\n.data tag 10\n", "t.cas"),
            (Bytes{18, 0, 0, 0, 0, 10, 4, 0, 0, 0}));
}

// Every payload ends with a pad byte unless the text says .exact, because
// the engine never executes a payload's last byte.
TEST(ToolsForms, PadByteAndExact) {
  const std::string ret = ".main f:\n.dword 0\nOpReturn\n";
  Assembly padded = assembleProgram(ret, "t.cas");
  EXPECT_EQ(padded.payload, program({0, 0, 0, 0, 11, kPadByte}));
  EXPECT_TRUE(padded.warnings.empty());
  Assembly exact = assembleProgram(".exact " + ret, "t.cas");
  EXPECT_EQ(exact.payload, program({0, 0, 0, 0, 11}));
  ASSERT_EQ(exact.warnings.size(), 1u);
  EXPECT_EQ(exact.warnings[0],
            "t.cas:3: warning: 'OpReturn' is the payload's last byte, which the engine never "
            "executes (without .exact carrier-as pads the payload)");
  // A last statement with operands runs: no warning.
  EXPECT_TRUE(assembleProgram(".exact\nSubPrint (1) 0", "t.cas").warnings.empty());

  // The disassembler shows a pad as the pad (no .exact) and any other last
  // byte with .exact; both texts give the same bytes back.
  std::string padText = disassemble(padded.payload);
  EXPECT_EQ(padText.find(".exact"), std::string::npos) << padText;
  EXPECT_EQ(assemble(padText, "back.cas"), padded.payload);
  std::string exactText = disassemble(exact.payload);
  EXPECT_NE(exactText.find("\n.exact\n"), std::string::npos) << exactText;
  EXPECT_EQ(assemble(exactText, "back.cas"), exact.payload);
  // A pad byte inside the records is no pad.
  Bytes recordsOnly = {0, 5, 0, 0, 0, kPadByte};
  EXPECT_EQ(assemble(disassemble(recordsOnly), "back.cas"), recordsOnly);
}

// The statements and labels of a source, for the map of carrier-as -g.
TEST(ToolsForms, SourceLinesAndLabels) {
  Assembly assembly = assembleProgram(
      "SubCall 0 f\n"   // 5
      "OpEndBlock\n"    // 12
      "f:\n.dword 0\n"  // 13
      "again:\n"
      "  SubJump again\n",  // 17
      "t.cas");
  ASSERT_EQ(assembly.lines.size(), 3u);
  EXPECT_EQ(assembly.lines[0].position, 5);
  EXPECT_EQ(assembly.lines[0].line, 1);
  EXPECT_EQ(assembly.lines[1].position, 12);
  EXPECT_EQ(assembly.lines[2].position, 17);
  EXPECT_EQ(assembly.lines[2].line, 6);
  ASSERT_EQ(assembly.labels.size(), 2u);
  EXPECT_EQ(assembly.labels[0].name, "f");
  EXPECT_EQ(assembly.labels[0].position, 13);
  EXPECT_TRUE(assembly.labels[0].routine);
  EXPECT_EQ(assembly.labels[1].name, "again");
  EXPECT_FALSE(assembly.labels[1].routine);
}

TEST(ToolsForms, ErrorsNameFileAndLine) {
  struct ErrorCase {
    const char* text;
    const char* message;
  } cases[] = {
      {"SubFoo", "t.cas:1: unknown statement 'SubFoo'"},
      {"\n\nTokAdd", "t.cas:3: 'TokAdd' is an expression token, not a statement"},
      {"\nSubPrint (5",
       "t.cas:2: missing ')' before the end of the file (the expression begins on this line)"},
      {"SubPrint (5 0\nOpEndBlock",
       "t.cas:1: missing ')' before 'OpEndBlock' on line 2 (the expression begins on this line)"},
      {"SubPrint (5) 300", "t.cas:1: a byte must lie in -128..255, found 300"},
      {"SubPrint (5)",
       "t.cas:1: SubPrint: operand 2 (a byte) is missing; found the end of the file"},
      {"SubPrint (5)\nOpEndBlock",
       "t.cas:1: SubPrint: operand 2 (a byte) is missing; found 'OpEndBlock' on line 2"},
      {"SubJump\nend:",
       "t.cas:1: SubJump: operand 1 (a jump distance or label) is missing; found 'end:' on line 2"},
      {"SubPrint (TokVariable 7) 0",
       "t.cas:1: TokVariable: operand 2 (a word) is missing; found ')'"},
      {"SubCountLoopBegin 1 3 0 (1) (9) done\ndone:",
       "t.cas:1: SubCountLoopBegin: operand 6 should be an expression '(...)', found 'done'"},
      {"SubPrint (1) x", "t.cas:1: SubPrint: operand 2 should be a byte, found 'x'"},
      {"SubPrint (FnMid (\"abc\") (2)) 0",
       "t.cas:1: FnMid takes 3 arguments, found 2: ')' stands where argument 3 should be"},
      {"SubPrint (FnLen (\"a\") (\"b\")) 0",
       "t.cas:1: FnLen takes 1 argument; an extra '(...)' follows it"},
      {"SubPrnt (5) 0", "t.cas:1: unknown statement 'SubPrnt'; did you mean SubPrint?"},
      {"subprint (5) 0", "t.cas:1: unknown statement 'subprint'; did you mean SubPrint?"},
      {"SubPrint (FnLenn (\"a\")) 0",
       "t.cas:1: unknown expression token 'FnLenn'; did you mean FnLen?"},
      {"loop:\nSubJump lopo", "t.cas:2: unknown label 'lopo'; did you mean loop?"},
      {".mian", "t.cas:1: unknown directive '.mian'; did you mean .main?"},
      {".main\nOpEndBlock\n.main",
       "t.cas:3: a second .main: the main statement stream began at line 1"},
      {"OpEndBlock\n.main",
       "t.cas:2: .main after the first statement: the main statement stream began at line 1"},
      {"SubJump nowhere", "t.cas:1: unknown label 'nowhere'"},
      {"a:\na:", "t.cas:2: label 'a' defined twice"},
      {"SubPrint (FnLen) 0",
       "t.cas:1: FnLen takes 1 argument, found 0: ')' stands where argument 1 should be"},
      {"SubPrint (\"abc) 0", "t.cas:1: unterminated string"},
      {"SubPrint (\"\\q\") 0", "t.cas:1: unknown escape '\\q'"},
      {"SubPrint (byte:300) 0", "t.cas:1: byte: needs an integer in 0..255, found '300'"},
      {"SubPrint (float:1) 0",
       "t.cas:1: unknown literal form 'float:' (byte, short, long, word, long2, single, double, "
       "lit)"},
      {"SubPrint (Foo) 0", "t.cas:1: unknown expression token 'Foo'"},
      {"SubPrint ((5)) 0",
       "t.cas:1: '(' inside an expression: nested expressions are the operands of tokens and "
       "functions, e.g. FnLen (\"abc\")"},
      {"SubPrint (TokElement 7 0 []) 0",
       "t.cas:1: a subscript list needs an expression (a count of 0 still reads one: write [#0 "
       "(...)])"},
      {"SubSeedRandom #11 (5)",
       "t.cas:1: #11 is the absent marker: write '-' (or '}' to end a list)"},
      {".byte 1",
       "t.cas:1: raw bytes before the first statement: write .main before them (or open a record "
       "with .skipped, .resource or .data, or write .nodata)"},
      {"OpEndBlock\n.data",
       "t.cas:2: .data must come before the main statement stream, which began at line 1"},
      {".resource\n.skipped",
       "t.cas:2: .skipped must come before the resources (a tag 10 after a resource opens the data "
       "record)"},
      {".data tag 18", "t.cas:1: a data record with tag 18 would be read as another record"},
      {".data\n.data", "t.cas:2: only one data record (and none after .nodata)"},
      {".text \"x\"", "t.cas:1: .text belongs inside the data record (.data)"},
      {".data\n.item #2 (1)", "t.cas:2: the lead byte 2 opens a text item: use .text"},
      {".resource .file \"/nonexistent/x\"", "t.cas:1: cannot read '/nonexistent/x'"},
      {"SubPrint (1 .postcall) 0", "t.cas:1: '.postcall' belongs right after a call"},
      {"SubPrint (TokCall 3 0 5 .postcall SubPrint (1) 0) 0",
       "t.cas:1: post-call block not ended by OpEndBlock, OpReturn or SubExitCall"},
      {"SubPrint (5) 0 $", "t.cas:1: unexpected character '$'"},
      {".frobnicate", "t.cas:1: unknown directive '.frobnicate'"},
  };
  for (const ErrorCase& c : cases) {
    try {
      assemble(c.text, "t.cas");
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const AsmError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
  }
}

TEST(ToolsProgramFile, TrailerAndBinding) {
  Bytes engine = {0x7f, 'E', 'L', 'F', 0, 0, 0, 0};
  Bytes payload = {0, 4, 0, 0, 0, 34, 0};
  Bytes bound = bindProgram(engine, payload);
  EXPECT_EQ(bound.size(), engine.size() + payload.size() + 4);
  EXPECT_EQ(payloadOf(bound, "p"), payload);
  EXPECT_EQ(payloadOf(withTrailer(payload), "p"), payload);
  EXPECT_EQ(payloadOf(withTrailer({}), "p"), Bytes{});
  EXPECT_THROW(payloadOf({1, 2, 3}, "p"), ToolError);
  try {
    payloadOf({9, 0, 0, 0}, "p");
    ADD_FAILURE() << "no error for a trailer beyond the file";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'p': the trailer names a payload of 9 bytes, but only 0 bytes precede it");
  }
}

}  // namespace
}  // namespace carrier::tools

// ---- the tools read the forms as the engine runs them ----

namespace carrier::test {
namespace {

Code n(double value) {
  return Code().num(value);
}
Code s(const std::string& text) {
  return Code().str(text);
}
Code setResult(const Code& value) {
  return Code().op(OpSetResult).expr(value);
}

struct ToolsCase {
  const char* name;
  Code statements;      // the main stream, run and disassembled
  const char* printed;  // what the engine prints
  const char* shows;    // a piece of the disassembly
};

TEST(ToolsForms, FormsDecodeAsTheEngineRunsThem) {
  Code bodies = Code().append(body("f", setResult(n(1)))).append(body("g", show(s("in g"))));
  ToolsCase cases[] = {
      // A call inside an inline post-call block has a block of its own;
      // the outer block goes on after it, up to its own end.
      {"nested post-call blocks",
       program(Code().print(Code()
                                .tok(TokCall)
                                .byte(TypeLong)
                                .byte(0)
                                .positionOf("f")
                                .byte(33)
                                .sub(SubCall)
                                .byte(0)
                                .positionOf("g")
                                .byte(33)
                                .append(show(s("inner")))
                                .op(OpEndBlock)
                                .append(show(s("outer")))
                                .op(OpEndBlock)
                                .num(1)
                                .tok(TokAdd)),
               bodies),
       "in g\r\ninner\r\nouter\r\n2\r\n",
       ".postcall SubPrint (\"inner\") 1 OpEndBlock SubPrint (\"outer\") 1 OpEndBlock 1.0 TokAdd)"},
      // An element reference with a subscript count of 0 still reads one
      // subscript.
      {"element reference, count 0",
       program(Code()
                   .append(declareArray(TypeVariant, 1, {3}))
                   .sub(SubCall)
                   .byte(1)
                   .positionOf("g")
                   .byte(9)
                   .word(1)
                   .byte(3)
                   .byte(0)
                   .expr(n(2))
                   .append(show(s("next"))),
               bodies),
       "in g\r\nnext\r\n", "[#0 (2.0)]"},
      // Only the types 0..7 are filled; for others the list is not read.
      {"fill of type 12", Code().sub(SubFillArray).byte(12).word(0).append(show(s("next"))),
       "next\r\n", "SubFillArray 12 0\n"},
  };
  for (const ToolsCase& c : cases) {
    std::vector<uint8_t> payload =
        Payload().main(Code().append(c.statements).op(OpEndBlock).op(OpEndBlock)).build();
    RunResult r = runPayload(payload);
    EXPECT_EQ(r.out, c.printed) << c.name << r.err;
    std::string text = tools::disassemble(payload);
    EXPECT_EQ(text.find(".byte "), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find(c.shows), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(tools::assemble(text, "forms.cas"), payload) << c.name << "\n" << text;
  }
}

}  // namespace
}  // namespace carrier::test
