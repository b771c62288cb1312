#include "statements/system.h"

#include <cstdlib>

#include "core/numeric.h"
#include "core/runtime.h"
#include "core/work_budget.h"
#include "expr/evaluator.h"
#include "platform/ports.h"
#include "platform/process.h"
#include "support/errors.h"

namespace carrier {
namespace {

// The most entries a program may give its command-line list: an index
// beyond it raises "Out of memory" instead of filling memory with empty
// entries.
constexpr int32_t kMaxCommandLineEntries = 1 << 20;

std::string textOperand(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}

// The number operand truncated to 32 bits, as integers of these
// statements are.
int32_t integerOperand(Runtime& rt) {
  evaluateScratch(rt);
  return truncToInt(rt.scratch.number);
}

// A zero-terminated copy, as the system call sees the text.
std::string zeroTerminated(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace

void setEnvironmentFromText(const std::string& text) {
  size_t split = text.find('=');
  if (split == std::string::npos) split = text.find(' ');
  if (split == std::string::npos) return;  // an empty name: the call fails
  std::string name = zeroTerminated(std::string_view(text).substr(0, split));
  std::string value = zeroTerminated(std::string_view(text).substr(split + 1));
  if (name.empty()) return;
  setEnvironmentVariable(name, value);
}

int32_t startProgram(Runtime& rt, const std::string& commandLine) {
  // The child writes to the same handles: what was printed goes first.
  rt.flushOutput();
  if (!rt.policy.allowProcesses) return 0;
  return rt.system.processes.start(commandLine);
}

void execSleep(Runtime& rt) {
  evaluateScratch(rt);
  int32_t milliseconds = truncToInt(rt.scratch.number * 1000.0);
  rt.flushOutput();
  // NOTE: a negative pause would be an endless one as the system call reads
  // it; it pauses not at all.
  if (milliseconds > 0) pauseMilliseconds(static_cast<uint32_t>(milliseconds));
}

void execTerminate(Runtime& rt) {
  rt.flushOutput();
  throw ProgramExit{0};
}

void execRunWait(Runtime& rt) {
  std::string commandLine = textOperand(rt);
  // A program that cannot be started is passed over.
  if (int32_t handle = startProgram(rt, commandLine)) rt.system.processes.wait(handle);
}

void execRun(Runtime& rt) {
  startProgram(rt, textOperand(rt));
}

void execCopyMemory(Runtime& rt) {
  int32_t target = integerOperand(rt);
  int32_t source = integerOperand(rt);
  int32_t count = integerOperand(rt);
  rt.system.memory.copy(hostAddress(target), hostAddress(source), static_cast<uint32_t>(count));
  chargeWork(rt, static_cast<uint32_t>(count));
  rt.code.noteWrite(hostAddress(target), static_cast<uint32_t>(count));
}

void execFillMemory(Runtime& rt) {
  int32_t address = integerOperand(rt);
  int32_t value = integerOperand(rt);
  int32_t count = integerOperand(rt);
  rt.system.memory.fill(hostAddress(address), static_cast<uint8_t>(value),
                        static_cast<uint32_t>(count));
  chargeWork(rt, static_cast<uint32_t>(count));
  rt.code.noteWrite(hostAddress(address), static_cast<uint32_t>(count));
}

void execPortOutWord(Runtime& rt) {
  int32_t port = integerOperand(rt);
  int32_t value = integerOperand(rt);
  rt.ports.outWord(static_cast<uint16_t>(port), static_cast<uint16_t>(value));
}

void execPortOutByte(Runtime& rt) {
  int32_t port = integerOperand(rt);
  int32_t value = integerOperand(rt);
  rt.ports.outByte(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
}

void execSetEnvironment(Runtime& rt) {
  setEnvironmentFromText(textOperand(rt));
}

void execSetArgument(Runtime& rt) {
  int32_t index = integerOperand(rt);
  std::string text = textOperand(rt);
  std::vector<std::string>& list = rt.commandLine;
  if (index < 0) errors::listIndex(index);
  if (index >= kMaxCommandLineEntries) errors::outOfMemory();
  if (static_cast<size_t>(index) >= list.size()) list.resize(static_cast<size_t>(index) + 1);
  list[static_cast<size_t>(index)] = std::move(text);
}

}  // namespace carrier
