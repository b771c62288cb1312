// The statement vocabulary: top-level opcodes and the sub-statements of
// opcode 0, each defined once with its operand layout and effect. The
// assembler and the disassembler take their names from these rows.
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
#pragma once

#include <cstdint>

namespace carrier {

// X(code, Name, operands, effect)
#define CARRIER_OPCODES(X)                                                              \
  X(0, OpStatement, "*", "b subcode, then the sub-statement's operands")                \
  X(1, OpAssignGlobal, "bwE", "store E into global scalar w of ValueType b")            \
  X(3, OpAssignGlobalElement, "bwSE", "store E into element S of global array w")       \
  X(8, OpSetMember, "*", "b kind, w object, b member: MemberWrite reads the rest")      \
  X(11, OpReturn, "", "leave the current call level and end this run")                  \
  X(12, OpAssignParameter, "*", "b kind, then the kind's form: store into a parameter") \
  X(14, OpSetResult, "E", "set the FunctionResult")                                     \
  X(29, OpSetElementMember, "*", "MemberWrite on an element of an array of objects")    \
  X(34, OpEndBlock, "", "end this run")                                                 \
  X(37, OpRecord, "*", "b form: 0 record declaration, 63 record field store")           \
  X(38, OpAssignRecordElementField, "*", "store into a field of a record-array element") \
  X(40, OpCopyRecord, "*", "copy a whole record into a record")                         \
  X(41, OpCopyRecordElement, "*", "copy a whole record into a record-array element")    \
  X(42, OpAssignLocal, "bwE", "store E into local scalar w of the current CallFrame")

// X(code, Name, operands, effect)
#define CARRIER_SUBSTATEMENTS(X)                                                         \
  X(0, SubDeclare, "*", "b keep, b shape (1 single, 3 array), then the shape's form")    \
  X(1, SubShowMessage, "E", "show the text in the message dialog")                       \
  X(2, SubPrint, "Eb", "write E to the console; b != 11 ends the line")                  \
  X(3, SubCall, "*", "b n, p target, n argument items, post-call check")                 \
  X(4, SubJumpIfFalse, "Ed", "jump by d when E is 0")                                    \
  X(5, SubJump, "d", "jump by d")                                                        \
  X(6, SubExitCall, "", "leave the current call level early")                            \
  X(7, SubCountLoopBegin, "bbwEEEd", "scope, ValueType, variable, start, limit, step, d") \
  X(8, SubCountLoopNext, "d", "step a counting loop")                                    \
  X(10, SubConsoleColour, "*", "m [E foreground] m [E background]")                      \
  X(11, SubMoveCursor, "*", "marker-led row, column and cursor size")                    \
  X(12, SubClearScreen, "", "clear the console")                                         \
  X(13, SubSleep, "E", "pause E seconds")                                                \
  X(14, SubTerminate, "", "end the process at once")                                     \
  X(15, SubCallVarArgs, "bpL", "call p with a variable argument list")                   \
  X(16, SubCountLoopExit, "d", "leave a counting loop")                                  \
  X(17, SubLocalCall, "d", "push the return position, jump")                             \
  X(18, SubLocalReturn, "", "pop a local return position and jump back")                 \
  X(19, SubCallExternal, "*", "external procedure call record, post-call check")         \
  X(20, SubCallExternalFunction, "*", "external function call record, post-call check")  \
  X(21, SubChoiceBegin, "bE", "open a choice statement on register b")                   \
  X(22, SubChoiceTest, "*", "b item count, items, d distance")                           \
  X(23, SubChoiceEnd, "", "close the choice statement")                                  \
  X(24, SubSeedRandom, "m", "seed the random generator (clock when absent)")             \
  X(25, SubConsoleTitle, "E", "console window title")                                    \
  X(26, SubMouseCursor, "E", "the application's mouse cursor")                           \
  X(27, SubChangeDir, "E", "change the current directory")                               \
  X(28, SubChangeDrive, "E", "change the current drive")                                 \
  X(29, SubMakeDir, "E", "create a directory")                                           \
  X(30, SubRemoveDir, "E", "remove a directory")                                         \
  X(31, SubDeleteFile, "E", "delete a file")                                             \
  X(32, SubRunWait, "E", "run a program and wait for it")                                \
  X(33, SubRun, "E", "start a program")                                                  \
  X(34, SubRenameFile, "EE", "rename a file")                                            \
  X(35, SubPageCopy, "EE", "copy console screen pages")                                  \
  X(36, SubPokeScreen, "EE", "write a console screen byte")                              \
  X(37, SubPlaySound, "EE", "play or stop a sound file")                                 \
  X(38, SubProcessMessages, "", "process pending window messages")                       \
  X(41, SubMessageBox, "EEE", "message box, result discarded")                           \
  X(42, SubRemoveMessage, "EE", "remove one pending message")                            \
  X(43, SubCopyMemory, "EEE", "copy E3 bytes from address E2 to address E1")             \
  X(44, SubMessageDialog, "EEEE", "message dialog, result discarded")                    \
  X(45, SubStoreValueA, "E", "set ValueRegisterA")                                       \
  X(46, SubStoreValueB, "E", "set ValueRegisterB")                                       \
  X(47, SubSendMessage, "EEEE", "send a window message")                                 \
  X(48, SubPostMessage, "EEEE", "post a window message")                                 \
  X(49, SubPrintPage, "EEb", "write to a console screen page or the console")            \
  X(50, SubPokePage, "EEE", "write a screen-page byte")                                  \
  X(51, SubPortOutWord, "EE", "write 16 bits to an I/O port")                            \
  X(52, SubCallAddress, "*", "b n, E target, n argument items")                          \
  X(53, SubCallAddressVarArgs, "bEL", "computed-position call, variable argument list")  \
  X(54, SubPrintPrinter, "Eb", "write to the printer")                                   \
  X(55, SubClosePrinter, "", "finish the printer output")                                \
  X(56, SubResizeArray, "*", "b, dimension list, b preserve, b type or kind, w array")   \
  X(57, SubRestoreData, "i", "DataCursor = DataBase + i")                                \
  X(58, SubSetEnvironment, "E", "set an environment variable from name=value")           \
  X(59, SubPrintStdOut, "Eb", "write to standard output without buffering")             \
  X(60, SubSetDecimalSeparator, "E", "set the decimal separator")                        \
  X(61, SubSaveResource, "EE", "write the resource at position E1 to file E2")           \
  X(62, SubSetArgument, "EE", "replace a command-line argument")                         \
  X(64, SubSortArray, "*", "first element, last element, E order")                       \
  X(65, SubPortOutByte, "EE", "write 8 bits to an I/O port")                             \
  X(66, SubFillArray, "bwL", "store successive elements from the start of an array")     \
  X(67, SubLoadCursor, "EE", "register a mouse cursor")                                  \
  X(68, SubRawKeys, "b", "console raw-key mode")                                         \
  X(69, SubTone, "EE", "sound a tone for E2 ticks")                                      \
  X(70, SubReleaseLibrary, "E", "forget a loaded library")                               \
  X(71, SubPlayResource, "wE", "play a sound resource")                                  \
  X(72, SubFillMemory, "EEE", "fill E3 bytes at address E1 with byte E2")

enum Opcode : uint8_t {
#define CARRIER_OPCODE_ENUM(code, name, operands, effect) name = code,
  CARRIER_OPCODES(CARRIER_OPCODE_ENUM)
#undef CARRIER_OPCODE_ENUM
};

enum SubCode : uint8_t {
#define CARRIER_SUB_ENUM(code, name, operands, effect) name = code,
  CARRIER_SUBSTATEMENTS(CARRIER_SUB_ENUM)
#undef CARRIER_SUB_ENUM
};

// One row of a vocabulary table; name is null for codes without a meaning.
struct CodeInfo {
  const char* name = nullptr;
  const char* operands = nullptr;
  const char* effect = nullptr;
};

const CodeInfo& opcodeInfo(uint8_t code);
const CodeInfo& subCodeInfo(uint8_t code);

}  // namespace carrier
