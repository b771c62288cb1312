// The built-in function codes of TokFunction (0 to 115), each defined once
// with its name, its operand layout (letters as in exec/opcodes.h: each E is
// one argument expression, m an optional one, L a marker-led list, * a form
// of the function's own), its result kind, its handler and what it gives.
// Codes not listed (61, 62, 116 and above) do nothing.
#pragma once

#include <cstdint>

#include "core/opcodes.h"

namespace carrier {

// X(code, Name, operands, result, handler, effect)
//   result  Number or String: the kind it always pushes; Varies: decided
//           when it runs (the effect says by what)
// clang-format off
#define CARRIER_FUNCTIONS(X)                                                                                                            \
  /* Text */                                                                                                                            \
  X(0,   FnVal,               "E",    Number, fnVal,                         "the forgiving numeric value of text s")                   \
  X(1,   FnStr,               "E",    String, fnStr,                         "x in the general format with precision 9")                \
  X(2,   FnLeft,              "EE",   String, fnLeft,                        "the first rounded n characters of s")                     \
  X(3,   FnRight,             "EE",   String, fnRight,                       "the last rounded n characters of s")                      \
  X(4,   FnMid,               "EEE",  String, fnMid,                         "rounded n characters of s from rounded position p")       \
  X(5,   FnChr,               "E",    String, fnChr,                         "the character with code rounded n (low 8 bits)")          \
  X(6,   FnAsc,               "E",    Number, fnAsc,                         "the code of the first character of s")                    \
  X(14,  FnLen,               "E",    Number, fnLen,                         "the length of s")                                         \
  X(15,  FnUpper,             "E",    String, fnUpper,                       "s with a-z turned into A-Z")                              \
  X(16,  FnLower,             "E",    String, fnLower,                       "s with A-Z turned into a-z")                              \
  X(17,  FnTrimLeft,          "E",    String, fnTrimLeft,                    "s without leading spaces")                                \
  X(18,  FnTrimRight,         "E",    String, fnTrimRight,                   "s without trailing spaces")                               \
  X(19,  FnPos,               "EEE",  Number, fnPos,                         "position of t in s (s t filler, or start s t)")           \
  X(33,  FnRepeat,            "EE",   String, fnRepeat,                      "character c repeated rounded n times")                    \
  X(34,  FnSpaces,            "E",    String, fnSpaces,                      "truncated n spaces")                                      \
  X(42,  FnHex,               "E",    String, fnHex,                         "rounded n in at least 8 upper-case hex digits")           \
  X(56,  FnDate,              "",     String, fnDate,                        "today's date as MM-DD-YYYY")                              \
  X(57,  FnTime,              "",     String, fnTime,                        "the time of day as HH:MM:SS")                             \
  X(63,  FnDelete,            "EEE",  String, fnDelete,                      "s without rounded n characters from rounded p")           \
  X(64,  FnInsert,            "EEE",  String, fnInsert,                      "t inserted into s before rounded position p")             \
  X(65,  FnOverwrite,         "EEE",  String, fnOverwrite,                   "t written over s from rounded position p")                \
  X(73,  FnBin,               "E",    String, fnBin,                         "rounded n in binary")                                     \
  X(74,  FnBase,              "EEE",  String, fnBase,                        "digits s from base rounded b1 into base rounded b2")      \
  X(95,  FnField,             "EEE",  String, fnField,                       "field rounded n of s, fields separated by d")             \
  X(98,  FnCount,             "EE",   Number, fnCount,                       "non-overlapping occurrences of t in s")                   \
  X(100, FnReplace,           "EEE",  String, fnReplace,                     "s with every f replaced by r")                            \
  X(101, FnFormatFloat,       "EEEE", String, fnFormatFloat,                 "x in number format f, precision p, digits d")             \
  X(102, FnReverse,           "E",    String, fnReverse,                     "s reversed")                                              \
  X(103, FnLastPos,           "EEE",  Number, fnLastPos,                     "last position of t in s (s t filler, or start s t)")      \
  X(104, FnFormat,            "EL",   String, fnFormat,                      "format string f applied to the listed values")            \
  /* Numbers */                                                                                                                         \
  X(24,  FnAbs,               "E",    Number, fnAbs,                         "|x|")                                                     \
  X(25,  FnCos,               "E",    Number, fnCos,                         "cosine of x (0 for |x| >= 2^63)")                         \
  X(26,  FnSin,               "E",    Number, fnSin,                         "sine of x (0 for |x| >= 2^63)")                           \
  X(27,  FnTan,               "E",    Number, fnTan,                         "tangent of x")                                            \
  X(28,  FnArcTan,            "E",    Number, fnArcTan,                      "arc tangent of x")                                        \
  X(29,  FnSqrt,              "E",    Number, fnSqrt,                        "square root of x")                                        \
  X(30,  FnExp,               "E",    Number, fnExp,                         "e to the power x")                                        \
  X(31,  FnLn,                "E",    Number, fnLn,                          "natural logarithm of x")                                  \
  X(32,  FnInt,               "E",    Number, fnInt,                         "x truncated toward zero, as a float")                     \
  X(36,  FnRandom,            "m",    Number, fnRandom,                      "random fraction, or 0..n-1 with the argument n")          \
  X(37,  FnTimer,             "",     Number, fnTimer,                       "seconds since the system started, ms resolution")         \
  X(66,  FnSign,              "E",    Number, fnSign,                        "1, 0 or -1 by the sign of x")                             \
  X(67,  FnRound,             "E",    Number, fnRound,                       "truncated (x + 0.5)")                                     \
  X(71,  FnFix,               "E",    Number, fnInt,                         "x truncated toward zero, as a float")                     \
  X(72,  FnFrac,              "E",    Number, fnFrac,                        "x minus its integer part")                                \
  X(85,  FnArcCos,            "E",    Number, fnArcCos,                      "atan2(sqrt(1 - x*x), x)")                                 \
  X(86,  FnArcSin,            "E",    Number, fnArcSin,                      "atan2(x, sqrt(1 - x*x))")                                 \
  X(89,  FnRgb,               "EEE",  Number, fnRgb,                         "r | g << 8 | b << 16 of the rounded components")          \
  X(109, FnCeil,              "E",    Number, fnCeil,                        "the smallest 32-bit integer not below x")                 \
  X(110, FnFloor,             "E",    Number, fnFloor,                       "the largest 32-bit integer not above x")                  \
  /* File system, environment and system */                                                                                             \
  X(8,   FnArgCount,          "",     Number, fnArgCount,                    "the count of command-line arguments")                     \
  X(9,   FnArg,               "E",    String, fnArg,                         "command-line entry truncated n (0 the program path)")     \
  X(20,  FnLastMouseX,        "",     Number, fnLastMouseX,                  "X of the last mouse event of a window")                   \
  X(21,  FnLastMouseY,        "",     Number, fnLastMouseY,                  "Y of the last mouse event of a window")                   \
  X(22,  FnFileExists,        "E",    Number, fnFileExists,                  "1 when the file exists")                                  \
  X(23,  FnDirExists,         "E",    Number, fnDirExists,                   "1 when the directory exists")                             \
  X(38,  FnScreenWidth,       "",     Number, fnScreenWidth,                "the screen width in pixels")                              \
  X(39,  FnScreenHeight,      "",     Number, fnScreenHeight,               "the screen height in pixels")                             \
  X(40,  FnScreenCursor,      "",     Number, fnScreenCursor,               "the application's screen cursor number")                  \
  X(41,  FnCurrentDir,        "",     String, fnCurrentDir,                  "the current directory")                                   \
  X(48,  FnMessageBox,        "EEE",  Number, fnMessageBox,                  "message box text, caption, flags: button pressed")        \
  X(49,  FnMessageDialog,     "EEEE", Number, fnMessageDialog,               "message dialog text, type, buttons, help")                \
  X(50,  FnStdInHandle,       "",     Number, fnStdInHandle,                 "the standard input handle")                               \
  X(53,  FnIsConsole,         "",     Number, fnIsConsole,                   "1 for a console application")                             \
  X(68,  FnStdOutHandle,      "",     Number, fnStdOutHandle,                "the standard output handle")                              \
  X(70,  FnExec,              "EE",   Number, fnExec,                        "start command line with show mode: process handle or 0")  \
  X(75,  FnEnviron,           "E",    String, fnEnviron,                     "the value of an environment variable")                    \
  X(76,  FnFindFirst,         "EE",   String, fnFindFirst,                   "first match of pattern with attribute mask")              \
  X(77,  FnFindNext,          "",     String, fnFindNext,                    "next match of the search")                                \
  X(78,  FnFoundName,         "",     String, fnFoundName,                   "name of the most recent match")                           \
  X(79,  FnFoundTime,         "",     String, fnFoundTime,                   "last-write time of the match as H:MM")                    \
  X(80,  FnFoundSize,         "",     Number, fnFoundSize,                   "size of the most recent match")                           \
  X(81,  FnFoundAttr,         "",     Number, fnFoundAttr,                   "attributes of the most recent match")                     \
  X(82,  FnFoundShortName,    "",     String, fnFoundShortName,              "8.3 name of the most recent match")                       \
  X(83,  FnFoundDate,         "",     String, fnFoundDate,                   "last-write date of the match as M-D-YYYY")                \
  X(84,  FnFoundStamp,        "",     Number, fnFoundStamp,                  "packed DOS date and time of the match")                   \
  X(93,  FnAddressOf,         "*",    Number, fnAddressOf,                   "address of a variable's storage (b form, w number, ...)") \
  X(94,  FnPeekText,          "E",    String, fnPeekText,                    "zero-terminated text at a memory address")                \
  X(97,  FnPortInWord,        "E",    Number, fnPortInWord,                  "16 bits read from an I/O port")                           \
  X(99,  FnPortInByte,        "E",    Number, fnPortInByte,                  "8 bits read from an I/O port")                            \
  X(105, FnCursorHandle,      "E",    Number, fnCursorHandle,               "handle of screen cursor truncated n")                     \
  X(106, FnCallback,          "pb",   Number, operandsOnly<FnCallback>,      "callback entry for n arguments, registering p")           \
  X(108, FnLibraryHandle,     "E",    Number, operandsOnly<FnLibraryHandle>, "module handle of a loaded library, or 0")                 \
  X(111, FnCompareMemory,     "EEE",  Number, fnCompareMemory,               "-1 when n bytes at p1 and p2 are equal")                  \
  X(113, FnMouseX,            "",     Number, fnMouseX,                     "the mouse pointer's screen X")                            \
  X(114, FnMouseY,            "",     Number, fnMouseY,                     "the mouse pointer's screen Y")                            \
  /* Console input */                                                                                                                   \
  X(7,   FnInKey,             "",     String, fnKeyText,                     "the next key press, without waiting")                     \
  X(35,  FnLineInput,         "",     String, fnReadLine,                    "one line of standard input (and its number)")             \
  X(43,  FnCursorColumn,      "E",    Number, fnCursorColumn,                "the console cursor's column (argument ignored)")          \
  X(44,  FnCursorRow,         "",     Number, fnCursorRow,                   "the console cursor's row")                                \
  X(45,  FnPeekScreen,        "E",    Number, fnPeekScreen,                  "screen byte at truncated offset")                         \
  X(58,  FnScreenColumns,     "",     Number, fnScreenColumns,               "80")                                                      \
  X(59,  FnScreenRows,        "",     Number, fnScreenRows,                  "25")                                                      \
  X(60,  FnPeekPage,          "EE",   Number, fnPeekPage,                    "byte of screen page p at offset o")                       \
  X(87,  FnReadInput,         "E",    String, fnReadInput,                   "one read of at most rounded n bytes of standard input")   \
  X(115, FnReadCell,          "EEE",  Number, fnReadCell,                    "character or attribute of a screen cell")                 \
  /* Program state */                                                                                                                   \
  X(10,  FnVarArgCount,       "",     Number, fnVarArgCount,                 "numbers passed by the last variable-argument call")       \
  X(11,  FnVarArgStringCount, "",     Number, fnVarArgStringCount,           "strings passed by it")                                    \
  X(12,  FnVarArgNumber,      "E",    Number, fnVarArgNumber,                "VarArgNumbers entry n")                                   \
  X(13,  FnVarArgString,      "E",    String, fnVarArgString,                "VarArgStrings entry n")                                   \
  X(46,  FnArgumentNumber,    "E",    Number, fnArgumentNumber,              "numeric ArgumentSlot n of area CallDepth")                \
  X(47,  FnArgumentString,    "E",    String, fnArgumentString,              "string ArgumentSlot n of area CallDepth")                 \
  X(51,  FnValueA,            "",     Varies, fnValueA,                      "ValueRegisterA, of the registers' kind")                  \
  X(52,  FnValueB,            "",     Varies, fnValueB,                      "ValueRegisterB, of the registers' kind")                  \
  X(54,  FnLowerBound,        "*",    Number, fnLowerBound,                  "lower bound (array reference, E dimension)")              \
  X(55,  FnUpperBound,        "*",    Number, fnUpperBound,                  "upper bound (array reference, E dimension)")              \
  X(69,  FnReadData,          "",     Varies, fnReadData,                    "the next constant data item, as string and number")       \
  X(88,  FnChoose,            "EEE",  Varies, fnChoose,                      "a when c is not 0, else b; both are evaluated")           \
  X(90,  FnResource,          "E",    Number, fnResource,                    "CodeStream position of resource n, or 0")                 \
  X(91,  FnResourceCount,     "",     Number, fnResourceCount,               "ResourceCount")                                           \
  X(92,  FnFixedLength,       "w",    Number, fnFixedLength,                 "declared length of fixed-length string w")                \
  X(96,  FnNumberOf,          "E",    Number, fnNumberOf,                    "the number output of x")                                  \
  X(107, FnVariantKind,       "*",    Number, fnVariantKind,                 "0 integer, 1 float, 2 text (variant reference)")          \
  X(112, FnFunctionResult,    "b",    Varies, fnFunctionResult,              "the FunctionResult: b != 0 its number, else its string")
// clang-format on

enum FunctionCode : uint8_t {
#define CARRIER_FUNCTION_ENUM(code, name, operands, result, handler, effect) name = code,
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_ENUM)
#undef CARRIER_FUNCTION_ENUM
};

// Every code from 0 to 115 except 61 and 62 has a row.
inline constexpr int kFunctionCount = 0
#define CARRIER_FUNCTION_COUNT(code, name, operands, result, handler, effect) +1
    CARRIER_FUNCTIONS(CARRIER_FUNCTION_COUNT)
#undef CARRIER_FUNCTION_COUNT
    ;
static_assert(kFunctionCount == 114, "one row for every function code 0..115 except 61, 62");

// The function rows by code.
inline constexpr CodeTable kFunctionRows = [] {
  CodeTable t{};
#define CARRIER_FUNCTION_ROW(code, name, operands, result, handler, effect) \
  t[code] = CodeInfo{#name, operands, effect, kNoFlags, RowResult::result};
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_ROW)
#undef CARRIER_FUNCTION_ROW
  return t;
}();

inline const CodeInfo& functionInfo(uint8_t code) {
  return kFunctionRows[code];
}

}  // namespace carrier
