// libFuzzer target: every input is a whole program file (engine bytes, a
// payload and the 4-byte trailer that gives its length), written to the
// scratch directory and run through the entry a started program uses, so
// the loader's trailer and record checks are fuzzed too.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/runtime.h"
#include "fuzz_harness.h"
#include "image/program.h"
#include "platform/stdio.h"

namespace {

bool writeProgramFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  while (size > 0 && written) {
    ssize_t put = ::write(fd, data, size);
    written = put > 0;
    if (written) {
      data += put;
      size -= static_cast<size_t>(put);
    }
  }
  return ::close(fd) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  carrier::fuzz::initializeFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace carrier;
  fuzz::resetScratchDirectory();
  // Outside the directory the program sees, so it cannot rewrite itself.
  std::string path = fuzz::scratchPath() + ".program";
  if (!writeProgramFile(path, data, size)) return 0;
  fuzz::RunningInput running;

  StringSink out;
  StringSink err;
  StringSource in;
  Runtime rt({&out, &err, &in});
  fuzz::fenceRuntime(rt);
  runProgramFile(rt, path);
  ::unlink(path.c_str());
  return 0;
}
