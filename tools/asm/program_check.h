// What carrier-run checks before it runs a file: that it ends with a
// payload trailer, that the payload fits the file, and that what precedes
// the payload is an executable (the engine, or a program built for
// Windows). A bare payload with its trailer has nothing before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace carrier::tools {

// Empty when the file can run; otherwise one line saying what is wrong,
// starting "not a carrier program: " or "truncated: ".
std::string checkProgramFile(const std::string& path);

// The length of the executable image (ELF or PE) that the bytes begin
// with, as far as its headers say, or nothing when they begin with no
// executable. read(offset, count) gives the file's bytes (fewer at its end).
using ReadAt = std::vector<uint8_t> (*)(void* context, uint64_t offset, size_t count);
std::optional<uint64_t> executableExtent(ReadAt read, void* context);

}  // namespace carrier::tools
