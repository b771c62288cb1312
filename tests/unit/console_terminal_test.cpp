// The console on a real terminal device: a pseudo-terminal whose other end
// the test plays, answering the cursor query and typing keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/stdio.h"
#include "platform/terminal/console_host.h"

namespace carrier {
namespace {

// The terminal side of a pseudo-terminal: collects what the program draws
// and answers the cursor position query with a fixed position.
class FakeTerminal {
 public:
  FakeTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ::ioctl(slave_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] { readLoop(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
  std::string drawn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
  }
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (drawn().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void readLoop() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      size_t before = drawn_.size();
      drawn_.append(buffer, static_cast<size_t>(n));
      if (drawn_.find("\x1b[6n", before > 3 ? before - 3 : 0) != std::string::npos)
        (void)!::write(master_, "\x1b[5;3R", 6);  // row 5, column 3
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string drawn_;
};

bool lineMode(int fd) {
  termios mode{};
  ::tcgetattr(fd, &mode);
  return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

TEST(RealTerminal, StartsAtTheCursorDrawsAndReadsKeysRaw) {
  FakeTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  FdSink out(terminal.slave());
  FdSource in(terminal.slave());
  {
    ConsoleHost host(&out, &in);
    host.setTextAttribute(0x1E);
    host.write("Hi\xC9");
    EXPECT_TRUE(host.outputIsTerminal());
    EXPECT_EQ(host.width(), 100);  // the terminal's size, larger than 80 x 25
    EXPECT_EQ(host.height(), 30);
    EXPECT_EQ(host.cursorX(), 5);  // written from where the terminal's cursor was
    EXPECT_EQ(host.cursorY(), 4);
    EXPECT_TRUE(terminal.waitFor("\x1b[0;93;44mHi╔"));
    EXPECT_TRUE(lineMode(terminal.slave()));  // no key read yet: the line mode stays

    EXPECT_FALSE(host.keyWaiting());
    EXPECT_FALSE(lineMode(terminal.slave()));  // raw while keys are read
    terminal.type("\x1b[A\xC3\xA9");
    KeyEvent key;
    for (int i = 0; i < 200 && !host.keyWaiting(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(host.readKeyEvent(key));
    EXPECT_EQ(key.scanCode, 72);  // Up
    ASSERT_TRUE(
        host.readKeyEvent(key) ||
        (std::this_thread::sleep_for(std::chrono::milliseconds(50)), host.readKeyEvent(key)));
    EXPECT_EQ(key.character, 0x82);  // é from UTF-8

    host.setTitle("T");
    host.setCursorInfo(100, false);
    EXPECT_TRUE(terminal.waitFor("\x1b[?25l"));
    host.restoreTerminal();
    EXPECT_TRUE(lineMode(terminal.slave()));
    // The title is given back and the cursor shown again.
    EXPECT_TRUE(terminal.waitFor("\x1b[23;0t"));
    EXPECT_NE(terminal.drawn().rfind("\x1b[?25h"), std::string::npos);
  }
  EXPECT_TRUE(lineMode(terminal.slave()));
}

TEST(RealTerminal, LineInputEditsOnTheTerminal) {
  FakeTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  FdSink out(terminal.slave());
  FdSource in(terminal.slave());
  ConsoleHost host(&out, &in);
  host.write("? ");
  EXPECT_TRUE(terminal.waitFor("?"));
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    terminal.type(
        "ab\x7f"
        "c\r");
  });
  std::string line;
  EXPECT_TRUE(host.readLine(line));
  typist.join();
  EXPECT_EQ(line, "ac");
  EXPECT_EQ(host.cursorY(), 5);  // Enter moved to the next row
  EXPECT_EQ(host.cursorX(), 0);
  host.restoreTerminal();
  EXPECT_TRUE(lineMode(terminal.slave()));
}

}  // namespace
}  // namespace carrier
