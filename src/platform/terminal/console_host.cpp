#include "platform/terminal/console_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/message_pump.h"
#include "platform/terminal/cp437.h"
#include "support/errors.h"

namespace carrier {
namespace {

constexpr int kEscapeWaitMs = 40;  // how long a lone Esc waits for the rest of a sequence
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxTitle = 4096;
constexpr const char* kClearTerminal = "\x1b[0m\x1b[H\x1b[2J";

// The run time's I/O error numbers for failed reads.
int ioErrorCode(int error) {
  switch (error) {
    case EBADF: return 6;   // invalid handle
    case EACCES: return 5;  // access denied
    default: return 30;     // read fault
  }
}

}  // namespace

ConsoleHost::ConsoleHost(ByteSink* out, ByteSource* in)
    : out_(out), in_(in), buffered_(out), screen_(kMinimumColumns, kMinimumRows) {}

ConsoleHost::~ConsoleHost() {
  restoreTerminal();
  try {
    buffered_.flush();
  } catch (const EngineError&) {
    // Nothing can report it any more.
  }
}

void ConsoleHost::begin() {
  if (begun_) return;
  begun_ = true;
  auto* fdOut = dynamic_cast<FdSink*>(out_);
  int outFd = fdOut != nullptr ? fdOut->fd() : -1;
  int inFd = in_ != nullptr ? in_->fd() : -1;
  terminalOut_ = isTerminalFd(outFd);
  terminalIn_ = isTerminalFd(inFd);
  if (!terminalOut_ && !terminalIn_) return;
  // The input turns raw only when keys are read (rawInput).
  session_.begin(terminalIn_ ? inFd : -1, terminalOut_ ? outFd : -1);
  if (!terminalOut_) return;
  TerminalSize size;
  if (!readTerminalSize(outFd, size)) size = {kMinimumColumns, kMinimumRows};
  screen_.growTo(size.columns, size.rows);
  renderer_.resize(size.columns, size.rows);
  // The program starts where the terminal's cursor is; what the terminal
  // shows already stays until the program writes over it. A terminal that
  // does not tell is cleared.
  int column = 0;
  int row = 0;
  std::string leftover;
  if (session_.queryCursor(column, row, leftover)) {
    // Terminal rows show the buffer from the view's top row on.
    screen_.setCursor(std::min(column, screen_.width() - 1),
                      std::min(renderer_.viewTop() + row, screen_.height() - 1));
    input_ += leftover;
  } else {
    writeTerminal(kClearTerminal);
    renderer_.markCleared();
  }
  updateResetSequence();
}

void ConsoleHost::emulateTerminal(int columns, int rows, bool keyboard) {
  begun_ = true;
  emulated_ = true;
  terminalOut_ = true;
  terminalIn_ = keyboard;
  screen_.growTo(columns, rows);
  renderer_.resize(columns, rows);
  renderer_.markCleared();
}

bool ConsoleHost::outputIsTerminal() {
  begin();
  return terminalOut_;
}

bool ConsoleHost::inputIsTerminal() {
  begin();
  return terminalIn_;
}

void ConsoleHost::updateResetSequence() {
  std::string reset = "\x1b[0m\x1b[?25h";
  if (look_.sizeSet) reset += "\x1b[0 q";
  if (titleSet_) reset += "\x1b[23;0t";
  session_.setResetSequence(reset);
}

bool ConsoleHost::writeTerminal(const std::string& bytes) {
  if (bytes.empty() || out_ == nullptr) return true;
  return out_->writeBytes(bytes.data(), bytes.size());
}

void ConsoleHost::handleSignals() {
  if (emulated_) return;
  bool redraw = false;
  if (session_.takeResized()) {
    TerminalSize size;
    if (readTerminalSize(session_.outputFd(), size)) {
      screen_.growTo(size.columns, size.rows);
      renderer_.resize(size.columns, size.rows);
    }
    redraw = true;
  }
  if (session_.takeContinued()) redraw = true;
  if (redraw) {
    writeTerminal(kClearTerminal);
    renderer_.markCleared();
  }
}

bool ConsoleHost::render() {
  if (!terminalOut_) return true;
  handleSignals();
  std::string bytes;
  renderer_.render(screen_, look_, bytes);
  if (screen_.takeBells() > 0) bytes += '\a';
  return writeTerminal(bytes);
}

// --- Standard output -------------------------------------------------------

void ConsoleHost::write(std::string_view text) {
  if (!begun_) begin();
  screen_.write(text.data(), text.size());
  if (terminalOut_) {
    render();
  } else {
    buffered_.write(text);
  }
}

void ConsoleHost::flush() {
  if (!begun_) return;  // nothing written yet
  if (terminalOut_) {
    if (!render()) errors::ioError(errno == EPIPE ? 232 : 29);
  } else {
    buffered_.flush();
  }
}

void ConsoleHost::setSink(ByteSink* sink) {
  flush();
  out_ = sink;
  buffered_.setSink(sink);
}

void ConsoleHost::writeDirect(std::string_view text) {
  if (!begun_) begin();
  screen_.write(text.data(), text.size());
  if (terminalOut_) {
    render();
    return;
  }
  buffered_.flush();
  if (out_ != nullptr) out_->writeBytes(text.data(), text.size());
}

// --- The screen buffer -----------------------------------------------------

ScreenBuffer& ConsoleHost::screen() {
  begin();
  return screen_;
}

int ConsoleHost::width() {
  return screen().width();
}
int ConsoleHost::height() {
  return screen().height();
}
int ConsoleHost::cursorX() {
  return screen().cursorX();
}
int ConsoleHost::cursorY() {
  return screen().cursorY();
}

bool ConsoleHost::setCursorPosition(int x, int y) {
  begin();
  if (!screen_.setCursor(x, y)) return false;
  render();
  return true;
}

bool ConsoleHost::readCell(int x, int y, Cell& cell) {
  begin();
  if (!screen_.contains(x, y)) return false;
  cell = screen_.cell(x, y);
  return true;
}

bool ConsoleHost::writeCell(int x, int y, Cell cell) {
  begin();
  if (!screen_.contains(x, y)) return false;
  screen_.setCell(x, y, cell);
  render();
  return true;
}

void ConsoleHost::fillScreen(Cell cell) {
  begin();
  screen_.fill(cell);
  render();
}

uint16_t ConsoleHost::textAttribute() {
  return screen().textAttribute();
}

void ConsoleHost::setTextAttribute(uint16_t attribute) {
  screen().setTextAttribute(attribute);
}

bool ConsoleHost::setCursorInfo(int size, bool visible) {
  if (size < 1 || size > 100) return false;
  begin();
  look_.size = size;
  look_.visible = visible;
  look_.sizeSet = true;
  if (terminalOut_ && !emulated_) updateResetSequence();
  render();
  return true;
}

void ConsoleHost::setTitle(std::string_view title) {
  begin();
  // The title is a zero-terminated text: it ends at a byte 0.
  title = title.substr(0, std::min(title.find('\0'), kMaxTitle));
  title_.assign(title);
  if (!terminalOut_) return;
  std::string bytes;
  if (!titleSet_) {
    bytes += "\x1b[22;0t";  // keep the terminal's own title to give back
    titleSet_ = true;
    if (!emulated_) updateResetSequence();
  }
  bytes += "\x1b]0;";
  // Control bytes cannot be part of a title: they would end or change the
  // sequence. The others are shown as the console shows them.
  for (char c : title_) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    if (byte < 0x80)
      bytes += c;
    else
      appendUtf8(bytes, cp437ToUnicode(byte));
  }
  bytes += '\a';
  writeTerminal(bytes);
}

// --- Standard input --------------------------------------------------------

ConsoleHost::Pump ConsoleHost::pumpInput(int timeoutMs) {
  if (in_ == nullptr || inputEnded_) return Pump::Ended;
  int fd = in_->fd();
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    WaitResult ready = pump_ != nullptr ? pump_->waitReadable(fd, timeoutMs)
                                        : waitDescriptors(std::span<pollfd>(&p, 1), timeoutMs);
    if (ready == WaitResult::Interrupted) {
      render();  // a resize or a return from the background redraws
      return Pump::Nothing;
    }
    if (ready == WaitResult::Failed) {
      inputErrno_ = errno;
      return Pump::Failed;
    }
    if (ready == WaitResult::TimedOut) return Pump::Nothing;
  } else if (!in_->ready()) {
    return Pump::Nothing;
  }
  if (inputPos_ == input_.size()) {
    input_.clear();
    inputPos_ = 0;
  } else if (inputPos_ >= kReadChunk * 16) {
    input_.erase(0, inputPos_);
    inputPos_ = 0;
  }
  char buffer[kReadChunk];
  long n = in_->readBytes(buffer, sizeof buffer);
  if (n > 0) {
    input_.append(buffer, static_cast<size_t>(n));
    return Pump::Got;
  }
  if (n == 0) {
    // A terminal's end of input (Ctrl+D in line mode) ends one read only.
    if (!terminalIn_) inputEnded_ = true;
    return Pump::Ended;
  }
  if (errno == EINTR || errno == EAGAIN) return Pump::Nothing;
  inputErrno_ = errno;
  return Pump::Failed;
}

void ConsoleHost::dropPendingLineFeed() {
  if (!skipLineFeed_) return;
  if (inputPos_ >= input_.size() && pumpInput(0) != Pump::Got) return;
  if (input_[inputPos_] == '\n') ++inputPos_;
  skipLineFeed_ = false;
}

bool ConsoleHost::decodeNext(KeyEvent& key, bool consume, bool mayWait) {
  dropPendingLineFeed();
  for (;;) {
    if (inputPos_ >= input_.size() && pumpInput(0) != Pump::Got) return false;
    std::string_view bytes(input_.data() + inputPos_, input_.size() - inputPos_);
    DecodeResult r = decodeKey(bytes, terminalIn_, inputEnded_);
    if (r.status == DecodeStatus::Incomplete) {
      if (pumpInput(0) == Pump::Got) continue;
      if (!mayWait) return true;  // a sequence is arriving: a key waits
      if (pumpInput(kEscapeWaitMs) == Pump::Got) continue;
      bytes = std::string_view(input_.data() + inputPos_, input_.size() - inputPos_);
      r = decodeKey(bytes, terminalIn_, true);
    }
    if (r.status == DecodeStatus::Ignored) {
      inputPos_ += std::max<size_t>(r.length, 1);
      continue;
    }
    if (r.status != DecodeStatus::Key) return false;
    key = r.key;
    if (consume) inputPos_ += r.length;
    return true;
  }
}

void ConsoleHost::rawInput() {
  if (terminalIn_ && !emulated_ && !session_.rawInput()) session_.setRawInput();
}

bool ConsoleHost::keyWaiting() {
  begin();
  rawInput();
  flush();
  KeyEvent key;
  return decodeNext(key, false, false);
}

bool ConsoleHost::readKeyEvent(KeyEvent& key) {
  begin();
  rawInput();
  flush();
  return decodeNext(key, true, true);
}

void ConsoleHost::flushInput() {
  begin();
  input_.clear();
  inputPos_ = 0;
  skipLineFeed_ = false;
  if (terminalIn_ && !emulated_) session_.discardInput();
}

bool ConsoleHost::waitKeyEvent(KeyEvent& key) {
  for (;;) {
    if (decodeNext(key, true, true)) return true;
    Pump p = pumpInput(-1);
    if (p == Pump::Ended || p == Pump::Failed) return decodeNext(key, true, true);
  }
}

void ConsoleHost::inputFailed() {
  int error = inputErrno_;
  inputErrno_ = 0;
  errors::ioError(ioErrorCode(error));
}

bool ConsoleHost::editLine(std::string& line) {
  // The console's line editing: typed characters are echoed at the cursor
  // with the text attribute, Backspace erases the last one, Esc the whole
  // line, Enter ends it (and moves to the next line). Ctrl+D on an empty
  // line ends the input.
  line.clear();
  rawInput();
  render();
  for (;;) {
    KeyEvent key;
    if (!waitKeyEvent(key)) {
      if (inputErrno_ != 0) inputFailed();
      return !line.empty();
    }
    if (!key.down) continue;
    uint8_t c = key.character;
    switch (c) {
      case 0: continue;  // keys without a character do not edit
      case '\r':
      case '\n':
        screen_.write("\r\n", 2);
        render();
        return true;
      case '\b':
        if (!line.empty()) {
          line.pop_back();
          screen_.eraseBack();
        }
        break;
      case 0x1B:
        while (!line.empty()) {
          line.pop_back();
          screen_.eraseBack();
        }
        break;
      case 4:
        if (line.empty()) return false;
        continue;
      default: {
        line.push_back(static_cast<char>(c));
        char echo = static_cast<char>(c);
        screen_.write(&echo, 1);
        break;
      }
    }
    render();
  }
}

bool ConsoleHost::streamLine(std::string& line) {
  // Lines end at LF, CR LF or a lone CR. A terminal reads this line in its
  // own line mode (its editing and echo).
  line.clear();
  bool lineMode = terminalIn_ && !emulated_ && session_.rawInput();
  if (lineMode) session_.setLineInput();
  struct RawAgain {
    ConsoleHost* host;
    bool active;
    ~RawAgain() {
      if (active) host->session_.setRawInput();
    }
  } rawAgain{this, lineMode};
  dropPendingLineFeed();
  for (;;) {
    const char* start = input_.data() + inputPos_;
    size_t available = input_.size() - inputPos_;
    const char* end = nullptr;
    for (size_t i = 0; i < available; ++i) {
      if (start[i] == '\n' || start[i] == '\r') {
        end = start + i;
        break;
      }
    }
    if (end != nullptr) {
      line.append(start, static_cast<size_t>(end - start));
      inputPos_ += static_cast<size_t>(end - start) + 1;
      if (*end == '\r') {
        if (inputPos_ < input_.size()) {
          if (input_[inputPos_] == '\n') ++inputPos_;
        } else {
          skipLineFeed_ = true;
        }
      }
      return true;
    }
    line.append(start, available);
    inputPos_ = input_.size();
    Pump p = pumpInput(-1);
    if (p == Pump::Ended) return !line.empty();
    if (p == Pump::Failed) inputFailed();
  }
}

bool ConsoleHost::readLine(std::string& line) {
  begin();
  flush();
  if (terminalIn_ && terminalOut_) return editLine(line);
  return streamLine(line);
}

std::string ConsoleHost::readInput(size_t max) {
  begin();
  flush();
  if (max == 0) return {};
  try {
    if (terminalIn_) {
      // A terminal gives a whole line with its CR LF, in pieces if asked so.
      if (lineRest_.empty()) {
        std::string line;
        bool got = terminalOut_ ? editLine(line) : streamLine(line);
        if (!got) return {};
        lineRest_ = line + "\r\n";
      }
      size_t take = std::min(max, lineRest_.size());
      std::string piece = lineRest_.substr(0, take);
      lineRest_.erase(0, take);
      return piece;
    }
    dropPendingLineFeed();
    if (inputPos_ < input_.size()) {
      size_t take = std::min(max, input_.size() - inputPos_);
      std::string piece = input_.substr(inputPos_, take);
      inputPos_ += take;
      return piece;
    }
  } catch (const EngineError&) {
    return {};  // a failed read gives the empty string
  }
  if (in_ == nullptr || inputEnded_) return {};
  std::string piece(max, '\0');
  long n = in_->readBytes(piece.data(), max);
  if (n <= 0) {
    if (n == 0) inputEnded_ = true;
    return {};
  }
  piece.resize(static_cast<size_t>(n));
  return piece;
}

// --- The terminal ------------------------------------------------------------

void ConsoleHost::restoreTerminal() {
  if (!begun_ || emulated_) return;
  if (terminalOut_) render();  // the cursor where the program left it
  session_.end();
  // The next console use takes the terminal again.
  begun_ = false;
  terminalOut_ = terminalIn_ = false;
}

void ConsoleHost::startTone(double) {
  // One bell when the tone starts; a new pitch of a sounding tone is silent.
  if (toneOn_) return;
  toneOn_ = true;
  ++tonesStarted_;
  begin();
  if (terminalOut_) writeTerminal("\a");
}

}  // namespace carrier
