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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

  bool runMainStream = false;
  try {
    runMainStream = loadPayload(rt, std::vector<uint8_t>(data, data + size));
  } catch (const EngineError&) {
    return 0;  // a malformed image is reported and nothing runs
  }
  // Reports escaping program errors itself; anything else that escapes is
  // an engine fault and should stop the fuzzer.
  runLoadedProgram(rt, runMainStream);
  return 0;
}
