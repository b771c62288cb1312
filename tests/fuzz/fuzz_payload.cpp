// libFuzzer target: every input is a whole code payload, run on a fresh
// Runtime the way a bound program runs, but fenced in: a statement budget,
// a smaller memory budget, no process starts, loopback sockets only, empty
// standard input, output into strings, a scratch working directory that is
// emptied before each input so that relative file statements neither escape
// nor pile up, and pauses that return at once (a program may ask to sleep
// for hours; that is its right, but no use to a fuzzer).
//
// Built with CARRIER_FUZZ_DIFFERENTIAL it is the differential target: each
// input runs with the byte interpreter and with the translated blocks, and
// any difference in the output, the status, the error or the stores aborts.
#include <dirent.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "platform/paths.h"
#include "image/program.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "support/errors.h"
#include "statements/system.h"

namespace {

// Statements one input may run: enough for loops to do real work, small
// enough that thousands of inputs run each second.
constexpr int64_t kStepBudget = 20000;

// Memory the stores of one input may take. Evaluation copies values (a
// string read from a store, its padded form, the stack slots), so the
// process needs a few times this; well below the fuzzer's RSS limit.
constexpr int64_t kMemoryBudget = int64_t{256} << 20;

std::string scratchDirectory;

// True while an input runs: only the program's pauses are skipped, never
// the fuzzer's own.
std::atomic<bool> runningInput{false};

struct RunningInput {
  RunningInput() { runningInput = true; }
  ~RunningInput() { runningInput = false; }
};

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
  return 0;
}

namespace {

// What one run of an input leaves that a program or its user can see.
struct Outcome {
  bool loaded = false;
  int status = 0;
  std::string out;
  std::string err;
  std::vector<std::string> stores;  // every numeric stream's bytes
  std::vector<std::string> strings;
  uint64_t scratch = 0;  // the bits of ScratchResult's number
  std::string scratchText;
  int64_t stepsLeft = 0;
  bool nativeStackEnded = false;  // the stack guard raised

  bool operator==(const Outcome& other) const {
    return loaded == other.loaded && status == other.status && out == other.out &&
           err == other.err && stores == other.stores && strings == other.strings &&
           scratch == other.scratch && scratchText == other.scratchText &&
           stepsLeft == other.stepsLeft;
  }
};

// translate: 1 or 0 sets the mode, -1 keeps the engine's default.
Outcome runInput(const uint8_t* data, size_t size, int translate) {
  using namespace carrier;
  resetScratch();
  RunningInput running;

  StringSink out;
  StringSink err;
  StringSource in;
  Runtime rt({&out, &err, &in});
  if (translate >= 0) rt.translate = translate != 0;
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.loopbackOnly = true;
  rt.system.memory.refuseWrites(true);  // no raw writes into the engine's own memory
  rt.policy.socketWaitMs = 0;  // blocking socket calls never wait
  rt.policy.socketLimit = 64;  // and a loop of server opens stays small
  rt.policy.stepBudget = kStepBudget;
  rt.stepsLeft = kStepBudget;
  rt.stores.budget.limit = kMemoryBudget;
  rt.commandLine.push_back("/fuzz/program");

  Outcome outcome;
  bool runMainStream = false;
  try {
    runMainStream = loadPayload(rt, std::vector<uint8_t>(data, data + size));
  } catch (const EngineError&) {
    return outcome;  // a malformed image is reported and nothing runs
  }
  outcome.loaded = true;
  // Reports escaping program errors itself; anything else that escapes is
  // an engine fault and should stop the fuzzer.
  outcome.status = runLoadedProgram(rt, runMainStream);
  rt.flushOutput();
  outcome.out = out.text;
  outcome.err = err.text;
  for (const auto* scope : {&rt.stores.globals.numeric, &rt.stores.elements.numeric}) {
    for (const ByteStream& stream : *scope)
      outcome.stores.emplace_back(reinterpret_cast<const char*>(stream.data()),
                                  static_cast<size_t>(stream.size()));
  }
  outcome.strings = rt.stores.globals.strings;
  outcome.strings.insert(outcome.strings.end(), rt.stores.elements.strings.begin(),
                         rt.stores.elements.strings.end());
  std::memcpy(&outcome.scratch, &rt.scratch.number, 8);
  outcome.scratchText = rt.scratch.text;
  outcome.stepsLeft = rt.stepsLeft;
  outcome.nativeStackEnded = rt.stack.trips() > 0;
  return outcome;
}

// The first of the outcomes' differences, for the report.
[[maybe_unused]] const char* firstDifference(const Outcome& a, const Outcome& b) {
  if (a.loaded != b.loaded) return "loading";
  if (a.status != b.status) return "exit status";
  if (a.out != b.out) return "standard output";
  if (a.err != b.err) return "standard error";
  if (a.stores != b.stores) return "numeric stores";
  if (a.strings != b.strings) return "string stores";
  if (a.scratch != b.scratch || a.scratchText != b.scratchText) return "ScratchResult";
  if (a.stepsLeft != b.stepsLeft) return "statements run";
  return "nothing";
}

}  // namespace

#ifdef CARRIER_FUZZ_DIFFERENTIAL

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Outcome bytes = runInput(data, size, 0);
  Outcome blocks = runInput(data, size, 1);
  if (blocks == bytes) return 0;
  // How deep the native stack lets calls nest is the build's, not the
  // program's; the modes' frames differ in size.
  if (bytes.nativeStackEnded || blocks.nativeStackEnded) return 0;
  // A program that reads the clock, the environment or the file system may
  // differ between any two runs: only a difference that the byte
  // interpreter does not show against itself, and that the translated
  // blocks show again, is a fault.
  Outcome bytesAgain = runInput(data, size, 0);
  if (!(bytesAgain == bytes)) return 0;
  Outcome blocksAgain = runInput(data, size, 1);
  if (blocksAgain == bytes) return 0;
  std::fprintf(stderr, "fuzz_differential: the modes differ in %s\n--- bytes\n%s%s--- blocks\n%s%s",
               firstDifference(bytes, blocks), bytes.out.c_str(), bytes.err.c_str(),
               blocks.out.c_str(), blocks.err.c_str());
  std::abort();
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The engine's default mode, as a bound program runs.
  runInput(data, size, -1);
  return 0;
}

#endif
