#include "platform/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fd_io.h"

namespace carrier {
namespace {

// The session that the signal handlers and the exit hook give back: the one
// process-wide pointer of the engine.
TerminalSession* activeSession = nullptr;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kSignalCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);

void onSignal(int signalNumber) {
  int savedErrno = errno;
  TerminalSession* session = activeSession;
  switch (signalNumber) {
    case SIGWINCH:
      if (session != nullptr) session->resized = 1;
      break;
    case SIGCONT:
      if (session != nullptr) session->reapplyAfterContinue();
      break;
    case SIGTSTP: {
      if (session != nullptr) session->restoreForSignal();
      // Stop with the default action, then take the terminal again.
      struct sigaction stop {};
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      struct sigaction ours {};
      sigaction(SIGTSTP, &stop, &ours);
      sigset_t unblock;
      sigemptyset(&unblock);
      sigaddset(&unblock, SIGTSTP);
      sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
      raise(SIGTSTP);
      sigaction(SIGTSTP, &ours, nullptr);
      if (session != nullptr) session->reapplyAfterContinue();
      break;
    }
    default: {
      if (session != nullptr) session->restoreForSignal();
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      sigaction(signalNumber, &fallback, nullptr);
      raise(signalNumber);  // delivered with the default action on return
      break;
    }
  }
  errno = savedErrno;
}

void atExitRestore() {
  if (activeSession != nullptr) activeSession->end();
}

}  // namespace

bool isTerminalFd(int fd) {
  return fd >= 0 && ::isatty(fd) == 1;
}

bool readTerminalSize(int fd, TerminalSize& size) {
  winsize w{};
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
  size.columns = w.ws_col;
  size.rows = w.ws_row;
  return true;
}

void TerminalSession::begin(int inputFd, int outputFd) {
  if (active_) return;
  inputFd_ = inputFd;
  outputFd_ = outputFd;
  haveSaved_ = inputFd_ >= 0 && ::tcgetattr(inputFd_, &saved_) == 0;
  raw_ = 0;
  active_ = true;
  activeSession = this;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kHandledSignals[i], nullptr, &previous_[i]);
    // A signal the parent set to be ignored stays ignored.
    if (previous_[i].sa_handler == SIG_IGN) continue;
    // WINCH must interrupt a blocking read so that the screen is redrawn.
    action.sa_flags = kHandledSignals[i] == SIGWINCH ? 0 : SA_RESTART;
    sigaction(kHandledSignals[i], &action, nullptr);
  }
  // An exit that skips the destructors still gives the terminal back.
  static const bool exitHook = std::atexit(atExitRestore) == 0;
  (void)exitHook;
}

void TerminalSession::end() {
  if (!active_) return;
  restoreForSignal();
  raw_ = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (previous_[i].sa_handler == SIG_IGN) continue;
    sigaction(kHandledSignals[i], &previous_[i], nullptr);
  }
  active_ = false;
  if (activeSession == this) activeSession = nullptr;
}

void TerminalSession::restoreForSignal() {
  if (raw_ && haveSaved_) ::tcsetattr(inputFd_, TCSANOW, &saved_);
  if (outputFd_ >= 0 && resetLength_ > 0)
    writeAll(outputFd_, reset_, static_cast<size_t>(resetLength_));
}

void TerminalSession::reapplyAfterContinue() {
  if (raw_) setRawInput();
  continued = 1;
}

void TerminalSession::setRawInput() {
  if (!haveSaved_) return;
  termios mode = saved_;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (::tcsetattr(inputFd_, TCSANOW, &mode) == 0) raw_ = 1;
}

void TerminalSession::setLineInput() {
  if (!haveSaved_) return;
  ::tcsetattr(inputFd_, TCSANOW, &saved_);
  raw_ = 0;
}

void TerminalSession::discardInput() {
  if (inputFd_ >= 0) ::tcflush(inputFd_, TCIFLUSH);
}

void TerminalSession::setResetSequence(const std::string& bytes) {
  size_t length = bytes.size() < kResetCapacity ? bytes.size() : kResetCapacity;
  resetLength_ = 0;
  std::memcpy(reset_, bytes.data(), length);
  resetLength_ = static_cast<sig_atomic_t>(length);
}

bool TerminalSession::queryCursor(int& column, int& row, std::string& leftover) {
  if (outputFd_ < 0) return false;
  // The answer comes on the terminal's input: stdin when that is the
  // terminal, else the process's controlling terminal; read without line
  // editing or echo.
  int fd = inputFd_;
  bool own = false;
  if (fd < 0) {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    own = true;
  }
  termios savedMode{};
  bool temporary = false;
  if (own || !raw_) {
    if (::tcgetattr(fd, &savedMode) != 0) {
      if (own) ::close(fd);
      return false;
    }
    termios mode = savedMode;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &mode);
    temporary = true;
  }
  writeAll(outputFd_, "\x1b[6n", 4);
  std::string received;
  bool found = false;
  constexpr int kWaitMs = 500;  // a slow remote terminal answers within this
  for (int waited = 0; !found && waited < kWaitMs; waited += 10) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, 10);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    // ESC [ row ; column R
    for (size_t at = received.find("\x1b["); at != std::string::npos;
         at = received.find("\x1b[", at + 1)) {
      size_t i = at + 2;
      int r = 0, c = 0;
      bool digitsR = false, digitsC = false;
      while (i < received.size() && received[i] >= '0' && received[i] <= '9' && r < 100000) {
        r = r * 10 + (received[i++] - '0');
        digitsR = true;
      }
      if (!digitsR || i >= received.size() || received[i] != ';') continue;
      ++i;
      while (i < received.size() && received[i] >= '0' && received[i] <= '9' && c < 100000) {
        c = c * 10 + (received[i++] - '0');
        digitsC = true;
      }
      if (!digitsC || i >= received.size() || received[i] != 'R') continue;
      row = r - 1;
      column = c - 1;
      received.erase(at, i + 1 - at);
      found = true;
      break;
    }
  }
  if (temporary) ::tcsetattr(fd, TCSANOW, &savedMode);
  if (own) ::close(fd);
  // Keys typed meanwhile belong to the input when it is this terminal.
  if (inputFd_ >= 0) leftover += received;
  return found && row >= 0 && column >= 0;
}

bool TerminalSession::takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TerminalSession::takeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

}  // namespace carrier
