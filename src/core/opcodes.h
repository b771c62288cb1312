// The statement vocabulary: top-level opcodes and the sub-statements of
// opcode 0, each defined once with its operand layout, its flags, its
// handler and its effect. The executor's dispatch tables, the assembler and
// the disassembler are all generated from these rows.
//
// Operand layout letters (read left to right, back to back):
//   b  one byte                      w  16-bit little-endian number
//   d  32-bit relative jump distance (target = position after it + distance)
//   p  32-bit absolute code position (a call target or handler position)
//   i  32-bit signed integer          E  one expression, ended by its token 11
//   m  marker byte: 11 = absent, anything else = present and an E follows
//   L  marker-led expression list: m E m E ... ended by the marker 11
//   S  subscript list: a count byte n, then n expressions
//   *  the statement reads a form of its own (see its handler)
//
// The handler column names the routine the binding layer puts into the
// dispatch table (image/dispatch_tables.cpp); only that unit expands it, so
// the tools read the rows without linking any handler. operandsOnly<Code>
// is the handler of a row whose effect is not built: it reads the operands
// by the layout so that the cursor stays in step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace carrier {

// What the dispatch of a row must know besides its handler.
using RowFlags = uint8_t;
inline constexpr RowFlags kNoFlags = 0;
// The run the code belongs to ends after it: the executor run for a
// statement, the expression for a token.
inline constexpr RowFlags kEndsRun = 1;
// The statement or token ends with the post-call check (a byte 33 opens a
// post-call block).
inline constexpr RowFlags kPostCallCheck = 2;
// The dispatch loop performs the row itself (its flags, or the prefix it
// introduces), so the row names no handler: noHandler.
inline constexpr RowFlags kNoHandler = 4;

// The handler column of a kNoHandler row.
inline constexpr std::nullptr_t noHandler = nullptr;

// The result kind of a built-in function. Number and String have the
// values of the evaluator's ResultKind; Varies is decided when it runs.
enum class RowResult : uint8_t { Number = 0, String = 1, Varies = 2 };

// One row of a vocabulary table; name is null for codes without a meaning.
struct CodeInfo {
  const char* name = nullptr;
  const char* operands = nullptr;  // layout letters, "*" for a form of its own
  const char* effect = nullptr;
  RowFlags flags = kNoFlags;
  RowResult result = RowResult::Number;  // functions only

  constexpr bool endsRun() const { return (flags & kEndsRun) != 0; }
  constexpr bool postCallCheck() const { return (flags & kPostCallCheck) != 0; }
};

using CodeTable = std::array<CodeInfo, 256>;

// X(code, Name, operands, flags, handler, effect)
// clang-format off
#define CARRIER_OPCODES(X)                                                                                                                                 \
  X(0,  OpStatement,                "*",    kNoHandler,            noHandler,                    "b subcode, then the sub-statement's operands")           \
  X(1,  OpAssignGlobal,             "bwE",  kNoFlags,              execAssignGlobal,             "store E into global scalar w of ValueType b")            \
  X(3,  OpAssignGlobalElement,      "bwSE", kNoFlags,              execAssignElement,            "store E into element S of global array w")               \
  X(8,  OpSetMember,                "*",    kNoFlags,              execSetMember,                "b kind, w object, b member: MemberWrite reads the rest") \
  X(11, OpReturn,                   "",     kEndsRun,              execReturn,                   "leave the current call level and end this run")          \
  X(12, OpAssignParameter,          "*",    kNoFlags,              execAssignParameter,          "b kind, then the kind's form: store into a parameter")   \
  X(14, OpSetResult,                "E",    kNoFlags,              execSetResult,                "set the FunctionResult")                                 \
  X(29, OpSetElementMember,         "*",    kNoFlags,              execSetElementMember,         "MemberWrite on an element of an array of objects")       \
  X(34, OpEndBlock,                 "",     kEndsRun | kNoHandler, noHandler,                    "end this run")                                           \
  X(37, OpRecord,                   "*",    kNoFlags,              execRecord,                   "b form: 0 record declaration, 63 record field store")    \
  X(38, OpAssignRecordElementField, "*",    kNoFlags,              execAssignRecordElementField, "store into a field of a record-array element")           \
  X(40, OpCopyRecord,               "*",    kNoFlags,              execCopyRecord,               "copy a whole record into a record")                      \
  X(41, OpCopyRecordElement,        "*",    kNoFlags,              execCopyRecordElement,        "copy a whole record into a record-array element")        \
  X(42, OpAssignLocal,              "bwE",  kNoFlags,              execAssignLocal,              "store E into local scalar w of the current CallFrame")
// clang-format on

// X(code, Name, operands, flags, handler, effect)
// clang-format off
#define CARRIER_SUBSTATEMENTS(X)                                                                                                                            \
  X(0,  SubDeclare,              "*",       kNoFlags,       execDeclare,                      "b keep, b shape (1 single, 3 array), then the shape's form") \
  X(1,  SubShowMessage,          "E",       kNoFlags,       execShowMessage,                  "show the text in the message dialog")                        \
  X(2,  SubPrint,                "Eb",      kNoFlags,       execPrint,                        "write E to the console; b != 11 ends the line")              \
  X(3,  SubCall,                 "*",       kPostCallCheck, execCall,                         "b n, p target, n argument items, post-call check")           \
  X(4,  SubJumpIfFalse,          "Ed",      kNoFlags,       execJumpIfFalse,                  "jump by d when E is 0")                                      \
  X(5,  SubJump,                 "d",       kNoFlags,       execJump,                         "jump by d")                                                  \
  X(6,  SubExitCall,             "",        kEndsRun,       execExitCall,                     "leave the current call level early")                         \
  X(7,  SubCountLoopBegin,       "bbwEEEd", kNoFlags,       execCountLoopBegin,               "scope, ValueType, variable, start, limit, step, d")          \
  X(8,  SubCountLoopNext,        "d",       kNoFlags,       execCountLoopNext,                "step a counting loop")                                       \
  X(10, SubConsoleColour,        "*",       kNoFlags,       execConsoleColour,                "m [E foreground] m [E background]")                          \
  X(11, SubMoveCursor,           "*",       kNoFlags,       execMoveCursor,                   "marker-led row, column and cursor size")                     \
  X(12, SubClearScreen,          "",        kNoFlags,       execClearScreen,                  "clear the console")                                          \
  X(13, SubSleep,                "E",       kNoFlags,       execSleep,                        "pause E seconds")                                            \
  X(14, SubTerminate,            "",        kNoFlags,       execTerminate,                    "end the process at once")                                    \
  X(15, SubCallVarArgs,          "bpL",     kNoFlags,       execCallVarArgs,                  "call p with a variable argument list")                       \
  X(16, SubCountLoopExit,        "d",       kNoFlags,       execCountLoopExit,                "leave a counting loop")                                      \
  X(17, SubLocalCall,            "d",       kNoFlags,       execLocalCall,                    "push the return position, jump")                             \
  X(18, SubLocalReturn,          "",        kNoFlags,       execLocalReturn,                  "pop a local return position and jump back")                  \
  X(19, SubCallExternal,         "*",       kPostCallCheck, execCallExternal,                 "external procedure call record, post-call check")            \
  X(20, SubCallExternalFunction, "*",       kPostCallCheck, execCallExternalFunction,         "external function call record, post-call check")             \
  X(21, SubChoiceBegin,          "bE",      kNoFlags,       execChoiceBegin,                  "open a choice statement on register b")                      \
  X(22, SubChoiceTest,           "*",       kNoFlags,       execChoiceTest,                   "b item count, items, d distance")                            \
  X(23, SubChoiceEnd,            "",        kNoFlags,       execChoiceEnd,                    "close the choice statement")                                 \
  X(24, SubSeedRandom,           "m",       kNoFlags,       execSeedRandom,                   "seed the random generator (clock when absent)")              \
  X(25, SubConsoleTitle,         "E",       kNoFlags,       execConsoleTitle,                 "console window title")                                       \
  X(26, SubMouseCursor,          "E",       kNoFlags,       execMouseCursor,                  "the application's mouse cursor")                             \
  X(27, SubChangeDir,            "E",       kNoFlags,       execChangeDir,                    "change the current directory")                               \
  X(28, SubChangeDrive,          "E",       kNoFlags,       execChangeDrive,                  "change the current drive")                                   \
  X(29, SubMakeDir,              "E",       kNoFlags,       execMakeDir,                      "create a directory")                                         \
  X(30, SubRemoveDir,            "E",       kNoFlags,       execRemoveDir,                    "remove a directory")                                         \
  X(31, SubDeleteFile,           "E",       kNoFlags,       execDeleteFile,                   "delete a file")                                              \
  X(32, SubRunWait,              "E",       kNoFlags,       execRunWait,                      "run a program and wait for it")                              \
  X(33, SubRun,                  "E",       kNoFlags,       execRun,                          "start a program")                                            \
  X(34, SubRenameFile,           "EE",      kNoFlags,       execRenameFile,                   "rename a file")                                              \
  X(35, SubPageCopy,             "EE",      kNoFlags,       execPageCopy,                     "copy console screen pages")                                  \
  X(36, SubPokeScreen,           "EE",      kNoFlags,       execPokeScreen,                   "write a console screen byte")                                \
  X(37, SubPlaySound,            "EE",      kNoFlags,       operandsOnly<SubPlaySound>,       "play or stop a sound file")                                  \
  X(38, SubProcessMessages,      "",        kNoFlags,       execProcessMessages,              "process pending window messages")                            \
  X(41, SubMessageBox,           "EEE",     kNoFlags,       execMessageBox,                   "message box, result discarded")                              \
  X(42, SubRemoveMessage,        "EE",      kNoFlags,       execRemoveMessage,                "remove one pending message")                                 \
  X(43, SubCopyMemory,           "EEE",     kNoFlags,       execCopyMemory,                   "copy E3 bytes from address E2 to address E1")                \
  X(44, SubMessageDialog,        "EEEE",    kNoFlags,       execMessageDialog,                "message dialog, result discarded")                           \
  X(45, SubStoreValueA,          "E",       kNoFlags,       execStoreValueA,                  "set ValueRegisterA")                                         \
  X(46, SubStoreValueB,          "E",       kNoFlags,       execStoreValueB,                  "set ValueRegisterB")                                         \
  X(47, SubSendMessage,          "EEEE",    kNoFlags,       execSendMessage,                  "send a window message")                                      \
  X(48, SubPostMessage,          "EEEE",    kNoFlags,       execPostMessage,                  "post a window message")                                      \
  X(49, SubPrintPage,            "EEb",     kNoFlags,       execPrintPage,                    "write to a console screen page or the console")              \
  X(50, SubPokePage,             "EEE",     kNoFlags,       execPokePage,                     "write a screen-page byte")                                   \
  X(51, SubPortOutWord,          "EE",      kNoFlags,       execPortOutWord,                  "write 16 bits to an I/O port")                               \
  X(52, SubCallAddress,          "*",       kNoFlags,       execCallAddress,                  "b n, E target, n argument items")                            \
  X(53, SubCallAddressVarArgs,   "bEL",     kNoFlags,       execCallAddressVarArgs,           "computed-position call, variable argument list")             \
  X(54, SubPrintPrinter,         "Eb",      kNoFlags,       execPrintPrinter,                 "write to the printer")                                       \
  X(55, SubClosePrinter,         "",        kNoFlags,       execClosePrinter,                 "finish the printer output")                                  \
  X(56, SubResizeArray,          "*",       kNoFlags,       execResizeArray,                  "b, dimension list, b preserve, b type or kind, w array")     \
  X(57, SubRestoreData,          "i",       kNoFlags,       execRestoreData,                  "DataCursor = DataBase + i")                                  \
  X(58, SubSetEnvironment,       "E",       kNoFlags,       execSetEnvironment,               "set an environment variable from name=value")                \
  X(59, SubPrintStdOut,          "Eb",      kNoFlags,       execPrintStdOut,                  "write to standard output without buffering")                 \
  X(60, SubSetDecimalSeparator,  "E",       kNoFlags,       execSetDecimalSeparator,          "set the decimal separator")                                  \
  X(61, SubSaveResource,         "EE",      kNoFlags,       execSaveResource,                 "write the resource at position E1 to file E2")               \
  X(62, SubSetArgument,          "EE",      kNoFlags,       execSetArgument,                  "replace a command-line argument")                            \
  X(64, SubSortArray,            "*",       kNoFlags,       execSortArray,                    "first element, last element, E order")                       \
  X(65, SubPortOutByte,          "EE",      kNoFlags,       execPortOutByte,                  "write 8 bits to an I/O port")                                \
  X(66, SubFillArray,            "bwL",     kNoFlags,       execFillArray,                    "store successive elements from the start of an array")       \
  X(67, SubLoadCursor,           "EE",      kNoFlags,       execLoadCursor,                   "register a mouse cursor")                                    \
  X(68, SubRawKeys,              "b",       kNoFlags,       execRawKeys,                      "console raw-key mode")                                       \
  X(69, SubTone,                 "EE",      kNoFlags,       execTone,                         "sound a tone for E2 ticks")                                  \
  X(70, SubReleaseLibrary,       "E",       kNoFlags,       operandsOnly<SubReleaseLibrary>,  "forget a loaded library")                                    \
  X(71, SubPlayResource,         "wE",      kNoFlags,       operandsOnly<SubPlayResource>,    "play a sound resource")                                      \
  X(72, SubFillMemory,           "EEE",     kNoFlags,       execFillMemory,                   "fill E3 bytes at address E1 with byte E2")
// clang-format on

enum Opcode : uint8_t {
#define CARRIER_OPCODE_ENUM(code, name, operands, flags, handler, effect) name = code,
  CARRIER_OPCODES(CARRIER_OPCODE_ENUM)
#undef CARRIER_OPCODE_ENUM
};

enum SubCode : uint8_t {
#define CARRIER_SUB_ENUM(code, name, operands, flags, handler, effect) name = code,
  CARRIER_SUBSTATEMENTS(CARRIER_SUB_ENUM)
#undef CARRIER_SUB_ENUM
};

// The rows of a statement table by code.
#define CARRIER_STATEMENT_ROW(code, name, operands, flags, handler, effect) \
  t[code] = CodeInfo{#name, operands, effect, flags, RowResult::Number};
inline constexpr CodeTable kOpcodeRows = [] {
  CodeTable t{};
  CARRIER_OPCODES(CARRIER_STATEMENT_ROW)
  return t;
}();
inline constexpr CodeTable kSubStatementRows = [] {
  CodeTable t{};
  CARRIER_SUBSTATEMENTS(CARRIER_STATEMENT_ROW)
  return t;
}();
#undef CARRIER_STATEMENT_ROW

inline const CodeInfo& opcodeInfo(uint8_t code) {
  return kOpcodeRows[code];
}
inline const CodeInfo& subCodeInfo(uint8_t code) {
  return kSubStatementRows[code];
}

}  // namespace carrier
