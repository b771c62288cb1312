// The CodeStream: the program's payload in one buffer with the engine's one
// read cursor. Reads past the end deliver zero bytes and leave the cursor at
// the end, so a statement cut short simply reads nothing and the executor's
// loop test ends the run; nothing ever reads outside the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace carrier {

// A CodeStream position. Jumps may put it anywhere, even before the start;
// reads there yield nothing and the executor treats it as the end.
using CodePosition = int64_t;

class CodeStream {
 public:
  CodeStream() : bytes_(kPadding, 0) {}

  void assign(std::vector<uint8_t> payload) {
    size_ = static_cast<CodePosition>(payload.size());
    bytes_ = std::move(payload);
    bytes_.resize(bytes_.size() + kPadding, 0);
    pos_ = 0;
    ++version_;
  }

  // Counts the changes of the code bytes: a new payload, or a raw write
  // that met the buffer. Whatever was derived from the bytes (translated
  // blocks) is stale once the count moves.
  uint64_t version() const { return version_; }
  // Called after a raw write of count bytes at a host address: a write
  // whose range meets the buffer moves the version.
  void noteWrite(uint64_t address, uint64_t count) {
    uint64_t first = reinterpret_cast<uintptr_t>(bytes_.data());
    uint64_t last = first + bytes_.size();
    if (count != 0 && address < last && address + count > first) ++version_;
  }

  CodePosition size() const { return size_; }
  CodePosition position() const { return pos_; }
  void seek(CodePosition position) { pos_ = position; }
  void skip(int64_t count) { pos_ += count; }
  // The loop test: true while the cursor lies on a byte of the payload.
  bool inside() const { return static_cast<uint64_t>(pos_) < static_cast<uint64_t>(size_); }
  const uint8_t* data() const { return bytes_.data(); }

  uint8_t readByte() {
    if (inside()) return bytes_[pos_++];
    return 0;
  }
  uint16_t readWord() { return readScalar<uint16_t>(); }
  int16_t readShort() { return readScalar<int16_t>(); }
  int32_t readInt() { return readScalar<int32_t>(); }
  uint32_t readDword() { return readScalar<uint32_t>(); }
  float readSingle() { return readScalar<float>(); }
  double readDouble() { return readScalar<double>(); }

  // Copies up to count bytes from the cursor; a read cut short by the end
  // yields the bytes that are there.
  std::string readText(size_t count) {
    size_t available = inside() ? static_cast<size_t>(size_ - pos_) : 0;
    if (count > available) count = available;
    std::string text(reinterpret_cast<const char*>(bytes_.data() + (inside() ? pos_ : 0)), count);
    pos_ += static_cast<CodePosition>(count);
    return text;
  }

 private:
  // Zero bytes behind the payload so that fixed-size reads near the end can
  // copy without a bounds test per byte.
  static constexpr size_t kPadding = 16;

  template <typename T>
  T readScalar() {
    T value{};
    if (pos_ >= 0 && pos_ + static_cast<CodePosition>(sizeof(T)) <= size_) {
      std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
      pos_ += sizeof(T);
    } else if (inside()) {
      // Cut short: the available bytes, zeros for the rest, cursor at the end.
      std::memcpy(&value, bytes_.data() + pos_, sizeof(T));  // padding supplies the zeros
      pos_ = size_;
    }
    return value;
  }

  std::vector<uint8_t> bytes_;
  CodePosition size_ = 0;
  CodePosition pos_ = 0;
  uint64_t version_ = 0;
};

}  // namespace carrier
