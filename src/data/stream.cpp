#include "data/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "support/errors.h"

namespace carrier {

// ---- Stream ----------------------------------------------------------------

void Stream::readBuffer(void* into, int64_t count) {
  if (count != 0 && read(into, count) != count) errors::readError();
}

void Stream::writeBuffer(const void* from, int64_t count) {
  if (count != 0 && write(from, count) != count) raiseError(ErrorText::WriteError);
}

int64_t Stream::copyFrom(Stream& source, int64_t count) {
  if (count == 0) {
    source.setPosition(0);
    count = source.size();
  }
  // Checked first, so that a short source copies nothing at all.
  if (count < 0 || source.size() - source.position() < count) errors::readError();
  constexpr int64_t kPiece = 0xF000;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kPiece)));
  int64_t left = count;
  while (left > 0) {
    int64_t piece = std::min(left, kPiece);
    source.readBuffer(buffer.data(), piece);
    writeBuffer(buffer.data(), piece);
    left -= piece;
  }
  return count;
}

// ---- StreamMemory ------------------------------------------------------------

bool StreamMemory::take(int64_t bytes) {
  if (bytes > limit_ - used_) return false;
  used_ += bytes;
  return true;
}

void memoryStreamError() {
  raiseError(ErrorText::StreamExpansion);
}

// ---- MemoryStream --------------------------------------------------------------

namespace {
// The platform stream grows its block in steps of 8 KiB.
constexpr int64_t kMemoryDelta = 0x2000;
int64_t roundCapacity(int64_t bytes) {
  return (bytes + kMemoryDelta - 1) & ~(kMemoryDelta - 1);
}
}  // namespace

MemoryStream::~MemoryStream() {
  if (memory_ && memory_->visible()) memory_->visible()->remove(data_);
  std::free(data_);
  if (memory_) memory_->take(-capacity_);
}

void MemoryStream::reserve(int64_t capacity, bool exact) {
  if (capacity < 0) memoryStreamError();
  capacity = roundCapacity(capacity);
  // Writes grow geometrically, so that appending stays linear; a set size
  // takes exactly what it asks for.
  if (!exact && capacity > capacity_)
    capacity = std::max(capacity, roundCapacity(capacity_ + capacity_ / 2));
  if (capacity == capacity_) return;
  VisibleMemory* visible = memory_ ? memory_->visible() : nullptr;
  if (capacity == 0) {
    if (visible) visible->remove(data_);
    std::free(data_);
    data_ = nullptr;
    if (memory_) memory_->take(-capacity_);
    capacity_ = 0;
    return;
  }
  if (memory_ && !memory_->take(capacity - capacity_)) memoryStreamError();
  if (visible) visible->remove(data_);
  void* block = std::realloc(data_, static_cast<size_t>(capacity));
  if (block == nullptr) {
    if (memory_) memory_->take(capacity_ - capacity);
    if (visible) visible->add(data_, static_cast<uint64_t>(capacity_));
    memoryStreamError();
  }
  data_ = static_cast<uint8_t*>(block);
  capacity_ = capacity;
  if (visible) visible->add(data_, static_cast<uint64_t>(capacity_));
}

int64_t MemoryStream::read(void* into, int64_t count) {
  if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
  int64_t got = std::min(count, size_ - position_);
  std::memcpy(into, data_ + position_, static_cast<size_t>(got));
  position_ += got;
  return got;
}

int64_t MemoryStream::write(const void* from, int64_t count) {
  if (position_ < 0 || count <= 0) return 0;
  int64_t end = position_ + count;
  if (end > size_) {
    if (end > capacity_) reserve(end, false);
    // A gap between the old end and the position reads as zero.
    if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = end;
  }
  std::memmove(data_ + position_, from, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t MemoryStream::seek(int64_t offset, int32_t origin) {
  switch (origin) {
    case 0: position_ = offset; break;
    case 1: position_ += offset; break;
    case 2: position_ = size_ + offset; break;
    default: break;
  }
  return position_;
}

void MemoryStream::setSize(int64_t newSize) {
  reserve(newSize, true);
  if (newSize > size_) std::memset(data_ + size_, 0, static_cast<size_t>(newSize - size_));
  size_ = newSize;
  if (position_ > newSize) position_ = newSize;
}

void MemoryStream::clear() {
  reserve(0, true);
  size_ = 0;
  position_ = 0;
}

// ---- FileStream -------------------------------------------------------------------

namespace {

// The access of an open mode, or none for a mode the platform refuses: an
// access part above read-and-write, or share bits beyond deny-none.
std::optional<FileAccess> accessOf(uint32_t mode) {
  if (mode == filemode::kCreate) return FileAccess::ReadWrite;
  if ((mode & 3) > filemode::kReadWrite || (mode & 0xF0) > filemode::kShareDenyNone)
    return std::nullopt;
  switch (mode & 3) {
    case filemode::kRead: return FileAccess::Read;
    case filemode::kWrite: return FileAccess::Write;
    default: return FileAccess::ReadWrite;
  }
}

}  // namespace

FileStream::FileStream(const std::string& name, uint32_t mode) {
  bool create = mode == filemode::kCreate;
  if (std::optional<FileAccess> access = accessOf(mode)) {
    // The sharing part has no host counterpart: every file may be opened
    // by others at the same time, as share-deny-none allows.
    // Opened without waiting, so that a pipe without a partner cannot hang
    // the engine (it fails, or reads as empty); reads and writes then block
    // as usual. A directory is no file to stream.
    file_ = openFile(hostPath(name), *access,
                     {.create = create, .noWait = true, .refuseDirectory = true});
  }
  if (!file_.isOpen()) {
    if (create) raiseError(ErrorText::CannotCreateFile, name);
    raiseError(ErrorText::CannotOpenFile, name);
  }
}

FileStream::~FileStream() = default;

int64_t FileStream::read(void* into, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(readFully(file_.fd(), into, static_cast<size_t>(count)).count);
}

int64_t FileStream::write(const void* from, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int64_t>(writeAll(file_.fd(), from, static_cast<size_t>(count)).count);
}

int64_t FileStream::seek(int64_t offset, int32_t origin) {
  int64_t moved = -1;
  if (origin >= 0 && origin <= 2)
    moved = seekFile(file_.fd(), offset, static_cast<SeekOrigin>(origin));
  if (moved >= 0) return moved;
  int64_t now = seekFile(file_.fd(), 0, SeekOrigin::Current);
  return now >= 0 ? now : 0;
}

int64_t FileStream::size() {
  int64_t bytes = fileSize(file_.fd());
  return bytes >= 0 ? bytes : 0;
}

}  // namespace carrier
