#include "asm/program_file.h"

#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_setup.h"

namespace carrier::tools {
namespace {

std::string systemError(const std::string& what, const std::string& path, int error) {
  return what + " '" + path + "': " + std::strerror(error);
}

}  // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
  FileBytes file = carrier::readWholeFile(path);
  if (file.error != 0)
    throw ToolError(systemError(file.openFailed ? "cannot open" : "cannot read", path, file.error));
  return std::move(file.bytes);
}

std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& file, const std::string& path) {
  if (file.size() < 4) throw ToolError("'" + path + "' is too short to end with a payload trailer");
  size_t end = file.size() - 4;
  uint32_t length = file[end] | (file[end + 1] << 8) | (file[end + 2] << 16) |
                    (static_cast<uint32_t>(file[end + 3]) << 24);
  if (length > end)
    throw ToolError("'" + path + "': the trailer names a payload of " + std::to_string(length) +
                    " bytes, but only " + std::to_string(end) + " bytes precede it");
  return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(end - length),
                              file.begin() + static_cast<std::ptrdiff_t>(end));
}

std::vector<uint8_t> withTrailer(const std::vector<uint8_t>& payload) {
  if (payload.size() > UINT32_MAX) throw ToolError("the payload is larger than 4 GiB");
  std::vector<uint8_t> bytes = payload;
  auto length = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
  return bytes;
}

std::vector<uint8_t> bindProgram(const std::vector<uint8_t>& engine,
                                 const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes = engine;
  std::vector<uint8_t> tail = withTrailer(payload);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
  std::string temporary = path + ".tmp" + std::to_string(processId());
  // The umask takes its share of the permissions.
  FileHandle file = openFile(temporary, FileAccess::Write,
                             {.create = true, .permissions = executable ? 0777u : 0666u});
  if (!file.isOpen()) throw ToolError(systemError("cannot create", temporary, file.error()));
  IoResult written = writeAll(file.fd(), bytes.data(), bytes.size());
  if (written.failed()) {
    file.close();
    deleteFile(temporary);
    throw ToolError(systemError("cannot write", temporary, written.error));
  }
  int error = file.close();
  if (error == 0) error = replaceFile(temporary, path);
  if (error != 0) {
    deleteFile(temporary);
    throw ToolError(systemError("cannot write", path, error));
  }
}

std::string ownDirectory() {
  std::string path = ownExecutablePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace carrier::tools
