// The function-code table: one named row per code, the layouts the
// assembler relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/functions.h"

namespace carrier::test {
namespace {

TEST(FunctionTable, EveryCodeExceptTheGapsHasARow) {
  for (int code = 0; code < 256; ++code) {
    const CodeInfo& info = functionInfo(static_cast<uint8_t>(code));
    bool expected = code <= 115 && code != 61 && code != 62;
    EXPECT_EQ(info.name != nullptr, expected) << code;
    if (info.name) {
      EXPECT_NE(info.operands, nullptr) << code;
      EXPECT_NE(info.effect, nullptr) << code;
    }
  }
}

TEST(FunctionTable, NamesAreUnique) {
  std::set<std::string> names;
  for (int code = 0; code <= 115; ++code) {
    if (const char* name = functionInfo(static_cast<uint8_t>(code)).name) {
      EXPECT_TRUE(names.insert(name).second) << name;
    }
  }
  EXPECT_EQ(static_cast<int>(names.size()), kFunctionCount);
}

TEST(FunctionTable, LayoutsOfSpecialForms) {
  struct Case {
    uint8_t code;
    const char* operands;
  } cases[] = {{FnRandom, "m"},      {FnFormat, "EL"},      {FnFunctionResult, "b"},
               {FnFixedLength, "w"}, {FnCallback, "pb"},    {FnAddressOf, "*"},
               {FnLowerBound, "*"},  {FnVariantKind, "*"},  {FnFormatFloat, "EEEE"},
               {FnDate, ""},         {FnCursorColumn, "E"}, {FnPos, "EEE"}};
  for (const Case& c : cases)
    EXPECT_STREQ(functionInfo(c.code).operands, c.operands) << int(c.code);
}

}  // namespace
}  // namespace carrier::test
