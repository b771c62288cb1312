#include "asm/program_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace carrier::tools {
namespace {

uint64_t little(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return value;
}

// ELF: the furthest of the header, the program and section header tables
// and every section with file contents.
std::optional<uint64_t> elfExtent(ReadAt read, void* context, const std::vector<uint8_t>& header) {
  bool wide = header[4] == 2;
  if (header[5] != 1 || (header[4] != 1 && header[4] != 2))
    return std::nullopt;  // little-endian only
  uint64_t phoff = wide ? little(header, 0x20, 8) : little(header, 0x1C, 4);
  uint64_t shoff = wide ? little(header, 0x28, 8) : little(header, 0x20, 4);
  size_t at = wide ? 0x34 : 0x28;
  uint64_t ehsize = little(header, at, 2), phentsize = little(header, at + 2, 2),
           phnum = little(header, at + 4, 2);
  uint64_t shentsize = little(header, at + 6, 2), shnum = little(header, at + 8, 2);
  uint64_t extent = ehsize;
  if (phnum > 0) {
    extent = std::max(extent, phoff + phnum * phentsize);
    std::vector<uint8_t> table = read(context, phoff, phnum * phentsize);
    for (uint64_t k = 0; k < phnum && (k + 1) * phentsize <= table.size(); ++k) {
      size_t row = k * phentsize;
      uint64_t offset = wide ? little(table, row + 8, 8) : little(table, row + 4, 4);
      uint64_t size = wide ? little(table, row + 32, 8) : little(table, row + 16, 4);
      extent = std::max(extent, offset + size);
    }
  }
  if (shnum > 0) {
    extent = std::max(extent, shoff + shnum * shentsize);
    std::vector<uint8_t> table = read(context, shoff, shnum * shentsize);
    for (uint64_t k = 0; k < shnum && (k + 1) * shentsize <= table.size(); ++k) {
      size_t row = k * shentsize;
      if (little(table, row + 4, 4) == 8) continue;  // SHT_NOBITS: no file contents
      uint64_t offset = wide ? little(table, row + 24, 8) : little(table, row + 16, 4);
      uint64_t size = wide ? little(table, row + 32, 8) : little(table, row + 20, 4);
      extent = std::max(extent, offset + size);
    }
  }
  return extent;
}

// PE: the end of the furthest section's raw data.
std::optional<uint64_t> peExtent(ReadAt read, void* context, const std::vector<uint8_t>& header) {
  uint64_t pe = little(header, 0x3C, 4);
  std::vector<uint8_t> coff = read(context, pe, 24);
  if (coff.size() < 24 || coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) {
    // A plain MZ executable: its size is in the header (pages of 512 bytes).
    uint64_t pages = little(header, 4, 2), last = little(header, 2, 2);
    if (pages == 0) return std::nullopt;
    return (pages - (last != 0 ? 1 : 0)) * 512 + last;
  }
  uint64_t sections = little(coff, 6, 2);
  uint64_t optional = little(coff, 20, 2);
  uint64_t tableAt = pe + 24 + optional;
  std::vector<uint8_t> table = read(context, tableAt, sections * 40);
  uint64_t extent = tableAt + sections * 40;
  for (uint64_t k = 0; k < sections && (k + 1) * 40 <= table.size(); ++k)
    extent = std::max(extent, little(table, k * 40 + 20, 4) + little(table, k * 40 + 16, 4));
  return extent;
}

struct FileReader {
  std::ifstream in;
  uint64_t size = 0;
};

std::vector<uint8_t> readFileAt(void* context, uint64_t offset, size_t count) {
  auto& file = *static_cast<FileReader*>(context);
  if (offset >= file.size) return {};
  count = static_cast<size_t>(std::min<uint64_t>(count, file.size - offset));
  count = std::min<size_t>(count, 1 << 24);  // headers are small; a wild table is cut
  std::vector<uint8_t> bytes(count);
  file.in.clear();
  file.in.seekg(static_cast<std::streamoff>(offset));
  file.in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(file.in.gcount(), 0)));
  return bytes;
}

}  // namespace

std::optional<uint64_t> executableExtent(ReadAt read, void* context) {
  std::vector<uint8_t> header = read(context, 0, 64);
  if (header.size() >= 52 && header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' &&
      header[3] == 'F')
    return elfExtent(read, context, header);
  if (header.size() >= 64 && header[0] == 'M' && header[1] == 'Z')
    return peExtent(read, context, header);
  return std::nullopt;
}

std::string checkProgramFile(const std::string& path) {
  const std::string name = "'" + path + "'";
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    return "not a carrier program: " + name + " is a directory";
  FileReader file;
  file.size = std::filesystem::file_size(path, error);
  if (error) return "not a carrier program: " + name + " is not a regular file";
  file.in.open(path, std::ios::binary);
  if (!file.in) return "not a carrier program: " + name + " cannot be read";
  if (file.size == 0) return "not a carrier program: " + name + " is empty";
  if (file.size < 4)
    return "not a carrier program: " + name + " is " + std::to_string(file.size) +
           " bytes long, too short for the 4-byte payload trailer";

  std::vector<uint8_t> trailer = readFileAt(&file, file.size - 4, 4);
  uint64_t length = little(trailer, 0, 4);
  uint64_t before = file.size - 4;  // the bytes before the trailer
  std::optional<uint64_t> executable = executableExtent(readFileAt, &file);
  std::string names = "the trailer names a payload of " + std::to_string(length) + " bytes";

  if (!executable) {
    if (length == before) return {};  // a bare payload and its trailer
    return "not a carrier program: " + name +
           " is neither a payload with its trailer nor an "
           "executable with one (its last 4 bytes, read as a trailer, name a payload of " +
           std::to_string(length) + " bytes, but " + std::to_string(before) +
           " bytes precede them)";
  }
  if (*executable > file.size)
    return "truncated: " + name + ": the executable's headers say " + std::to_string(*executable) +
           " bytes, but the file holds " + std::to_string(file.size);
  if (*executable > before)
    return "not a carrier program: " + name + " is an executable without a payload after it";
  if (length > before - *executable)
    return "truncated: " + name + ": " + names + ", but only " +
           std::to_string(before - *executable) + " bytes lie between the executable (" +
           std::to_string(*executable) + " bytes) and the trailer";
  return {};
}

}  // namespace carrier::tools
