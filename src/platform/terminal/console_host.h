// The console the engine runs in: the screen buffer behind standard output,
// the terminal it is drawn on, and the key events and lines of standard
// input. When standard output is a terminal the buffer is drawn there with
// VT sequences after every write; otherwise output bytes go out unchanged
// (buffered) and the buffer is kept in memory only. When standard input is
// a terminal it is read raw (from the first key read on) and decoded into
// key events; otherwise its bytes are the key events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ports.h"
#include "platform/stdio.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen_buffer.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/vt_renderer.h"

namespace carrier {

class MessagePump;

class ConsoleHost final : public ToneOutput {
 public:
  static constexpr int kMinimumColumns = 80;
  static constexpr int kMinimumRows = 25;

  explicit ConsoleHost(ByteSink* out, ByteSource* in = nullptr);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Key waits go through the pump's wait (a plain poll without one).
  void setPump(MessagePump* pump) { pump_ = pump; }

  // --- Standard output: the run time's text file on the output handle.
  void write(std::string_view text);
  void put(char c) { write(std::string_view(&c, 1)); }
  // Writes out what is buffered (draws the screen on a terminal); raises
  // the platform I/O error when the output cannot be written.
  void flush();
  // Flush after every write; a terminal is always drawn at once.
  void setAutoFlush(bool on) { buffered_.setAutoFlush(on); }
  void setSink(ByteSink* sink);
  ByteSink* sink() const { return out_; }
  // One unbuffered write on the output handle (after what is buffered);
  // failures are ignored.
  void writeDirect(std::string_view text);

  // --- The screen buffer.
  int width();
  int height();
  int cursorX();
  int cursorY();
  // Refused (false) outside the buffer.
  bool setCursorPosition(int x, int y);
  bool readCell(int x, int y, Cell& cell);
  bool writeCell(int x, int y, Cell cell);
  void fillScreen(Cell cell);
  uint16_t textAttribute();
  void setTextAttribute(uint16_t attribute);
  // A size outside 1 to 100 is refused (false).
  bool setCursorInfo(int size, bool visible);
  const CursorLook& cursorLook() const { return look_; }
  void setTitle(std::string_view title);
  const std::string& title() const { return title_; }

  // --- Standard input.
  // True when a key event waits (a sequence still arriving counts).
  bool keyWaiting();
  // Removes the next key event; false when none waits.
  bool readKeyEvent(KeyEvent& key);
  void flushInput();
  // One line without its line end; false at the end of input (line empty).
  // Raises the platform I/O error when the input cannot be read.
  bool readLine(std::string& line);
  // One read of at most max bytes; empty at the end or on failure.
  std::string readInput(size_t max);

  // --- The terminal.
  bool outputIsTerminal();
  bool inputIsTerminal();
  // Gives the terminal back (modes, colours, cursor); the next console use
  // takes it again. Before an error report, before a child process runs.
  void restoreTerminal();
  // For tests: behave as if standard output were a terminal of this size
  // (drawn into the sink), without touching any device.
  // keyboard: standard input behaves as a terminal too (UTF-8 keys, the
  // console's own line editing).
  void emulateTerminal(int columns, int rows, bool keyboard = false);

  // --- The speaker's tone: the terminal bell stands in for audio.
  void startTone(double hertz) override;
  void stopTone() override { toneOn_ = false; }
  int tonesStarted() const { return tonesStarted_; }

  // Direct access for the console unit's page copies (starts the console).
  ScreenBuffer& screen();

 private:
  enum class Pump : uint8_t { Got, Nothing, Ended, Failed };

  void begin();
  void rawInput();  // a terminal's input turns raw for reading keys
  bool render();
  bool writeTerminal(const std::string& bytes);
  void dropPendingLineFeed();
  void handleSignals();
  void updateResetSequence();
  Pump pumpInput(int timeoutMs);
  bool decodeNext(KeyEvent& key, bool consume, bool mayWait);
  bool waitKeyEvent(KeyEvent& key);
  bool editLine(std::string& line);
  bool streamLine(std::string& line);
  [[noreturn]] void inputFailed();

  ByteSink* out_;
  ByteSource* in_;
  BufferedOutput buffered_;
  ScreenBuffer screen_;
  VtRenderer renderer_;
  TerminalSession session_;
  CursorLook look_;
  std::string title_;
  bool titleSet_ = false;
  bool begun_ = false;
  bool terminalOut_ = false;
  bool terminalIn_ = false;
  bool emulated_ = false;

  std::string input_;  // bytes read from the input and not yet taken
  size_t inputPos_ = 0;
  bool inputEnded_ = false;    // a pipe or file reached its end
  int inputErrno_ = 0;         // the error of a failed read
  bool skipLineFeed_ = false;  // a CR ended the last line: an LF after it belongs to it
  std::string lineRest_;       // the rest of a terminal line read in pieces
  int tonesStarted_ = 0;
  bool toneOn_ = false;
  MessagePump* pump_ = nullptr;
};

}  // namespace carrier
