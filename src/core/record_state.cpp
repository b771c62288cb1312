#include "core/record_state.h"

#include <algorithm>
#include <cstring>

namespace carrier {

RecordBytes::RecordBytes(int64_t size) : size_(size > 0 ? size : 0) {
  if (size_ > 0) data_ = std::make_unique<uint8_t[]>(static_cast<size_t>(size_));
}

RecordBytes::RecordBytes(const RecordBytes& other) : size_(other.size_) {
  if (size_ <= 0) return;
  data_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size_));
  std::memcpy(data_.get(), other.data_.get(), static_cast<size_t>(size_));
}

RecordBytes& RecordBytes::operator=(const RecordBytes& other) {
  if (this != &other) *this = RecordBytes(other);
  return *this;
}

void RecordBytes::read(int64_t offset, void* into, int64_t count) const {
  if (count <= 0) return;
  if (offset >= 0 && offset <= size_ - count) [[likely]] {
    std::memcpy(into, data_.get() + offset, static_cast<size_t>(count));
    return;
  }
  std::memset(into, 0, static_cast<size_t>(count));
  int64_t begin = std::max<int64_t>(offset, 0);
  int64_t end = std::min<int64_t>(offset + count, size_);
  if (begin < end)
    std::memcpy(static_cast<uint8_t*>(into) + (begin - offset), data_.get() + begin,
                static_cast<size_t>(end - begin));
}

void RecordBytes::write(int64_t offset, const void* from, int64_t count) {
  if (count <= 0) return;
  int64_t begin = std::max<int64_t>(offset, 0);
  int64_t end = std::min<int64_t>(offset + count, size_);
  if (begin < end)
    std::memcpy(data_.get() + begin, static_cast<const uint8_t*>(from) + (begin - offset),
                static_cast<size_t>(end - begin));
}

}  // namespace carrier
