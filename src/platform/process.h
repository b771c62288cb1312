// Starting other programs from a Windows command line, without a shell, and
// the standard handle numbers that programs see.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace carrier {

// A command line split the way a Windows program's start-up code splits it:
// the program name ends at the first blank unless it is quoted (backslashes
// mean nothing there); later arguments are separated by blanks, quotes group
// blanks, 2n backslashes before a quote give n backslashes and the quote
// toggles grouping, 2n + 1 give n backslashes and a literal quote, other
// backslashes are literal, and "" inside a group is a literal quote.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The program file a command line's program name names: a name with a
// directory is taken as it stands (in host form), a bare name is looked for
// in the current directory and then along PATH; a Windows suffix (".exe",
// ".com", ".bat", ".cmd") that the host file lacks is dropped. Empty when no
// executable file is found.
std::string findProgram(std::string_view name);

// Pauses the calling thread for the given milliseconds (signals do not cut
// the pause short).
void pauseMilliseconds(uint32_t milliseconds);

// Ends the process at once with the status: no destructor, no atexit
// handler and no library clean-up runs (a graphical library's among them).
[[noreturn]] void exitProcessNow(int status);

// The identifier of this process.
int processId();

// Sets (or replaces) a variable of the process environment, which started
// programs inherit. The name is non-empty, without "=" or a zero byte.
void setEnvironmentVariable(const std::string& name, const std::string& value);

// The standard handles as the numbers a program is given for them; each
// names one standard file descriptor of the process.
inline constexpr int32_t kStdInputHandle = 3;
inline constexpr int32_t kStdOutputHandle = 7;
inline constexpr int32_t kStdErrorHandle = 11;
// The descriptor of a standard handle number, or -1 for another number.
int standardHandleFd(int32_t handle);

// One started program.
struct ChildProcess {
  int32_t handle = 0;  // the number the program keeps for it
  pid_t pid = 0;
  bool ended = false;
  int exitCode = 0;  // valid once ended (128 + the signal for a killed child)
};

// The programs this run has started. Handles are never closed (a program
// may keep one for as long as it runs); ended children are collected so
// that none stays a zombie.
class ProcessTable {
 public:
  // Starts the program a Windows command line names, with the command
  // line's arguments, the engine's environment, current directory and
  // standard handles, and no other inherited descriptor. Returns the new
  // child's handle, or 0 when it cannot be started.
  int32_t start(std::string_view commandLine);
  // Starts the program named by arguments[0] (searched on PATH) with exactly
  // these arguments, nothing split or interpreted; the handle or 0.
  int32_t startArguments(std::vector<std::string> arguments);
  // Waits until the child ends; returns its exit code (-1 for an unknown handle).
  int wait(int32_t handle);
  // The child of a handle, brought up to date; null for an unknown handle.
  const ChildProcess* find(int32_t handle);
  // Collects children that have ended, without waiting.
  void reap();

 private:
  ChildProcess* lookup(int32_t handle);
  int32_t spawn(const std::string& program, std::vector<std::string>& arguments);
  std::vector<ChildProcess> children_;
  int32_t nextHandle_ = 0x100;
};

}  // namespace carrier
