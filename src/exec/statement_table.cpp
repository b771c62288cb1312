// Statement handlers by opcode and sub-statement code.
#include <array>

#include "builtins/numeric_functions.h"
#include "exec/control_flow.h"
#include "exec/declare.h"
#include "exec/calls.h"
#include "exec/executor.h"
#include "exec/records.h"
#include "core/opcodes.h"
#include "objects/members.h"
#include "statements/console.h"
#include "statements/output.h"
#include "statements/registers.h"
#include "statements/files.h"
#include "statements/sort.h"
#include "statements/system.h"

namespace carrier {
namespace {

using Table = std::array<StatementHandler, 256>;

constexpr Table makeOpcodeHandlers() {
  Table t{};
  t[OpAssignGlobal] = execAssignGlobal;
  t[OpAssignGlobalElement] = execAssignElement;
  t[OpAssignLocal] = execAssignLocal;
  t[OpReturn] = execReturn;
  t[OpAssignParameter] = execAssignParameter;
  t[OpSetResult] = execSetResult;
  t[OpRecord] = execRecord;
  t[OpAssignRecordElementField] = execAssignRecordElementField;
  t[OpCopyRecord] = execCopyRecord;
  t[OpCopyRecordElement] = execCopyRecordElement;
  t[OpSetMember] = execSetMember;
  t[OpSetElementMember] = execSetElementMember;
  return t;
}

constexpr Table makeSubStatementHandlers() {
  Table t{};
  t[SubDeclare] = execDeclare;
  t[SubResizeArray] = execResizeArray;
  t[SubFillArray] = execFillArray;
  t[SubSortArray] = execSortArray;
  t[SubCountLoopBegin] = execCountLoopBegin;
  t[SubCountLoopNext] = execCountLoopNext;
  t[SubCountLoopExit] = execCountLoopExit;
  t[SubLocalCall] = execLocalCall;
  t[SubLocalReturn] = execLocalReturn;
  t[SubChoiceBegin] = execChoiceBegin;
  t[SubChoiceTest] = execChoiceTest;
  t[SubChoiceEnd] = execChoiceEnd;
  t[SubCall] = execCall;
  t[SubExitCall] = execExitCall;
  t[SubCallVarArgs] = execCallVarArgs;
  t[SubCallAddress] = execCallAddress;
  t[SubCallAddressVarArgs] = execCallAddressVarArgs;
  t[SubCallExternal] = execCallExternal;
  t[SubCallExternalFunction] = execCallExternalFunction;
  t[SubPrint] = execPrint;
  t[SubPrintPage] = execPrintPage;
  t[SubPrintPrinter] = execPrintPrinter;
  t[SubClosePrinter] = execClosePrinter;
  t[SubPrintStdOut] = execPrintStdOut;
  t[SubSetDecimalSeparator] = execSetDecimalSeparator;
  t[SubStoreValueA] = execStoreValueA;
  t[SubStoreValueB] = execStoreValueB;
  t[SubRestoreData] = execRestoreData;
  t[SubSeedRandom] = execSeedRandom;
  // Files and directories
  t[SubChangeDir] = execChangeDir;
  t[SubChangeDrive] = execChangeDrive;
  t[SubMakeDir] = execMakeDir;
  t[SubRemoveDir] = execRemoveDir;
  t[SubDeleteFile] = execDeleteFile;
  t[SubRenameFile] = execRenameFile;
  t[SubSaveResource] = execSaveResource;
  // System and processes
  t[SubSleep] = execSleep;
  t[SubTerminate] = execTerminate;
  t[SubRunWait] = execRunWait;
  t[SubRun] = execRun;
  t[SubCopyMemory] = execCopyMemory;
  t[SubFillMemory] = execFillMemory;
  t[SubSetEnvironment] = execSetEnvironment;
  t[SubSetArgument] = execSetArgument;
  t[SubPortOutWord] = execPortOutWord;
  t[SubPortOutByte] = execPortOutByte;
  // Console screen
  t[SubConsoleColour] = execConsoleColour;
  t[SubMoveCursor] = execMoveCursor;
  t[SubClearScreen] = execClearScreen;
  t[SubConsoleTitle] = execConsoleTitle;
  t[SubPageCopy] = execPageCopy;
  t[SubPokeScreen] = execPokeScreen;
  t[SubPokePage] = execPokePage;
  t[SubRawKeys] = execRawKeys;
  t[SubTone] = execTone;
  return t;
}

constexpr Table opcodeHandlers = makeOpcodeHandlers();
constexpr Table subStatementHandlers = makeSubStatementHandlers();

}  // namespace

StatementHandler opcodeHandler(uint8_t opcode) { return opcodeHandlers[opcode]; }
StatementHandler subStatementHandler(uint8_t subcode) { return subStatementHandlers[subcode]; }

}  // namespace carrier
