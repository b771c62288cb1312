// The reference is written from the vocabulary rows: every row of every
// table appears in it with its code, name and operands, so a new row shows
// up without an edit of the generator.
#include <gtest/gtest.h>

#include <string>

#include "asm/reference.h"
#include "core/functions.h"
#include "core/object_kinds.h"
#include "core/opcodes.h"
#include "core/tokens.h"
#include "data/stream.h"
#include "statements/output.h"

namespace carrier::tools {
namespace {

void expectEveryRow(const std::string& reference, const CodeInfo& (*info)(uint8_t),
                    const char* table) {
  int rows = 0;
  for (int value = 0; value < 256; ++value) {
    const CodeInfo& row = info(static_cast<uint8_t>(value));
    if (row.name == nullptr) continue;
    ++rows;
    std::string line = "| " + std::to_string(value) + " | `" + row.name + "` | ";
    EXPECT_NE(reference.find(line), std::string::npos) << table << " row " << row.name;
  }
  EXPECT_GT(rows, 0) << table;
}

const CodeInfo& functionRow(uint8_t value) {
  return functionInfo(value);
}

TEST(ToolsReference, ListsEveryRowOfEveryTable) {
  std::string reference = referenceText();
  expectEveryRow(reference, opcodeInfo, "opcodes");
  expectEveryRow(reference, subCodeInfo, "sub-statements");
  expectEveryRow(reference, tokenInfo, "tokens");
  expectEveryRow(reference, functionRow, "functions");
  for (int value = 0; value < 256; ++value) {
    const ObjectKindInfo* kind = objectKindInfo(static_cast<uint8_t>(value));
    if (kind == nullptr || kind->name == nullptr) continue;
    EXPECT_NE(reference.find("| " + std::to_string(value) + " | `" + kind->name + "` | "),
              std::string::npos)
        << kind->name;
    if (kind->members == nullptr) continue;
    size_t section = reference.find("### " + std::to_string(value) + " " + kind->name + "\n");
    ASSERT_NE(section, std::string::npos) << kind->name;
    for (size_t k = 0; k < kind->members->size(); ++k) {
      const MemberRow& row = kind->members->row(k);
      EXPECT_NE(reference.find("| " + std::to_string(row.code) + " | " + row.name + " | ", section),
                std::string::npos)
          << kind->name << " member " << row.name;
    }
  }
}

TEST(ToolsReference, OperandsInAssemblerSyntax) {
  EXPECT_EQ(operandSyntax("Eb"), "(expr) byte");
  EXPECT_EQ(operandSyntax("bwSE"), "byte word [(expr) ...] (expr)");
  EXPECT_EQ(operandSyntax("dpimL*"), "label label int -|(expr) {(expr) ...} ...");
  EXPECT_EQ(operandSyntax(""), "");
  EXPECT_EQ(operandSyntax(nullptr), "");
  // A row's operands as a reader writes them: SubPrint (expr) byte.
  EXPECT_NE(referenceText().find("| 2 | `SubPrint` | `(expr) byte` | "), std::string::npos);
}

// The facts the reference states beside the tables are the engine's.
TEST(ToolsReference, PrintFormsAreThoseOfThePrintRoutine) {
  std::string reference = referenceText();
  for (const PrintExample& example : printExamples()) {
    EXPECT_EQ(printedNumber(example.value, '.'), example.printed) << example.written;
    EXPECT_NE(
        reference.find("| `" + std::string(example.written) + "` | `" + example.printed + "` |"),
        std::string::npos)
        << example.written;
  }
  EXPECT_NE(reference.find("| `2 ^ 40` | ` 1099511627776.0` |"), std::string::npos);
}

TEST(ToolsReference, OpenModesAreThoseOfTheFileStreams) {
  const std::vector<OpenMode>& modes = openModes();
  ASSERT_EQ(modes.size(), 5u);
  EXPECT_EQ(modes[0].mode, filemode::kRead);
  EXPECT_EQ(modes[1].mode, filemode::kWrite);
  EXPECT_EQ(modes[2].mode, filemode::kReadWrite);
  EXPECT_EQ(modes[3].mode, filemode::kShareDenyNone);
  EXPECT_EQ(modes[4].mode, filemode::kCreate);
  EXPECT_NE(referenceText().find("| 65535 | create"), std::string::npos);
}

}  // namespace
}  // namespace carrier::tools
