// The terminal device under the console: its size, the input mode (raw
// while keys are read, the line mode restored at the end), and the signal
// handlers that give the terminal back on TERM, INT, HUP, QUIT and TSTP and
// note CONT and WINCH for a redraw. One session is active at a time; the
// signal handlers reach it through the one process-wide pointer.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>

namespace carrier {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

bool isTerminalFd(int fd);
// The window size of a terminal; false when it cannot be told.
bool readTerminalSize(int fd, TerminalSize& size);

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession() { end(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal: inputFd is the terminal keys come from (-1: none),
  // outputFd the terminal that is drawn on (-1: none). Installs the signal
  // handlers and an exit hook.
  void begin(int inputFd, int outputFd);
  // Gives the terminal back: the saved input mode, then the reset bytes.
  // Safe to call more than once.
  void end();
  bool active() const { return active_; }

  // Raw input: no line editing and no echo; Ctrl+C and Ctrl+Z still signal.
  void setRawInput();
  bool rawInput() const { return raw_ != 0; }
  // The terminal's own line mode (editing and echo), for a line the
  // terminal reads itself.
  void setLineInput();

  // Drops what was typed and not yet read.
  void discardInput();

  // Written to the output terminal when it is given back (colours, cursor,
  // title); at most kResetCapacity bytes are kept.
  void setResetSequence(const std::string& bytes);

  // Asks the terminal where its cursor is (0-based). Bytes that arrive with
  // the answer but are not part of it are appended to leftover.
  bool queryCursor(int& column, int& row, std::string& leftover);

  // Flags set by the signal handlers, cleared when taken.
  bool takeResized();
  bool takeContinued();

  int inputFd() const { return inputFd_; }
  int outputFd() const { return outputFd_; }

  // For the signal handlers only.
  void restoreForSignal();
  void reapplyAfterContinue();
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;

 private:
  static constexpr int kResetCapacity = 128;
  static constexpr int kSignalSlots = 8;
  struct sigaction previous_[kSignalSlots] = {};  // the actions before begin
  bool active_ = false;
  int inputFd_ = -1;
  int outputFd_ = -1;
  bool haveSaved_ = false;
  termios saved_{};
  volatile sig_atomic_t raw_ = 0;  // the raw mode is in force
  char reset_[kResetCapacity] = {};
  volatile sig_atomic_t resetLength_ = 0;
};

}  // namespace carrier
