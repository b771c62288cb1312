// libFuzzer target: every input is a whole code payload, run on a fresh
// fenced Runtime the way a bound program runs (fuzz_harness.h). An input of
// odd length runs on an emulated 80 x 25 terminal with its own bytes as the
// keyboard, so the terminal drawing and the key decoding are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "fuzz_harness.h"
#include "image/program.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "platform/terminal/console_host.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  carrier::fuzz::initializeFuzzing();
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
  fuzz::resetScratchDirectory();
  fuzz::RunningInput running;

  const bool onTerminal = size % 2 == 1;
  StringSink out;
  StringSink err;
  StringSource in(onTerminal ? std::string(reinterpret_cast<const char*>(data), size)
                             : std::string());
  Runtime rt({&out, &err, &in});
  fuzz::fenceRuntime(rt);
  if (onTerminal) rt.console.emulateTerminal(80, 25, true);
  if (translate >= 0) rt.translate = translate != 0;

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
