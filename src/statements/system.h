// The system and process statements, and the engine-wide state that they
// and the system functions share: the checked raw memory, the started
// programs and the directory-search record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace carrier {

class Runtime;

// What the system statements and functions keep between calls.
struct SystemState {
  CheckedMemory memory;    // raw memory at program-given addresses
  ProcessTable processes;  // programs started by this run
  DirectorySearch search;  // the search record of the search functions
};

void execSleep(Runtime& rt);           // E seconds: flush output, pause
void execTerminate(Runtime& rt);       // end the program at once
void execRunWait(Runtime& rt);         // E command line: start, wait for the end
void execRun(Runtime& rt);             // E command line: start, do not wait
void execCopyMemory(Runtime& rt);      // E target, E source, E count
void execFillMemory(Runtime& rt);      // E address, E value, E count
void execPortOutWord(Runtime& rt);     // E port, E value (low 16 bits)
void execPortOutByte(Runtime& rt);     // E port, E value (low 8 bits)
void execSetEnvironment(Runtime& rt);  // E "name=value" (or "name value")
void execSetArgument(Runtime& rt);     // E index, E text

// Sets a variable of the process environment from "name=value", or from
// "name value" when the text has no "="; a text with neither, or an empty
// name, changes nothing.
void setEnvironmentFromText(const std::string& text);

// Starts a program for a run statement or function: output flushed first,
// refused (0) when the run may not start processes. Returns the child's
// handle or 0.
int32_t startProgram(Runtime& rt, const std::string& commandLine);

}  // namespace carrier
