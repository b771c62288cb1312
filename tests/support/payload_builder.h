// A few readable lines to write payloads in tests: statements, expressions,
// labels for jumps and calls, records, resources and data items.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace carrier::test {

// A run of code bytes with labels. Appending one Code to another carries
// its labels and pending references along.
class Code {
 public:
  Code() = default;

  // Raw bytes.
  Code& byte(uint8_t value);
  Code& word(uint16_t value);
  Code& dword(int32_t value);
  Code& single(float value);
  Code& real(double value);
  Code& bytes(std::string_view raw);
  Code& append(const Code& other);

  // Expression pieces (each literal is a TokLiteral of the named form).
  Code& num(double value);           // form 7, double
  Code& lng(int32_t value);          // form 3, signed 32-bit
  Code& str(std::string_view text);  // form 0, string
  Code& tok(uint8_t token);          // an operator or any token byte
  Code& end();                       // the end token 11
  Code& expr(const Code& tokens);    // tokens, then the end token
  Code& fn(uint8_t code);            // TokFunction and its code

  // Statements.
  Code& op(uint8_t opcode);
  Code& sub(uint8_t subcode);  // opcode 0, then the subcode
  Code& print(const Code& value, bool lineEnd = true);

  // Labels: here() names the current offset; jumpTo writes a relative
  // distance, positionOf an absolute payload position of the label.
  Code& label(const std::string& name);
  Code& jumpTo(const std::string& name);
  Code& positionOf(const std::string& name);

  size_t size() const { return data_.size(); }

 private:
  friend class Payload;
  struct Fixup {
    size_t at;
    std::string label;
    bool absolute;
  };
  std::vector<uint8_t> data_;
  std::map<std::string, size_t> labels_;
  std::vector<Fixup> fixups_;
};

// A whole code payload: skipped records, resources, the data record, then
// the main statement stream.
class Payload {
 public:
  Payload& skipped(std::string_view body);
  Payload& resource(std::string_view body);
  Payload& dataText(std::string_view text);         // a text item
  Payload& dataExpression(const Code& expression);  // an expression item (ended for you)
  Payload& dataTag(uint8_t tag);                    // the data record's tag byte
  Payload& main(const Code& statements);
  std::vector<uint8_t> build() const;

 private:
  std::vector<std::string> skipped_;
  std::vector<std::string> resources_;
  std::vector<uint8_t> data_;
  uint8_t dataTag_ = 0;
  Code main_;
};

// A payload run in this process on a fresh Runtime.
struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = 0;   // the exit status the process would have
};

struct RunOptions {
  std::string input;                   // standard input
  std::vector<std::string> arguments;  // command-line arguments after the program path
  int64_t stepBudget = 1'000'000;      // a test that loops for ever still ends
};

RunResult runPayload(const std::vector<uint8_t>& payload, const RunOptions& options = {});

// Runs statements (the main stream, ended for you, as runStatements does)
// on a Runtime kept for inspection afterwards.
class KeptRun {
 public:
  explicit KeptRun(const Code& statements, int64_t budget = 1'000'000);
  const std::string& out() const { return outSink.text; }
  const std::string& err() const { return errSink.text; }

  StringSink outSink;
  StringSink errSink;
  StringSource inSource;
  Runtime rt{HostIo{&outSink, &errSink, &inSource}};
  int status = 0;
};
// The statements as the main stream of an otherwise empty payload, with a
// trailing byte so that the last statement runs.
RunResult runStatements(const Code& statements, const RunOptions& options = {});

}  // namespace carrier::test
