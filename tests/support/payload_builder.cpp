/*
 * Builds program payloads byte by byte for the tests and runs them in this process on a fresh
 * Runtime. Code collects bytes together with named labels and the places that refer to them;
 * Payload puts the blocks and the main stream in order. References stay zero until Payload::build
 * knows where the main stream starts, so pieces can be nested and can name labels that come later.
 * runStatements wraps statements into a payload for runPayload, which returns the output as text,
 * while KeptRun holds on to its Runtime after the run.
 */
#include "payload_builder.h"

#include <cstring>
#include <stdexcept>

#include "core/opcodes.h"
#include "core/tokens.h"
#include "image/program.h"
#include "platform/process_setup.h"
#include "support/errors.h"

namespace carrier::test {

namespace {
// Overwrites four bytes that must already exist in out; jumpTo and positionOf reserve them with
// dword(0).
void put32(std::vector<uint8_t>& out, size_t at, int32_t value) {
  std::memcpy(out.data() + at, &value, 4);
}
// Copies the value in the byte order of the host.
template <typename T>
void putScalar(std::vector<uint8_t>& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}
}  // namespace

Code& Code::byte(uint8_t value) {
  data_.push_back(value);
  return *this;
}
Code& Code::word(uint16_t value) {
  putScalar(data_, value);
  return *this;
}
Code& Code::dword(int32_t value) {
  putScalar(data_, value);
  return *this;
}
Code& Code::single(float value) {
  putScalar(data_, value);
  return *this;
}
Code& Code::real(double value) {
  putScalar(data_, value);
  return *this;
}
Code& Code::bytes(std::string_view raw) {
  data_.insert(data_.end(), raw.begin(), raw.end());
  return *this;
}
// Label and fixup offsets count from the start of their own piece, so both are shifted by the
// length already here: a label at 3 appended after 10 bytes moves to 13. A name that exists in
// both pieces ends up at the appended one's place, so labels must be unique across a program.
Code& Code::append(const Code& other) {
  size_t base = data_.size();
  data_.insert(data_.end(), other.data_.begin(), other.data_.end());
  for (const auto& [name, offset] : other.labels_) labels_[name] = base + offset;
  for (const Fixup& fixup : other.fixups_)
    fixups_.push_back(Fixup{base + fixup.at, fixup.label, fixup.absolute});
  return *this;
}

Code& Code::num(double value) {
  return byte(TokLiteral).byte(7).real(value);
}
Code& Code::lng(int32_t value) {
  return byte(TokLiteral).byte(3).dword(value);
}
Code& Code::str(std::string_view text) {
  return byte(TokLiteral).byte(0).word(static_cast<uint16_t>(text.size())).bytes(text);
}
Code& Code::tok(uint8_t token) {
  return byte(token);
}
Code& Code::end() {
  return byte(TokEnd);
}
Code& Code::expr(const Code& tokens) {
  return append(tokens).end();
}
Code& Code::fn(uint8_t code) {
  return byte(TokFunction).byte(code);
}

Code& Code::op(uint8_t opcode) {
  return byte(opcode);
}
Code& Code::sub(uint8_t subcode) {
  return byte(OpStatement).byte(subcode);
}
Code& Code::print(const Code& value, bool lineEnd) {
  return sub(SubPrint).expr(value).byte(lineEnd ? 1 : 11);
}

Code& Code::label(const std::string& name) {
  labels_[name] = data_.size();
  return *this;
}
// The fixup records where the four placeholder bytes begin, so it has to be stored before dword(0)
// grows the data.
Code& Code::jumpTo(const std::string& name) {
  fixups_.push_back(Fixup{data_.size(), name, false});
  return dword(0);
}
Code& Code::positionOf(const std::string& name) {
  fixups_.push_back(Fixup{data_.size(), name, true});
  return dword(0);
}

Payload& Payload::skipped(std::string_view body) {
  skipped_.emplace_back(body);
  return *this;
}
Payload& Payload::resource(std::string_view body) {
  resources_.emplace_back(body);
  return *this;
}
Payload& Payload::dataText(std::string_view text) {
  data_.push_back(2);
  putScalar(data_, static_cast<uint16_t>(text.size()));
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}
// Takes the bytes alone, without labels or fixups, so the expression must not refer to a label.
Payload& Payload::dataExpression(const Code& expression) {
  data_.push_back(1);
  data_.insert(data_.end(), expression.data_.begin(), expression.data_.end());
  data_.push_back(TokEnd);
  return *this;
}
Payload& Payload::dataTag(uint8_t tag) {
  dataTag_ = tag;
  return *this;
}
// Replaces earlier main statements, whereas skipped, resource and the data calls add up.
Payload& Payload::main(const Code& statements) {
  main_ = Code();
  main_.append(statements);
  return *this;
}

std::vector<uint8_t> Payload::build() const {
  std::vector<uint8_t> out;
  for (const std::string& body : skipped_) {
    out.push_back(10);
    // This length counts its own four bytes, as the data block's does; the resource length below
    // covers the body alone.
    putScalar(out, static_cast<int32_t>(body.size() + 4));
    out.insert(out.end(), body.begin(), body.end());
  }
  for (const std::string& body : resources_) {
    out.push_back(18);
    putScalar(out, static_cast<int32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  // Written even without data, with length 4, so the main stream starts at 5 at the earliest.
  out.push_back(dataTag_);
  putScalar(out, static_cast<int32_t>(data_.size() + 4));
  out.insert(out.end(), data_.begin(), data_.end());
  size_t base = out.size();
  out.insert(out.end(), main_.data_.begin(), main_.data_.end());
  for (const Code::Fixup& fixup : main_.fixups_) {
    auto found = main_.labels_.find(fixup.label);
    if (found == main_.labels_.end()) throw std::runtime_error("no label " + fixup.label);
    // An absolute position counts from the start of the payload, a jump from the byte after its
    // own four. With base 5, a label at 20 and a fixup at 10, positionOf gives 25 and jumpTo gives
    // 20 - 14 = 6; a backward jump is negative.
    int64_t value = fixup.absolute
                        ? static_cast<int64_t>(base + found->second)
                        : static_cast<int64_t>(found->second) - static_cast<int64_t>(fixup.at + 4);
    put32(out, base + fixup.at, static_cast<int32_t>(value));
  }
  return out;
}

RunResult runPayload(const std::vector<uint8_t>& payload, const RunOptions& options) {
  StringSink out;
  StringSink err;
  StringSource in(options.input);
  Runtime rt({&out, &err, &in});
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.loopbackOnly = true;
  rt.policy.socketWaitMs = 5000;  // a socket call that would wait for ever fails instead
  rt.policy.stepBudget = options.stepBudget;
  rt.stepsLeft = options.stepBudget;
  rt.commandLine.push_back("/test/program");
  for (const std::string& argument : options.arguments) rt.commandLine.push_back(argument);
  RunResult result;
  bool run = false;
  // A payload that fails to load becomes status 1 with the report in err, and out stays empty.
  try {
    run = loadPayload(rt, payload);
  } catch (const EngineError& error) {
    result.err = error.report() + "\n";
    result.status = 1;
    return result;
  }
  result.status = runLoadedProgram(rt, run);
  rt.flushOutput();
  result.out = out.text;
  result.err = err.text;
  return result;
}

// Unlike runPayload, this lets a load error leave the constructor as an exception.
KeptRun::KeptRun(const Code& statements, int64_t budget) {
  rt.stack.arm(threadStackEnd());
  rt.policy.allowProcesses = false;
  rt.policy.stepBudget = budget;
  rt.stepsLeft = budget;
  rt.commandLine.push_back("/test/program");
  Code main;
  // Statements from FormRun already hold an OpEndBlock with handler bodies behind it, so there
  // this second end lands after the bodies.
  main.append(statements).byte(OpEndBlock).byte(0);
  bool runMain = loadPayload(rt, Payload().main(main).build());
  status = runLoadedProgram(rt, runMain);
  rt.flushOutput();
}

RunResult runStatements(const Code& statements, const RunOptions& options) {
  Code main;
  main.append(statements).byte(OpEndBlock).byte(0);
  return runPayload(Payload().main(main).build(), options);
}

}  // namespace carrier::test
