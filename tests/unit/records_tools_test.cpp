// The record statements and tokens in the assembler's text form: a program
// written as text runs as the engine reads it, and payloads of every record
// form disassemble to readable text that assembles back to the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "records_support.h"

namespace carrier::test::records {
namespace {

RunResult runText(const std::string& text) {
  return runPayload(tools::assemble(text, "records.cas"));
}

TEST(RecordTools, ProgramInTextForm) {
  RunResult run = runText(R"(
.main
  ; record 0: byte, long, double, fixed-length 5
  OpRecord 0 0 1 0  1 3 7 8 (5) 11
  OpRecord 63 0 1 0 (300)
  OpRecord 63 0 8 3 ("abcdefg")
  SubPrint (TokRecordField 0 1 1 0) 1
  SubPrint (TokRecordField 0 1 8 3) 1
  SubPrint (TokRecordSize 37 0) 1
  ; array 2 of records 0..3 with a long array field 0..1 (global array 5)
  OpRecord 0 0 3 (3) 0 11 2  3 0 (1) 0 11 16 5 11
  OpAssignRecordElementField 63 2 [(2)] 16 0 [(1)] (42)
  OpAssignRecordElementField 63 2 [(2.5)] 3 0 (7)
  SubPrint (TokRecordElementField 2 [(2)] 16 0 [(1)]) 1
  SubPrint (TokRecordElementField 2 [(2)] 3 0) 1
  SubPrint (TokRecordSize 38 2 [(1)]) 1
  OpCopyRecordElement 0 2 [(0)] 38 2 [(2)]
  SubPrint (TokRecordElementField 2 [(0)] 3 0) 1
  OpAssignParameter 29 0 36
  SubPrint ("end") 1
  OpEndBlock
  .byte 0
)");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "44\r\nabcde\r\n18\r\n42\r\n7\r\n8\r\n7\r\nend\r\n");
}

TEST(RecordTools, EveryRecordFormRoundTripsReadably) {
  Code main = Code()
                  .append(declareRecord(3, {plain(3), fixField(4), arrayField({2}, 20, 0),
                                            arrayField({Bound(1, 2)}, 21, 1, 3)}))
                  .append(declareRecords(0, {Bound(1, 3), 2}, {plain(1), arrayField({1}, 14, 2)}))
                  .append(storeField(3, 8, 1, s("ab")))
                  .append(storeField(3, 20, 0, n(1), {{n(2)}}))
                  .append(storeElementField(0, {n(1), n(2)}, 14, 0, n(1), {{n(0)}}))
                  .append(copyRecord(3, fromRecord(4)))
                  .append(copyRecord(3, fromParameter(2)))
                  .append(copyRecord(3, fromElement(0, {n(1), n(1)})))
                  .append(copyToElement(0, {n(1), n(1)}, fromRecord(3)))
                  .append(show(field(3, 21, 1, {{n(1)}})))
                  .append(show(elementField(0, {n(1), n(0)}, 1, 0)))
                  .append(show(recordSize(3)))
                  .append(show(elementSize(0, {n(2), n(0)})))
                  .append(show(recordAddress(3)))
                  .append(show(elementAddress(0, {n(1), n(1)})))
                  .append(Code().sub(SubCall).byte(1).positionOf("sub").byte(29).word(3).byte(37));
  Code sub = Code()
                 .append(show(Code().tok(TokParameter).byte(29).byte(0).byte(37).byte(8).word(1)))
                 .append(show(Code().tok(TokParameter).byte(29).byte(0).byte(39)))
                 .append(show(Code().tok(TokParameter).byte(29).byte(0).byte(40).byte(0)))
                 .append(Code()
                             .op(OpAssignParameter)
                             .byte(29)
                             .byte(0)
                             .byte(37)
                             .byte(63)
                             .byte(20)
                             .word(0)
                             .append(subs({n(1)}))
                             .expr(n(2)));
  Code statements = program(main, body("sub", sub));
  statements.byte(0);
  std::vector<uint8_t> payload = Payload().main(statements).build();
  std::string text = tools::disassemble(payload);
  EXPECT_EQ(text.find(".byte"), text.rfind(".byte")) << text;  // only the closing byte is raw
  EXPECT_NE(text.find("OpCopyRecordElement"), std::string::npos);
  EXPECT_NE(text.find("TokRecordElementAddress"), std::string::npos);
  EXPECT_EQ(tools::assemble(text, "back.cas"), payload) << text;
}

TEST(RecordTools, ElementSubscriptsWithCountZeroReadOne) {
  Code statements;
  statements.op(OpAssignRecordElementField)
      .byte(63)
      .word(0)
      .byte(0)
      .expr(n(2))
      .append(fieldForm(3, 0, n(5)));
  statements.append(show(Code().tok(TokRecordElementAddress).word(0).byte(0).expr(n(1))));
  statements.op(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(statements).build();
  std::string text = tools::disassemble(payload);
  EXPECT_NE(text.find("OpAssignRecordElementField 63 0 [#0 (2.0)] 3 0 (5.0)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("TokRecordElementAddress 0 [#0 (1.0)]"), std::string::npos) << text;
  EXPECT_EQ(tools::assemble(text, "back.cas"), payload);
}

TEST(RecordTools, AParameterStoreWithoutItsFormBytesEndsWhereTheEngineStops) {
  // After kind 29 and the slot, a byte other than 37 (or 37 and then not
  // 63) ends the statement: the next byte is the next statement.
  Code statements;
  statements.op(OpAssignParameter).byte(29).byte(0).byte(36);
  statements.op(OpAssignParameter).byte(29).byte(0).byte(37).byte(64);
  statements.append(show(s("next"))).op(OpEndBlock).byte(0);
  std::vector<uint8_t> payload = Payload().main(statements).build();
  std::string text = tools::disassemble(payload);
  EXPECT_NE(text.find("OpAssignParameter 29 0 36\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OpAssignParameter 29 0 37 64\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SubPrint (\"next\")"), std::string::npos) << text;
  EXPECT_EQ(tools::assemble(text, "back.cas"), payload);
  EXPECT_EQ(runPayload(payload).out, "next\r\n");
}

}  // namespace
}  // namespace carrier::test::records
