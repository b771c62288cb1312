// Process-wide settings made once at the start of an engine executable.
#pragma once

#include <cstdint>
#include <string>

namespace carrier {

// Heap blocks from the low brk heap only (program-visible addresses fit 32
// bits), SIGPIPE and SIGXFSZ ignored (a write to a closed pipe or socket, or
// past the file-size limit, is an error value), and room for deep native recursion.
void prepareProcess();

// The lowest address the calling thread's stack may grow down to: its
// mapped extent, or failing that the stack size limit (8 MiB when
// unlimited) below the caller.
uintptr_t threadStackEnd();

// The absolute path of the running executable.
std::string ownExecutablePath();

// The absolute form of a path (relative to the current directory).
std::string absolutePath(const std::string& path);

}  // namespace carrier
