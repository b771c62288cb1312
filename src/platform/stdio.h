// The standard handles as the engine sees them: byte sinks and sources that
// are the process's file descriptors in the engine and strings in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace carrier {

// The process's standard file descriptors.
inline constexpr int kStandardInputFd = 0;
inline constexpr int kStandardOutputFd = 1;
inline constexpr int kStandardErrorFd = 2;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes every byte or reports failure (false) with errno set.
  virtual bool writeBytes(const char* data, size_t size) = 0;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; 0 at the end of input, -1 on an error.
  virtual long readBytes(char* data, size_t size) = 0;
  // True when a read would not block (or input has ended).
  virtual bool ready() = 0;
  virtual int fd() const { return -1; }
};

// A file descriptor of this process.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool writeBytes(const char* data, size_t size) override;
  int fd() const { return fd_; }
  // True when the descriptor is a terminal, where a user sees the output.
  bool isTerminal() const;

 private:
  int fd_;
};

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  long readBytes(char* data, size_t size) override;
  bool ready() override;
  int fd() const override { return fd_; }

 private:
  int fd_;
};

// In-memory sink and source, for tests and for captured runs.
class StringSink final : public ByteSink {
 public:
  bool writeBytes(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string input = {}) : text(std::move(input)) {}
  long readBytes(char* data, size_t size) override;
  bool ready() override { return true; }
  std::string text;
  size_t position = 0;
};

// A buffered writer in front of a sink: the run time's text file on a
// standard handle. Flushed where the order of output can be observed.
class BufferedOutput {
 public:
  explicit BufferedOutput(ByteSink* sink) : sink_(sink) {}
  ~BufferedOutput() { flush(); }
  void setSink(ByteSink* sink) {
    flush();
    sink_ = sink;
  }
  ByteSink* sink() const { return sink_; }
  void write(std::string_view text) {
    if (buffer_.size() + text.size() > kCapacity) {
      flush();
      if (text.size() > kCapacity) {
        writeThrough(text);
        return;
      }
    }
    buffer_.append(text);
    if (autoFlush_) flush();
  }
  void put(char c) { write(std::string_view(&c, 1)); }
  // Writes out what is buffered; raises the platform I/O error on failure.
  void flush();
  // Flush after every write (the output is a terminal, where a user sees it).
  void setAutoFlush(bool on) { autoFlush_ = on; }

 private:
  static constexpr size_t kCapacity = 64 * 1024;
  void writeThrough(std::string_view text);
  ByteSink* sink_;
  std::string buffer_;
  bool autoFlush_ = false;
};

}  // namespace carrier
