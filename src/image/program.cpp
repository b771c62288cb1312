#include "image/program.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "exec/events.h"
#include "exec/executor.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/terminal/console_host.h"
#include "statements/system.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr uint8_t kSkippedTag = 10;
constexpr uint8_t kResourceTag = 18;

// Reads exactly size bytes at offset, or raises the stream read error.
void readExactly(int fd, uint64_t offset, void* into, size_t size) {
  if (readFullyAt(fd, offset, into, size).count != size) errors::readError();
}

void reportError(Runtime& rt, const EngineError& error, const ErrorPlaces* places = nullptr) {
  try {
    rt.flushOutput();
  } catch (const EngineError&) {
    // The report below matters more than output that cannot be written.
  } catch (const std::exception&) {
  }
  rt.console.restoreTerminal();  // the report appears on a terminal in its own modes
  if (rt.io.err != nullptr) {
    std::string line = error.report() + "\n";
    if (places != nullptr) line += errorPlaces(rt.code, error, *places);
    rt.io.err->writeBytes(line.data(), line.size());
  }
}

}  // namespace

bool readPayloadFile(const std::string& path, std::vector<uint8_t>& payload) {
  FileHandle file = openFile(path, FileAccess::Read);
  if (!file.isOpen()) errors::readError();
  int64_t bytes = fileSize(file.fd());
  if (bytes < 4) errors::readError();
  auto total = static_cast<uint64_t>(bytes);
  uint32_t length = 0;
  uint8_t trailer[4];
  readExactly(file.fd(), total - 4, trailer, 4);
  length = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) | (uint32_t{trailer[3]} << 24);
  if (length == 0) return false;
  if (length > total - 4) errors::readError();
  payload.resize(length);
  readExactly(file.fd(), total - 4 - length, payload.data(), length);
  return true;
}

bool loadPayload(Runtime& rt, std::vector<uint8_t> payload) {
  CodeStream& code = rt.code;
  code.assign(std::move(payload));
  ProgramImage& image = rt.image;
  // A record length that does not move the cursor forward would index the
  // same bytes for ever: such an image is malformed and runs nothing.
  auto advanced = [&](CodePosition tagAt) { return code.position() > tagAt; };

  CodePosition tagAt = code.position();
  uint8_t tag = code.readByte();
  while (tag == kSkippedTag) {
    int32_t length = code.readInt();
    code.skip(static_cast<int64_t>(length) - 4);
    if (!advanced(tagAt)) return false;
    tagAt = code.position();
    tag = code.readByte();
  }
  image.resourceCount = 0;
  while (tag == kResourceTag) {
    if (image.resourceCount == ProgramImage::kMaxResources) raiseError(ErrorText::TooManyResources);
    image.resourceTable[image.resourceCount++] = static_cast<int32_t>(code.position());
    int32_t length = code.readInt();
    code.skip(length);
    if (!advanced(tagAt)) return false;
    tagAt = code.position();
    tag = code.readByte();
  }
  // The tag just read opens the data record, whatever its value.
  int32_t length = code.readInt();
  image.dataBase = image.dataCursor = code.position();
  code.skip(static_cast<int64_t>(length) - 4);
  return code.position() < code.size() - 4;
}

void shutdown(Runtime& rt) {
  rt.printer.close();
  rt.flushOutput();
}

int runLoadedProgram(Runtime& rt, bool runMainStream, const ErrorPlaces* places) {
  CurrentRuntimeScope running(rt);  // callbacks and signal handlers find the program here
  // The places of an error are the byte interpreter's statement positions.
  if (places != nullptr || traceRequested()) rt.translate = false;
  try {
    if (runMainStream) RunStatements(rt);
    shutdown(rt);
    return 0;
  } catch (const EngineError& error) {
    reportError(rt, error, places);
    return 1;
  } catch (const std::bad_alloc&) {
    // Memory the program asked for and the system refused: reported like
    // every other error that ends the program.
    reportError(rt, makeError(ErrorText::OutOfMemory));
    return 1;
  } catch (const std::length_error&) {
    reportError(rt, makeError(ErrorText::OutOfMemory));
    return 1;
  } catch (const ProgramExit& exit) {
    try {
      rt.flushOutput();
    } catch (const EngineError&) {
    }
    return exit.status;
  }
}

int runProgramFile(Runtime& rt, const std::string& path, const ErrorPlaces* places) {
  // CARRIER_UNSAFE_MEMORY=1 lets raw writes reach memory the program got
  // from elsewhere (a library's buffers), at the risk of the engine's own.
  if (const char* unsafe = std::getenv("CARRIER_UNSAFE_MEMORY");
      unsafe && std::string(unsafe) == "1")
    rt.system.memory.allowForeignWrites(true);
  std::vector<uint8_t> payload;
  bool runMainStream = false;
  try {
    // An empty payload ends the process at once: no statement, no shutdown.
    if (!readPayloadFile(path, payload)) return 0;
    runMainStream = loadPayload(rt, std::move(payload));
  } catch (const EngineError& error) {
    reportError(rt, error);
    return 1;
  }
  return runLoadedProgram(rt, runMainStream, places);
}

}  // namespace carrier
