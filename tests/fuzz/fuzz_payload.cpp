// libFuzzer target: every input is a whole code payload, run on a fresh
// fenced Runtime the way a bound program runs (fuzz_harness.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime.h"
#include "fuzz_harness.h"
#include "image/program.h"
#include "platform/stdio.h"
#include "support/errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  carrier::fuzz::initializeFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace carrier;
  fuzz::resetScratchDirectory();
  fuzz::RunningInput running;

  StringSink out;
  StringSink err;
  StringSource in;
  Runtime rt({&out, &err, &in});
  fuzz::fenceRuntime(rt);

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
