#include "asm/disassembler.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>

#include "asm/assembler.h"
#include "asm/form_io.h"
#include "asm/forms.h"
#include "asm/numbers.h"
#include "core/functions.h"
#include "core/opcodes.h"
#include "core/tokens.h"

namespace carrier::tools {
namespace {

constexpr uint8_t kSkippedTag = 10;
constexpr uint8_t kResourceTag = 18;
constexpr uint8_t kTextItem = 2;
constexpr int kRawPerLine = 16;
constexpr size_t kBytesPerLine = 32;
// Each pass may find new jump and call targets; the set only grows.
constexpr int kMaxPasses = 16;

// The bytes of a statement or item ran out or took a shape without text.
struct Undecodable {};

// A word of a line: text, or a reference printed as a label when its
// target starts a line and as the number otherwise.
struct Piece {
  std::string text;
  bool isReference = false;
  int64_t target = 0;
};

struct Line {
  int64_t position = -1;  // payload position of its first byte; -1 for none
  bool indented = true;
  std::vector<Piece> words;
};

std::string join(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool closer = w == ")" || w == "]" || w == "}";
    bool afterOpener = i > 0 && (words[i - 1] == "(" || words[i - 1] == "[" || words[i - 1] == "{");
    if (i > 0 && !closer && !afterOpener) text += ' ';
    text += w;
  }
  return text;
}

// A number after a one-character sigil ("#7", "L120"). Built by appending:
// GCC 12 reports a false -Wrestrict overlap for "literal" + std::string&&.
std::string prefixed(char sigil, int64_t number) {
  std::string text(1, sigil);
  text += std::to_string(number);
  return text;
}

class Disassembler final : public FormIo {
 public:
  // padded: payload is a payload without its last byte, the pad carrier-as
  // writes by default; the text then leaves out .exact.
  Disassembler(const std::vector<uint8_t>& payload, const DisassembleOptions& options,
               bool padded = false)
      : bytes_(payload),
        size_(static_cast<int64_t>(payload.size())),
        options_(options),
        padded_(padded) {}

  // Where the main statement stream begins, or -1 when the records do not parse.
  int64_t mainStreamStart() {
    int64_t start = records();
    lines_.clear();
    return start;
  }

  std::string run() {
    int64_t mainStart = -1;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      size_t knownTargets = jumpTargets_.size() + callTargets_.size();
      lines_.clear();
      mainStart = records();
      if (mainStart >= 0) mainStream(mainStart);
      if (jumpTargets_.size() + callTargets_.size() == knownTargets) break;
    }
    return print();
  }

  // -- FormIo ---------------------------------------------------------------

  uint8_t byte() override {
    uint8_t value = read<uint8_t>();
    say(std::to_string(value));
    return value;
  }
  uint16_t word() override {
    auto value = read<uint16_t>();
    say(std::to_string(value));
    return value;
  }
  int16_t shortValue() override {
    auto value = read<int16_t>();
    say(std::to_string(value));
    return value;
  }
  int32_t integer() override {
    auto value = read<int32_t>();
    say(std::to_string(value));
    return value;
  }
  void distance() override {
    auto value = read<int32_t>();
    refer(cur_ + value, std::to_string(value), false);
  }
  void position() override {
    auto value = read<int32_t>();
    refer(value, std::to_string(value), true);
  }
  void single() override { say(formatSingle(read<float>())); }
  void real() override { say(formatDouble(read<double>())); }
  void countedText() override { say(quote(readText())); }

  void expression() override {
    if (nesting_ >= kMaxNesting) throw Undecodable{};
    ++nesting_;
    say("(");
    for (uint8_t token = read<uint8_t>(); token != TokEnd; token = read<uint8_t>())
      expressionToken(token);
    say(")");
    --nesting_;
  }

  uint8_t marker() override {
    uint8_t value = read<uint8_t>();
    if (value == kAbsent)
      say("-");
    else if (value != kPresent)
      say(prefixed('#', value));
    return value;
  }

  void list() override {
    say("{");
    for (uint8_t m = read<uint8_t>(); m != kAbsent; m = read<uint8_t>()) {
      if (m != kPresent) say(prefixed('#', m));
      expression();
    }
    say("}");
  }

  void subscripts() override {
    uint8_t count = read<uint8_t>();
    say("[");
    if (count == 0) say("#0");  // a count of 0 still reads one subscript
    for (int i = 0; i < std::max<int>(count, 1); ++i) expression();
    say("]");
  }

  void countedList() override {
    uint8_t count = read<uint8_t>();
    say("[");
    for (int i = 0; i < count; ++i) expression();
    say("]");
  }

  void postCall() override {
    if (cur_ >= limit_ || bytes_[cur_] != kPostCallBlock) return;
    ++cur_;
    say(".postcall");
    // The block, written inline, runs up to the statement that ends its run.
    // A call inside it has a block of its own, which ends before this one
    // goes on.
    if (nesting_ >= kMaxNesting) throw Undecodable{};
    ++nesting_;
    bool afterCall = false;
    while (true) {
      if (afterCall && cur_ < limit_ && bytes_[cur_] == kPostCallBlock) {
        postCall();
        afterCall = false;
        continue;
      }
      auto [opcode, subcode] = statement();
      if (endsRun(opcode, subcode)) break;
      afterCall = hasPostCallCheck(opcode, subcode);
    }
    --nesting_;
  }

  void unknownForm(const char*) override { throw Undecodable{}; }

 private:
  // -- Reading ----------------------------------------------------------------

  template <typename T>
  T read() {
    if (cur_ < 0 || cur_ + static_cast<int64_t>(sizeof(T)) > limit_) throw Undecodable{};
    T value;
    std::memcpy(&value, bytes_.data() + cur_, sizeof(T));
    cur_ += sizeof(T);
    return value;
  }

  std::string readText() {
    auto length = read<uint16_t>();
    if (cur_ + length > limit_) throw Undecodable{};
    std::string text(reinterpret_cast<const char*>(bytes_.data() + cur_), length);
    cur_ += length;
    return text;
  }

  int32_t peekInt(int64_t at) const {
    int32_t value;
    std::memcpy(&value, bytes_.data() + at, sizeof value);
    return value;
  }

  // -- Words and lines ----------------------------------------------------------

  void say(std::string text) { words_.push_back(Piece{std::move(text)}); }

  void refer(int64_t target, std::string number, bool call) {
    words_.push_back(Piece{std::move(number), true, target});
    (call ? pendingCalls_ : pendingJumps_).push_back(target);
  }

  void beginLine() {
    nesting_ = 0;  // a line given up on may have left it anywhere
    words_.clear();
    pendingJumps_.clear();
    pendingCalls_.clear();
  }

  void endLine(int64_t position, bool indented = true) {
    lines_.push_back(Line{position, indented, std::move(words_)});
    words_.clear();
    // Targets inside the main stream can carry labels and restart decoding.
    for (int64_t target : pendingJumps_)
      if (target >= mainStart_ && target <= size_) jumpTargets_.insert(target);
    for (int64_t target : pendingCalls_)
      if (target >= mainStart_ && target < size_) callTargets_.insert(target);
    pendingJumps_.clear();
    pendingCalls_.clear();
  }

  void directiveLine(const std::string& text) {
    beginLine();
    say(text);
    endLine(-1, false);
  }

  // Raw .byte lines for [from, to).
  void rawLines(int64_t from, int64_t to) {
    for (int64_t at = from; at < to;) {
      beginLine();
      std::string text = ".byte ";
      int64_t end = std::min(to, at + kRawPerLine);
      for (int64_t i = at; i < end; ++i) {
        if (i > at) text += ", ";
        text += std::to_string(bytes_[i]);
      }
      say(text);
      endLine(at);
      at = end;
    }
  }

  void bytesLines(int64_t from, int64_t to) {
    for (int64_t at = from; at < to;) {
      int64_t end = std::min<int64_t>(to, at + kBytesPerLine);
      beginLine();
      say(".bytes " + quote(std::string(reinterpret_cast<const char*>(bytes_.data() + at),
                                        static_cast<size_t>(end - at))));
      endLine(at);
      at = end;
    }
  }

  // -- Records ------------------------------------------------------------------

  // The records in front of the main stream; returns where it starts, or -1
  // when they do not parse (the rest is shown raw after .nodata).
  int64_t records() {
    mainStart_ = size_;  // no labels into the records
    int64_t pos = 0;
    auto lengthAt = [&](int64_t at) -> std::optional<int32_t> {
      if (at + 5 > size_) return std::nullopt;
      return peekInt(at + 1);
    };
    while (pos < size_ && bytes_[pos] == kSkippedTag) {
      auto length = lengthAt(pos);
      if (!length || *length < 4 || pos + 1 + *length > size_) return noData(pos);
      directiveLine(".skipped");
      bytesLines(pos + 5, pos + 1 + *length);
      pos += 1 + *length;
    }
    while (pos < size_ && bytes_[pos] == kResourceTag) {
      auto length = lengthAt(pos);
      if (!length || *length < 0 || pos + 5 + *length > size_) return noData(pos);
      directiveLine(".resource");
      bytesLines(pos + 5, pos + 5 + *length);
      pos += 5 + *length;
    }
    auto length = lengthAt(pos);
    if (!length || *length < 4 || pos + 1 + *length > size_) return noData(pos);
    uint8_t tag = bytes_[pos];
    directiveLine(tag == 0 ? ".data" : ".data tag " + std::to_string(tag));
    dataItems(pos + 5, pos + 1 + *length);
    directiveLine(".main");
    return pos + 1 + *length;
  }

  int64_t noData(int64_t from) {
    directiveLine(".nodata");
    rawLines(from, size_);
    return -1;
  }

  void dataItems(int64_t from, int64_t to) {
    limit_ = to;
    for (int64_t at = from; at < to; at = cur_) {
      cur_ = at;
      beginLine();
      try {
        uint8_t lead = read<uint8_t>();
        if (lead == kTextItem) {
          say(".text");
          countedText();
        } else {
          say(".item");
          if (lead != kPresent) say(prefixed('#', lead));
          expression();
        }
        endLine(at);
      } catch (const Undecodable&) {
        rawLines(at, to);
        return;
      }
    }
  }

  // -- Statements ---------------------------------------------------------------

  std::pair<uint8_t, uint8_t> statement() {
    uint8_t opcode = read<uint8_t>();
    uint8_t subcode = 0;
    if (opcode == OpStatement) {
      subcode = read<uint8_t>();
      if (const char* name = subCodeInfo(subcode).name) {
        say(name);
      } else {
        say("OpStatement");
        say(std::to_string(subcode));
      }
      subStatementForm(*this, subcode);
    } else if (const char* name = opcodeInfo(opcode).name) {
      say(name);
      opcodeForm(*this, opcode);
    } else {
      say(".byte " + std::to_string(opcode));  // an empty statement
    }
    return {opcode, subcode};
  }

  void expressionToken(uint8_t token) {
    if (token == TokLiteral) return literal();
    if (token == TokFunction) {
      uint8_t code = read<uint8_t>();
      if (const char* name = functionInfo(code).name) {
        say(name);
      } else {
        say("TokFunction");
        say(std::to_string(code));
      }
      return functionForm(*this, code);
    }
    if (const char* name = tokenInfo(token).name) {
      say(name);
      return tokenForm(*this, token);
    }
    say(".byte " + std::to_string(token));  // a token the evaluator ignores
  }

  void literal() {
    uint8_t form = read<uint8_t>();
    switch (form) {
      case LitString: return countedText();
      case LitLong: return say(std::to_string(read<int32_t>()));
      case LitDouble: {
        double value = read<double>();
        std::optional<std::string> bare = bareDouble(value);
        return say(bare ? *bare : std::string("double:") + formatDouble(value));
      }
      default: break;
    }
    const char* name = literalFormName(form);
    if (name == nullptr) return say("lit:" + std::to_string(form));
    std::string value;
    switch (form) {
#define CARRIER_LITERAL_TEXT(form, name, bytes, type) \
  case form: value = literalValueText<type>(); break;
      CARRIER_LITERAL_FORMS(CARRIER_LITERAL_TEXT)
#undef CARRIER_LITERAL_TEXT
      default: break;
    }
    say(std::string(name) + ":" + value);
  }

  // The text of a prefixed literal's inline value of value type T.
  template <typename T>
  std::string literalValueText() {
    if constexpr (std::is_void_v<T>)
      return {};  // the text form is printed as a quoted string
    else if constexpr (std::is_same_v<T, float>)
      return formatSingle(read<float>());
    else if constexpr (std::is_same_v<T, double>)
      return formatDouble(read<double>());
    else
      return std::to_string(read<T>());
  }

  void mainStream(int64_t start) {
    mainStart_ = start;
    limit_ = size_;
    bool afterCall = false;
    for (int64_t pos = start; pos < size_;) {
      beginLine();
      if (callTargets_.count(pos) && pos + 4 <= size_) {
        // A call target: the 4-byte header, then the body.
        say(".dword " + std::to_string(peekInt(pos)));
        endLine(pos);
        pos += 4;
        afterCall = false;
        continue;
      }
      if (afterCall && bytes_[pos] == kPostCallBlock) {
        say(".postcall");
        endLine(pos);
        ++pos;
        afterCall = false;
        continue;
      }
      cur_ = pos;
      try {
        auto [opcode, subcode] = statement();
        endLine(pos);
        afterCall = hasPostCallCheck(opcode, subcode);
        pos = cur_;
      } catch (const Undecodable&) {
        // Raw up to the next place known to start a statement.
        int64_t next = size_;
        auto jump = jumpTargets_.upper_bound(pos);
        if (jump != jumpTargets_.end()) next = std::min(next, *jump);
        auto call = callTargets_.upper_bound(pos);
        if (call != callTargets_.end()) next = std::min(next, *call);
        rawLines(pos, next);
        pos = next;
        afterCall = false;
      }
    }
  }

  // -- Printing -----------------------------------------------------------------

  std::string print() {
    std::set<int64_t> lineStarts;
    for (const Line& line : lines_)
      if (line.position >= 0) lineStarts.insert(line.position);
    lineStarts.insert(size_);
    std::set<int64_t> used;
    std::vector<std::string> texts;
    for (const Line& line : lines_) {
      std::vector<std::string> words;
      for (const Piece& piece : line.words) {
        if (piece.isReference && lineStarts.count(piece.target)) {
          words.push_back(labelName(piece.target));
          used.insert(piece.target);
        } else {
          words.push_back(piece.text);
        }
      }
      texts.push_back(join(words));
    }
    std::string out =
        "; carrier-dis: " + std::to_string(size_ + (padded_ ? 1 : 0)) + " payload bytes";
    // Without .exact carrier-as adds the pad byte again.
    out += padded_ ? ", the last a pad byte\n" : "\n.exact\n";
    std::set<int64_t> placed;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.position >= 0 && used.count(line.position) && !placed.count(line.position)) {
        out += labelName(line.position) + ":\n";
        placed.insert(line.position);
      }
      out += line.indented ? "  " + texts[i] : texts[i];
      if (options_.positions && line.position >= 0) out += "  ; @" + std::to_string(line.position);
      out += '\n';
    }
    if (used.count(size_) && !placed.count(size_)) out += labelName(size_) + ":\n";
    return out;
  }

  static std::string labelName(int64_t position) {
    return prefixed('L', position);
  }

  const std::vector<uint8_t>& bytes_;
  int64_t size_;
  DisassembleOptions options_;
  bool padded_;
  int64_t cur_ = 0;
  int64_t limit_ = 0;
  int64_t mainStart_ = 0;
  int nesting_ = 0;
  std::vector<Piece> words_;
  std::vector<int64_t> pendingJumps_;
  std::vector<int64_t> pendingCalls_;
  std::set<int64_t> jumpTargets_;
  std::set<int64_t> callTargets_;
  std::vector<Line> lines_;
};

}  // namespace

std::string disassemble(const std::vector<uint8_t>& payload, const DisassembleOptions& options) {
  // A last byte that is the pad and lies in the main stream is shown as the
  // pad it stands for: carrier-as writes it again.
  if (!payload.empty() && payload.back() == kPadByte) {
    int64_t start = Disassembler(payload, options).mainStreamStart();
    if (start >= 0 && start < static_cast<int64_t>(payload.size())) {
      std::vector<uint8_t> body(payload.begin(), payload.end() - 1);
      return Disassembler(body, options, true).run();
    }
  }
  return Disassembler(payload, options).run();
}

}  // namespace carrier::tools
