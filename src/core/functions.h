// The built-in function codes of TokFunction (0 to 115), each defined once
// with its name, its operand layout (letters as in exec/opcodes.h: each E is
// one argument expression, m an optional one, L a marker-led list, * a form
// of the function's own) and its result. Codes not listed (61, 62, 116 and
// above) do nothing.
#pragma once

#include <cstdint>

#include "core/opcodes.h"

namespace carrier {

// X(code, Name, operands, result)
#define CARRIER_FUNCTIONS(X)                                                                 \
  /* Text */                                                                                 \
  X(0, FnVal, "E", "number: the forgiving numeric value of text s")                          \
  X(1, FnStr, "E", "string: x in the general format with precision 9")                       \
  X(2, FnLeft, "EE", "string: the first rounded n characters of s")                          \
  X(3, FnRight, "EE", "string: the last rounded n characters of s")                          \
  X(4, FnMid, "EEE", "string: rounded n characters of s from rounded position p")            \
  X(5, FnChr, "E", "string: the character with code rounded n (low 8 bits)")                 \
  X(6, FnAsc, "E", "number: the code of the first character of s")                           \
  X(14, FnLen, "E", "number: the length of s")                                               \
  X(15, FnUpper, "E", "string: s with a-z turned into A-Z")                                  \
  X(16, FnLower, "E", "string: s with A-Z turned into a-z")                                  \
  X(17, FnTrimLeft, "E", "string: s without leading spaces")                                 \
  X(18, FnTrimRight, "E", "string: s without trailing spaces")                               \
  X(19, FnPos, "EEE", "number: position of t in s (s t filler, or start s t)")               \
  X(33, FnRepeat, "EE", "string: character c repeated rounded n times")                      \
  X(34, FnSpaces, "E", "string: truncated n spaces")                                         \
  X(42, FnHex, "E", "string: rounded n in at least 8 upper-case hex digits")                 \
  X(56, FnDate, "", "string: today's date as MM-DD-YYYY")                                    \
  X(57, FnTime, "", "string: the time of day as HH:MM:SS")                                   \
  X(63, FnDelete, "EEE", "string: s without rounded n characters from rounded p")            \
  X(64, FnInsert, "EEE", "string: t inserted into s before rounded position p")              \
  X(65, FnOverwrite, "EEE", "string: t written over s from rounded position p")              \
  X(73, FnBin, "E", "string: rounded n in binary")                                           \
  X(74, FnBase, "EEE", "string: digits s from base rounded b1 into base rounded b2")         \
  X(95, FnField, "EEE", "string: field rounded n of s, fields separated by d")               \
  X(98, FnCount, "EE", "number: non-overlapping occurrences of t in s")                      \
  X(100, FnReplace, "EEE", "string: s with every f replaced by r")                           \
  X(101, FnFormatFloat, "EEEE", "string: x in number format f, precision p, digits d")       \
  X(102, FnReverse, "E", "string: s reversed")                                               \
  X(103, FnLastPos, "EEE", "number: last position of t in s (s t filler, or start s t)")     \
  X(104, FnFormat, "EL", "string: format string f applied to the listed values")             \
  /* Numbers */                                                                              \
  X(24, FnAbs, "E", "number: |x|")                                                           \
  X(25, FnCos, "E", "number: cosine of x (0 for |x| >= 2^63)")                               \
  X(26, FnSin, "E", "number: sine of x (0 for |x| >= 2^63)")                                 \
  X(27, FnTan, "E", "number: tangent of x")                                                  \
  X(28, FnArcTan, "E", "number: arc tangent of x")                                           \
  X(29, FnSqrt, "E", "number: square root of x")                                             \
  X(30, FnExp, "E", "number: e to the power x")                                              \
  X(31, FnLn, "E", "number: natural logarithm of x")                                         \
  X(32, FnInt, "E", "number: x truncated toward zero, as a float")                           \
  X(36, FnRandom, "m", "number: random fraction, or 0..n-1 with the argument n")             \
  X(37, FnTimer, "", "number: seconds since the system started, ms resolution")              \
  X(66, FnSign, "E", "number: 1, 0 or -1 by the sign of x")                                  \
  X(67, FnRound, "E", "number: truncated (x + 0.5)")                                         \
  X(71, FnFix, "E", "number: x truncated toward zero, as a float")                           \
  X(72, FnFrac, "E", "number: x minus its integer part")                                     \
  X(85, FnArcCos, "E", "number: atan2(sqrt(1 - x*x), x)")                                    \
  X(86, FnArcSin, "E", "number: atan2(x, sqrt(1 - x*x))")                                    \
  X(89, FnRgb, "EEE", "number: r | g << 8 | b << 16 of the rounded components")              \
  X(109, FnCeil, "E", "number: the smallest 32-bit integer not below x")                     \
  X(110, FnFloor, "E", "number: the largest 32-bit integer not above x")                     \
  /* File system, environment and system */                                                  \
  X(8, FnArgCount, "", "number: the count of command-line arguments")                        \
  X(9, FnArg, "E", "string: command-line entry truncated n (0 the program path)")            \
  X(20, FnLastMouseX, "", "number: X of the last mouse event of a window")                   \
  X(21, FnLastMouseY, "", "number: Y of the last mouse event of a window")                   \
  X(22, FnFileExists, "E", "number: 1 when the file exists")                                 \
  X(23, FnDirExists, "E", "number: 1 when the directory exists")                             \
  X(38, FnScreenWidth, "", "number: the screen width in pixels")                             \
  X(39, FnScreenHeight, "", "number: the screen height in pixels")                           \
  X(40, FnScreenCursor, "", "number: the application's screen cursor number")                \
  X(41, FnCurrentDir, "", "string: the current directory")                                   \
  X(48, FnMessageBox, "EEE", "number: message box text, caption, flags: button pressed")     \
  X(49, FnMessageDialog, "EEEE", "number: message dialog text, type, buttons, help")         \
  X(50, FnStdInHandle, "", "number: the standard input handle")                              \
  X(53, FnIsConsole, "", "number: 1 for a console application")                              \
  X(68, FnStdOutHandle, "", "number: the standard output handle")                            \
  X(70, FnExec, "EE", "number: start command line with show mode: process handle or 0")      \
  X(75, FnEnviron, "E", "string: the value of an environment variable")                      \
  X(76, FnFindFirst, "EE", "string: first match of pattern with attribute mask")             \
  X(77, FnFindNext, "", "string: next match of the search")                                  \
  X(78, FnFoundName, "", "string: name of the most recent match")                            \
  X(79, FnFoundTime, "", "string: last-write time of the match as H:MM")                     \
  X(80, FnFoundSize, "", "number: size of the most recent match")                            \
  X(81, FnFoundAttr, "", "number: attributes of the most recent match")                      \
  X(82, FnFoundShortName, "", "string: 8.3 name of the most recent match")                   \
  X(83, FnFoundDate, "", "string: last-write date of the match as M-D-YYYY")                 \
  X(84, FnFoundStamp, "", "number: packed DOS date and time of the match")                   \
  X(93, FnAddressOf, "*", "number: address of a variable's storage (b form, w number, ...)") \
  X(94, FnPeekText, "E", "string: zero-terminated text at a memory address")                 \
  X(97, FnPortInWord, "E", "number: 16 bits read from an I/O port")                          \
  X(99, FnPortInByte, "E", "number: 8 bits read from an I/O port")                           \
  X(105, FnCursorHandle, "E", "number: handle of screen cursor truncated n")                 \
  X(106, FnCallback, "pb", "number: callback entry for n arguments, registering p")          \
  X(108, FnLibraryHandle, "E", "number: module handle of a loaded library, or 0")            \
  X(111, FnCompareMemory, "EEE", "number: -1 when n bytes at p1 and p2 are equal")           \
  X(113, FnMouseX, "", "number: the mouse pointer's screen X")                               \
  X(114, FnMouseY, "", "number: the mouse pointer's screen Y")                               \
  /* Console input */                                                                        \
  X(7, FnInKey, "", "string: the next key press, without waiting")                           \
  X(35, FnLineInput, "", "string: one line of standard input (and its number)")              \
  X(43, FnCursorColumn, "E", "number: the console cursor's column (argument ignored)")       \
  X(44, FnCursorRow, "", "number: the console cursor's row")                                 \
  X(45, FnPeekScreen, "E", "number: screen byte at truncated offset")                        \
  X(58, FnScreenColumns, "", "number: 80")                                                   \
  X(59, FnScreenRows, "", "number: 25")                                                      \
  X(60, FnPeekPage, "EE", "number: byte of screen page p at offset o")                       \
  X(87, FnReadInput, "E", "string: one read of at most rounded n bytes of standard input")   \
  X(115, FnReadCell, "EEE", "number: character or attribute of a screen cell")               \
  /* Program state */                                                                        \
  X(10, FnVarArgCount, "", "number: numbers passed by the last variable-argument call")      \
  X(11, FnVarArgStringCount, "", "number: strings passed by it")                             \
  X(12, FnVarArgNumber, "E", "number: VarArgNumbers entry n")                                \
  X(13, FnVarArgString, "E", "string: VarArgStrings entry n")                                \
  X(46, FnArgumentNumber, "E", "number: numeric ArgumentSlot n of area CallDepth")           \
  X(47, FnArgumentString, "E", "string: string ArgumentSlot n of area CallDepth")            \
  X(51, FnValueA, "", "ValueRegisterA, of the registers' kind")                              \
  X(52, FnValueB, "", "ValueRegisterB, of the registers' kind")                              \
  X(54, FnLowerBound, "*", "number: lower bound (array reference, E dimension)")             \
  X(55, FnUpperBound, "*", "number: upper bound (array reference, E dimension)")             \
  X(69, FnReadData, "", "the next constant data item, as string and number")                 \
  X(88, FnChoose, "EEE", "a when c is not 0, else b; both are evaluated")                    \
  X(90, FnResource, "E", "number: CodeStream position of resource n, or 0")                  \
  X(91, FnResourceCount, "", "number: ResourceCount")                                        \
  X(92, FnFixedLength, "w", "number: declared length of fixed-length string w")              \
  X(96, FnNumberOf, "E", "number: the number output of x")                                   \
  X(107, FnVariantKind, "*", "number: 0 integer, 1 float, 2 text (variant reference)")       \
  X(112, FnFunctionResult, "b", "the FunctionResult: b != 0 its number, else its string")

enum FunctionCode : uint8_t {
#define CARRIER_FUNCTION_ENUM(code, name, operands, result) name = code,
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_ENUM)
#undef CARRIER_FUNCTION_ENUM
};

// Every code from 0 to 115 except 61 and 62 has a row.
inline constexpr int kFunctionCount = 0
#define CARRIER_FUNCTION_COUNT(code, name, operands, result) +1
    CARRIER_FUNCTIONS(CARRIER_FUNCTION_COUNT)
#undef CARRIER_FUNCTION_COUNT
    ;
static_assert(kFunctionCount == 114, "one row for every function code 0..115 except 61, 62");

const CodeInfo& functionInfo(uint8_t code);

}  // namespace carrier
