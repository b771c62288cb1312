// Replacing a file's whole content so that a failure never loses the old one.
#pragma once

#include <cstddef>
#include <string>

namespace carrier {

// How a replacement ended.
enum class ReplaceResult {
  Replaced,      // the file now holds exactly the new bytes
  CannotCreate,  // no file could be made beside the target (or it cannot be replaced)
  WriteFailed,   // the bytes could not all be written (full disk, size limit, ...)
};

// Writes the bytes to a new file in the target's directory, flushes it to
// the disk and renames it over the target: until the rename the old file is
// untouched, so a full disk, a kill or an error leaves it intact. A target
// that exists keeps its permission bits; a symbolic link keeps pointing at
// the file it names, which is the one replaced.
ReplaceResult replaceFile(const std::string& path, const void* data, size_t size);

}  // namespace carrier
