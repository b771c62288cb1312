// Program files: the payload found through the 4-byte trailer at the end of
// a file (a bound program, a program built for Windows, or a bare payload
// with its trailer), and binding a payload to the engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace carrier::tools {

// A file that cannot be read or written, or holds no payload.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> readWholeFile(const std::string& path);

// The payload the trailer names (empty for a trailer of 0).
std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& file, const std::string& path);

// payload + trailer, and engine + payload + trailer.
std::vector<uint8_t> withTrailer(const std::vector<uint8_t>& payload);
std::vector<uint8_t> bindProgram(const std::vector<uint8_t>& engine,
                                 const std::vector<uint8_t>& payload);

// Writes through a temporary file and a rename, so a failed write leaves
// no half file; executable files get the run bits the umask allows.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool executable);

// The directory of the running executable.
std::string ownDirectory();

}  // namespace carrier::tools
