// The file-system, environment and system functions: the command line, the
// environment, files and directories, the directory search, starting
// programs, raw memory and I/O ports, and variable addresses.
#pragma once

#include "expr/evaluator.h"

namespace carrier {

// Command line and environment
void fnArgCount(Runtime& rt, Evaluation& ev);    // number of arguments
void fnArg(Runtime& rt, Evaluation& ev);         // E n: entry n, "" outside the list
void fnEnviron(Runtime& rt, Evaluation& ev);     // E name: its value, "" when unset
void fnCurrentDir(Runtime& rt, Evaluation& ev);  // the current directory
// Files, directories and the directory search
void fnFileExists(Runtime& rt, Evaluation& ev);  // E path: 1 for an existing file
void fnDirExists(Runtime& rt, Evaluation& ev);   // E path: 1 for an existing directory
void fnFindFirst(Runtime& rt, Evaluation& ev);   // E pattern, E mask: first match or ""
void fnFindNext(Runtime& rt, Evaluation& ev);    // next match or ""
void fnFoundName(Runtime& rt, Evaluation& ev);
void fnFoundTime(Runtime& rt, Evaluation& ev);  // H:MM, local time
void fnFoundSize(Runtime& rt, Evaluation& ev);
void fnFoundAttr(Runtime& rt, Evaluation& ev);
void fnFoundShortName(Runtime& rt, Evaluation& ev);
void fnFoundDate(Runtime& rt, Evaluation& ev);   // M-D-YYYY, of the UTC time
void fnFoundStamp(Runtime& rt, Evaluation& ev);  // packed DOS date and time, local
// Process
void fnIsConsole(Runtime& rt, Evaluation& ev);
void fnStdInHandle(Runtime& rt, Evaluation& ev);
void fnStdOutHandle(Runtime& rt, Evaluation& ev);
void fnExec(Runtime& rt, Evaluation& ev);  // E command line, E show: handle or 0
// Memory and ports
void fnAddressOf(Runtime& rt, Evaluation& ev);      // b form, w number, b type, [subs]
void fnPeekText(Runtime& rt, Evaluation& ev);       // E address: zero-terminated text
void fnCompareMemory(Runtime& rt, Evaluation& ev);  // E p1, E p2, E n: -1 when equal
void fnPortInWord(Runtime& rt, Evaluation& ev);     // E port
void fnPortInByte(Runtime& rt, Evaluation& ev);     // E port

}  // namespace carrier
