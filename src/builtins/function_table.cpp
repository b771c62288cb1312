// The built-in functions by code: the vocabulary rows and the handlers.
#include <array>
#include <string_view>

#include "builtins/console_input.h"
#include "core/functions.h"
#include "builtins/numeric_functions.h"
#include "builtins/program_state_functions.h"
#include "builtins/string_functions.h"
#include "builtins/system_functions.h"
#include "exec/executor.h"
#include "expr/evaluator.h"

namespace carrier {
namespace {

// Expands the CARRIER_FUNCTIONS list into a table indexed by function code. Codes that the list
// does not name keep an empty row, since the array starts value-initialised.
constexpr std::array<CodeInfo, 256> makeFunctionInfo() {
  std::array<CodeInfo, 256> table{};
#define CARRIER_FUNCTION_ROW(code, name, operands, result) \
  table[code] = CodeInfo{#name, operands, result};
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_ROW)
#undef CARRIER_FUNCTION_ROW
  return table;
}

// Stands before operandsOnly because that template reads its row from here.
constexpr std::array<CodeInfo, 256> functionRows = makeFunctionInfo();

// A function whose family is not built in yet still reads its operands by
// its layout, so the cursor stays in step, and gives 0 or the empty string.
template <uint8_t code>
void operandsOnly(Runtime& rt, Evaluation& ev) {
  // The code is a template parameter because a handler receives only the runtime and the
  // evaluation, so each instantiation has to know its own row.
  const CodeInfo& info = functionRows[code];
  readOperands(rt, info.operands);
  // The row's result text picks the stack: one that begins with "string" pushes an empty string,
  // and anything else pushes 0. Exactly one value is pushed either way, so the surrounding
  // expression still finds its operand.
  if (std::string_view(info.effect).starts_with("string"))
    ev.pushString({});
  else
    ev.pushNumber(0);
}

// Works in two passes whose order matters: every listed code first gets operandsOnly, then the
// assignments below replace the entries that have a real handler. Run the other way round, the
// defaults would wipe out the handlers. A new function needs both a row in the list and an
// assignment here; without the assignment it still compiles, but gives 0 or an empty string.
constexpr std::array<TokenHandler, 256> makeFunctionHandlers() {
  std::array<TokenHandler, 256> table{};
#define CARRIER_FUNCTION_DEFAULT(code, name, operands, result) table[code] = operandsOnly<code>;
  CARRIER_FUNCTIONS(CARRIER_FUNCTION_DEFAULT)
#undef CARRIER_FUNCTION_DEFAULT
  // Text
  table[FnVal] = fnVal;
  table[FnStr] = fnStr;
  table[FnLeft] = fnLeft;
  table[FnRight] = fnRight;
  table[FnMid] = fnMid;
  table[FnChr] = fnChr;
  table[FnAsc] = fnAsc;
  table[FnLen] = fnLen;
  table[FnUpper] = fnUpper;
  table[FnLower] = fnLower;
  table[FnTrimLeft] = fnTrimLeft;
  table[FnTrimRight] = fnTrimRight;
  table[FnPos] = fnPos;
  table[FnRepeat] = fnRepeat;
  table[FnSpaces] = fnSpaces;
  table[FnHex] = fnHex;
  table[FnDate] = fnDate;
  table[FnTime] = fnTime;
  table[FnDelete] = fnDelete;
  table[FnInsert] = fnInsert;
  table[FnOverwrite] = fnOverwrite;
  table[FnBin] = fnBin;
  table[FnBase] = fnBase;
  table[FnField] = fnField;
  table[FnCount] = fnCount;
  table[FnReplace] = fnReplace;
  table[FnFormatFloat] = fnFormatFloat;
  table[FnReverse] = fnReverse;
  table[FnLastPos] = fnLastPos;
  table[FnFormat] = fnFormat;
  // Numbers
  table[FnAbs] = fnAbs;
  table[FnCos] = fnCos;
  table[FnSin] = fnSin;
  table[FnTan] = fnTan;
  table[FnArcTan] = fnArcTan;
  table[FnSqrt] = fnSqrt;
  table[FnExp] = fnExp;
  table[FnLn] = fnLn;
  table[FnInt] = fnInt;
  table[FnRandom] = fnRandom;
  table[FnTimer] = fnTimer;
  table[FnSign] = fnSign;
  table[FnRound] = fnRound;
  // Shares the handler of FnInt, so a change to fnInt alters both codes.
  table[FnFix] = fnInt;
  table[FnFrac] = fnFrac;
  table[FnArcCos] = fnArcCos;
  table[FnArcSin] = fnArcSin;
  table[FnRgb] = fnRgb;
  table[FnCeil] = fnCeil;
  table[FnFloor] = fnFloor;
  // Program state
  table[FnVarArgCount] = fnVarArgCount;
  table[FnVarArgStringCount] = fnVarArgStringCount;
  table[FnVarArgNumber] = fnVarArgNumber;
  table[FnVarArgString] = fnVarArgString;
  table[FnArgumentNumber] = fnArgumentNumber;
  table[FnArgumentString] = fnArgumentString;
  table[FnValueA] = fnValueA;
  table[FnValueB] = fnValueB;
  table[FnLowerBound] = fnLowerBound;
  table[FnUpperBound] = fnUpperBound;
  table[FnReadData] = fnReadData;
  table[FnChoose] = fnChoose;
  table[FnResource] = fnResource;
  table[FnResourceCount] = fnResourceCount;
  table[FnFixedLength] = fnFixedLength;
  table[FnNumberOf] = fnNumberOf;
  table[FnVariantKind] = fnVariantKind;
  table[FnFunctionResult] = fnFunctionResult;
  // File system, environment and system
  table[FnArgCount] = fnArgCount;
  table[FnArg] = fnArg;
  table[FnEnviron] = fnEnviron;
  table[FnCurrentDir] = fnCurrentDir;
  table[FnFileExists] = fnFileExists;
  table[FnDirExists] = fnDirExists;
  table[FnFindFirst] = fnFindFirst;
  table[FnFindNext] = fnFindNext;
  table[FnFoundName] = fnFoundName;
  table[FnFoundTime] = fnFoundTime;
  table[FnFoundSize] = fnFoundSize;
  table[FnFoundAttr] = fnFoundAttr;
  table[FnFoundShortName] = fnFoundShortName;
  table[FnFoundDate] = fnFoundDate;
  table[FnFoundStamp] = fnFoundStamp;
  table[FnIsConsole] = fnIsConsole;
  table[FnStdInHandle] = fnStdInHandle;
  table[FnStdOutHandle] = fnStdOutHandle;
  table[FnExec] = fnExec;
  table[FnAddressOf] = fnAddressOf;
  table[FnPeekText] = fnPeekText;
  table[FnCompareMemory] = fnCompareMemory;
  table[FnPortInWord] = fnPortInWord;
  table[FnPortInByte] = fnPortInByte;
  // Console input
  table[FnInKey] = fnKeyText;
  // Besides its string, this handler can also deliver a number, so its effect on the evaluation is
  // wider than one push.
  table[FnLineInput] = fnReadLine;
  table[FnReadInput] = fnReadInput;
  table[FnCursorColumn] = fnCursorColumn;
  table[FnCursorRow] = fnCursorRow;
  table[FnPeekScreen] = fnPeekScreen;
  table[FnPeekPage] = fnPeekPage;
  // A handler that replaces the default also takes over reading the operands. This one evaluates
  // row, column and selector itself, in that order; reading more or fewer than the program holds
  // would leave the cursor out of step for whatever follows.
  table[FnReadCell] = fnReadCell;
  table[FnScreenColumns] = fnScreenColumns;
  table[FnScreenRows] = fnScreenRows;
  return table;
}

// Built at compile time, so the table is ready before any start-up code runs and a lookup is a
// plain array read.
constexpr std::array<TokenHandler, 256> functionHandlers = makeFunctionHandlers();

}  // namespace

// The reference points into a static table and stays valid for the whole program. An 8-bit code
// cannot exceed the 256 entries, so no range check is needed.
const CodeInfo& functionInfo(uint8_t code) { return functionRows[code]; }
// A code that has neither a list row nor an assignment returns the value-initialised entry, not
// operandsOnly.
TokenHandler builtinFunctionHandler(uint8_t code) { return functionHandlers[code]; }

}  // namespace carrier
