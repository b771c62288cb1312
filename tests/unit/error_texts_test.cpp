// The fixed error texts: each raise formats its row's text with the site's
// arguments into the exact message, under the row's class or the site's.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/errors.h"

namespace carrier {
namespace {

EngineError caught(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const EngineError& error) {
    return error;
  }
  ADD_FAILURE() << "nothing was raised";
  return EngineError(ErrorClass::EInOutError, "");
}

TEST(ErrorTexts, RaisesFormatTheirArgumentsExactly) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    ErrorClass cls;
    const char* message;
  };
  const Case cases[] = {
      {"no placeholder", [] { errors::readError(); }, ErrorClass::EReadError, "Stream read error"},
      {"decimal", [] { errors::ioError(103); }, ErrorClass::EInOutError, "I/O error 103"},
      {"negative decimal", [] { errors::listIndex(-1); }, ErrorClass::EStringListError,
       "List index out of bounds (-1)"},
      {"widest signed", [] { errors::listIndex(std::numeric_limits<int64_t>::min()); },
       ErrorClass::EStringListError, "List index out of bounds (-9223372036854775808)"},
      {"widest unsigned",
       [] { raiseError(ErrorText::IoError, std::numeric_limits<uint64_t>::max()); },
       ErrorClass::EInOutError, "I/O error 18446744073709551615"},
      {"class named by the site",
       [] { raiseError(ErrorClass::EListError, ErrorText::ListIndex, 7); }, ErrorClass::EListError,
       "List index out of bounds (7)"},
      {"text argument", [] { raiseError(ErrorText::CannotOpenFile, std::string("a b.txt")); },
       ErrorClass::EFOpenError, "Cannot open file a b.txt"},
      {"empty text argument", [] { errors::notAFloat(""); }, ErrorClass::EConvertError,
       "'' is not a valid floating point value"},
      {"argument holding placeholders", [] { errors::notAFloat("%d%s%08X%%"); },
       ErrorClass::EConvertError, "'%d%s%08X%%' is not a valid floating point value"},
      {"padded hexadecimal", [] { errors::accessViolation(0xABC, true); },
       ErrorClass::EAccessViolation,
       "Access violation at address 00000000. Write of address 00000ABC"},
      {"hexadecimal of the low 32 bits",
       [] { errors::accessViolation(0x12345678ABCDEF01u, false); }, ErrorClass::EAccessViolation,
       "Access violation at address 00000000. Read of address ABCDEF01"},
  };
  for (const Case& c : cases) {
    EngineError error = caught(c.raise);
    EXPECT_EQ(error.errorClass(), c.cls) << c.what;
    EXPECT_EQ(error.message(), c.message) << c.what;
  }
}

TEST(ErrorTexts, MakeErrorBuildsWithoutRaising) {
  EngineError error = makeError(ErrorText::OutOfMemory);
  EXPECT_EQ(error.report(), "Exception EOutOfMemory: Out of memory");
  EXPECT_EQ(makeError(ErrorText::InvalidNumberBase, -1).message(), "Invalid number base -1");
}

}  // namespace
}  // namespace carrier
