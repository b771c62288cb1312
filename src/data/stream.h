// Byte streams with a read/write position: the memory streams and file
// streams of programs, with the platform stream's rules. Reads never fail
// (a short read returns fewer bytes); the checked forms readBuffer and
// writeBuffer raise "Stream read error" and "Stream write error".
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/visible_memory.h"

namespace carrier {

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to count bytes at the position and moves past them; returns
  // how many were read (0 at or beyond the end, before the start, on an
  // error, and for count <= 0).
  virtual int64_t read(void* into, int64_t count) = 0;
  // Writes count bytes at the position and moves past them; returns how
  // many were written.
  virtual int64_t write(const void* from, int64_t count) = 0;
  // Moves the position by offset from the start (origin 0), the position
  // (1) or the end (2); any other origin, and a move the stream refuses,
  // leave it. Returns the position.
  virtual int64_t seek(int64_t offset, int32_t origin) = 0;
  virtual int64_t size() = 0;

  int64_t position() { return seek(0, 1); }
  void setPosition(int64_t position) { seek(position, 0); }

  // All count bytes, or "Stream read error" / "Stream write error".
  void readBuffer(void* into, int64_t count);
  void writeBuffer(const void* from, int64_t count);
  void writeText(const std::string& text) {
    writeBuffer(text.data(), static_cast<int64_t>(text.size()));
  }

  // Copies count bytes from the source's position to this stream's
  // position; a count of 0 first rewinds the source and copies all of it.
  // A source that holds fewer bytes (or a negative count) raises "Stream
  // read error" before anything is copied. Returns the bytes copied.
  int64_t copyFrom(Stream& source, int64_t count);
};

// The memory that all memory streams of a run may take together; beyond it
// a stream raises "Out of memory while expanding memory stream".
class StreamMemory {
 public:
  static constexpr int64_t kDefaultLimit = int64_t{1} << 30;
  explicit StreamMemory(int64_t limit = kDefaultLimit) : limit_(limit) {}
  // Takes bytes (or gives them back for a negative count); false when the
  // limit would be passed.
  bool take(int64_t bytes);
  int64_t used() const { return used_; }

  // The map of program-visible memory that lists every stream's block.
  void listBlocksIn(VisibleMemory* visible) { visible_ = visible; }
  VisibleMemory* visible() const { return visible_; }

 private:
  int64_t limit_;
  int64_t used_ = 0;
  VisibleMemory* visible_ = nullptr;
};

[[noreturn]] void memoryStreamError();  // "Out of memory while expanding memory stream"

// A growable block of memory with a position. The block is one heap
// allocation (its address is program-visible); it moves when it grows.
// Bytes between the old end and a write beyond it read as zero. The
// position may lie before the start or beyond the end: reads there give
// nothing, writes before the start fail.
class MemoryStream final : public Stream {
 public:
  explicit MemoryStream(StreamMemory* memory = nullptr) : memory_(memory) {}
  ~MemoryStream() override;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  int64_t read(void* into, int64_t count) override;
  int64_t write(const void* from, int64_t count) override;
  int64_t seek(int64_t offset, int32_t origin) override;
  int64_t size() override { return size_; }

  // The block is grown or cut to newSize; a position beyond the new size
  // moves to the new end. A negative size or one beyond the memory limit
  // raises "Out of memory while expanding memory stream".
  void setSize(int64_t newSize);
  // Size and position 0, the memory released.
  void clear();
  // Makes room for the stream to reach end bytes without moving its block.
  void reserveFor(int64_t end) {
    if (end > capacity_) reserve(end, false);
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  int64_t currentPosition() const { return position_; }

 private:
  void reserve(int64_t capacity, bool exact);

  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
  StreamMemory* memory_;
};

// The open modes of the file open member (the program's 16-bit mode with
// the share-deny-none bit OR-ed in).
namespace filemode {
inline constexpr uint32_t kRead = 0;
inline constexpr uint32_t kWrite = 1;
inline constexpr uint32_t kReadWrite = 2;
inline constexpr uint32_t kShareDenyNone = 0x40;
inline constexpr uint32_t kCreate = 0xFFFF;  // create or empty; every bit set
}  // namespace filemode

// A file opened with a platform open mode; the file is closed when the
// stream is destroyed. Reads and writes go straight to the file.
class FileStream final : public Stream {
 public:
  // Opens (mode kCreate: creates or empties) the file at a program path.
  // Raises "Cannot open file %s" (EFOpenError) or "Cannot create file %s"
  // (EFCreateError) with the program's name.
  FileStream(const std::string& name, uint32_t mode);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  int64_t read(void* into, int64_t count) override;
  int64_t write(const void* from, int64_t count) override;
  int64_t seek(int64_t offset, int32_t origin) override;
  int64_t size() override;

  int handle() const { return file_.fd(); }

 private:
  FileHandle file_;
};

}  // namespace carrier
