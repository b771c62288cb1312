// What the fuzz targets share: a fresh Runtime per input, fenced in (a
// budget of statements and bulk work, a smaller memory budget, no process
// starts, loopback sockets only), a scratch working directory that is
// emptied before each input so that relative file statements neither escape
// nor pile up, and pauses that return at once (a program may ask to sleep
// for hours; that is its right, but no use to a fuzzer).
#include "fuzz_harness.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "image/program.h"
#include "platform/paths.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "statements/system.h"
#include "support/errors.h"

namespace {

std::string scratchDirectory;

// True while an input runs: only the program's pauses are skipped, never
// the fuzzer's own.
std::atomic<bool> runningInput{false};

int removeEntry(const char* path, const struct stat*, int, struct FTW* walk) {
  // Depth 0 is the scratch directory itself, which stays.
  if (walk->level > 0) ::remove(path);
  return 0;
}

void removeScratch() {
  if (scratchDirectory.empty()) return;
  ::nftw(scratchDirectory.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  ::rmdir(scratchDirectory.c_str());
}

// Back into the scratch directory (a program may have changed directory,
// or removed the directory itself: "/" and ".." name it) and nothing left in
// it from the previous input.
void resetScratch() {
  if (::chdir(scratchDirectory.c_str()) != 0 &&
      (::mkdir(scratchDirectory.c_str(), 0700) != 0 || ::chdir(scratchDirectory.c_str()) != 0)) {
    ::perror("fuzz_payload: scratch directory");
    ::abort();
  }
  DIR* dir = ::opendir(".");
  bool empty = true;
  if (dir != nullptr) {
    while (dirent* entry = ::readdir(dir)) {
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
        empty = false;
        break;
      }
    }
    ::closedir(dir);
  }
  if (!empty) ::nftw(scratchDirectory.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

namespace carrier::fuzz {

void resetScratchDirectory() {
  resetScratch();
}
const std::string& scratchPath() {
  return scratchDirectory;
}

}  // namespace carrier::fuzz

// The engine's pauses (sleep statements, tones, waits) end up in these; the
// definitions here take the place of the C library's in this executable.
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
  if (runningInput) {
    if (remaining != nullptr) *remaining = timespec{};
    return 0;
  }
  return static_cast<int>(::syscall(SYS_nanosleep, request, remaining));
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request,
                               struct timespec* remaining) {
  if (runningInput) {
    if (remaining != nullptr) *remaining = timespec{};
    return 0;
  }
  // The C function returns the error number instead of setting errno.
  long result = ::syscall(SYS_clock_nanosleep, clock, flags, request, remaining);
  return result == 0 ? 0 : errno;
}

namespace carrier::fuzz {

void initializeFuzzing() {
  char pattern[] = "/tmp/carrier-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ::perror("fuzz_payload: mkdtemp");
    ::abort();
  }
  char* resolved = ::realpath(pattern, nullptr);
  scratchDirectory = resolved != nullptr ? resolved : pattern;
  ::free(resolved);
  // Every path a fuzzed program names stays inside the scratch directory.
  carrier::confinePathsTo(scratchDirectory);
  ::atexit(removeScratch);
  resetScratch();
}

RunningInput::RunningInput() {
  runningInput = true;
}
RunningInput::~RunningInput() {
  runningInput = false;
}

void fenceRuntime(Runtime& rt) {
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.allowWindowSystem = false;  // a fuzzed modal form would wait for ever
  rt.policy.endProcess = false;         // the application's terminate member ends the run only
  rt.policy.loopbackOnly = true;
  rt.policy.socketWaitMs = 0;  // blocking socket calls never wait
  rt.policy.socketLimit = 64;  // and a loop of server opens stays small
  rt.policy.stepBudget = kStepBudget;
  rt.stepsLeft = kStepBudget;
  rt.stores.budget.limit = kMemoryBudget;
  rt.commandLine.push_back("/fuzz/program");
}

}  // namespace carrier::fuzz
