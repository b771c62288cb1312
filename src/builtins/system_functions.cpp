#include "builtins/system_functions.h"

#include <climits>
#include <cstdlib>
#include <ctime>

#include "core/numeric.h"
#include "core/runtime.h"
#include "core/stores.h"
#include "core/work_budget.h"
#include "expr/variables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/ports.h"
#include "platform/process.h"
#include "statements/system.h"

namespace carrier {
namespace {

// An environment value is read into a buffer of 32000 bytes: at most 31999
// characters of it.
constexpr size_t kMaxEnvironmentValue = 31999;

// Each argument is evaluated into ScratchResult; its half is taken at once,
// before the next argument overwrites it.
std::string textArgument(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}
double numberArgument(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.number;
}

// What a program's path names on the host.
PathKind kindOf(const std::string& path) {
  return pathKind(hostPath(path));
}

// The program-visible number of base + offset (offset alone for a store
// that has no memory yet).
double addressAt(const void* base, int64_t offset) {
  return base == nullptr ? static_cast<double>(offset) : programAddress(base, offset);
}

double textAddress(const std::string& text) {
  return text.empty() ? 0.0 : addressAt(text.data(), 0);
}

// The address of scalar `number` of a scope: numeric slots inside their
// type's store, strings their characters, fixed-length strings their text,
// -1 for variants and other types.
double scalarAddress(ScalarStores& scope, uint8_t type, int32_t number) {
  if (isNumericType(type))
    return addressAt(scope.numeric[type].data(), int64_t{number} * kValueSize[type]);
  if (type == TypeString) {
    if (number < 0 || static_cast<size_t>(number) >= scope.strings.size())
      stringListIndexError(number);
    return textAddress(scope.strings[static_cast<size_t>(number)]);
  }
  if (type == TypeFixString) {
    if (number < 0 || static_cast<size_t>(number) >= scope.fixStrings.size())
      listIndexError(number);
    TFixString& fixed = scope.fixStrings[static_cast<size_t>(number)];
    // Room for the declared length, so that a write of the full length
    // through the address stays inside the text's memory.
    if (fixed.length > 0) fixed.text.reserve(static_cast<size_t>(fixed.length) + 1);
    return addressAt(fixed.text.data(), 0);
  }
  return -1;
}

const FoundFile& found(Runtime& rt) {
  return rt.system.search.current();
}

// The match's last-write time broken down, in local time or UTC.
bool foundTime(Runtime& rt, bool local, std::tm& when) {
  const FoundFile& file = found(rt);
  if (!file.hasWriteTime) return false;
  return brokenDownTime(file.writeTime, local, when);
}

}  // namespace

void fnArgCount(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(static_cast<double>(rt.commandLine.size()) - 1);
}

void fnArg(Runtime& rt, Evaluation& ev) {
  int32_t index = truncToInt(numberArgument(rt));
  if (index < 0 || static_cast<size_t>(index) >= rt.commandLine.size())
    ev.pushString({});
  else
    ev.pushString(rt.commandLine[static_cast<size_t>(index)]);
}

void fnEnviron(Runtime& rt, Evaluation& ev) {
  std::string name = textArgument(rt);
  name.resize(std::min(name.size(), name.find('\0')));
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  if (value == nullptr) {
    ev.pushString({});
    return;
  }
  std::string text(value);
  if (text.size() > kMaxEnvironmentValue) text.resize(kMaxEnvironmentValue);
  ev.pushString(std::move(text));
}

void fnCurrentDir(Runtime&, Evaluation& ev) {
  ev.pushString(currentDirectory());
}

void fnFileExists(Runtime& rt, Evaluation& ev) {
  PathKind kind = kindOf(textArgument(rt));
  ev.pushNumber(kind != PathKind::Missing && kind != PathKind::Directory ? 1 : 0);
}

void fnDirExists(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(kindOf(textArgument(rt)) == PathKind::Directory ? 1 : 0);
}

void fnFindFirst(Runtime& rt, Evaluation& ev) {
  std::string pattern = textArgument(rt);
  uint32_t mask = static_cast<uint32_t>(roundToInt(numberArgument(rt))) & 0xFF;
  DirectorySearch& search = rt.system.search;
  bool found = search.first(pattern, mask);
  // Each entry listed costs a statement (a status call) and the pattern's
  // length for each byte of its name.
  chargeWork(rt, static_cast<int64_t>(search.entriesListed()) *
                     (kWorkBytesPerStep + static_cast<int64_t>(pattern.size()) * 256));
  ev.pushString(found ? search.current().name : std::string());
}

void fnFindNext(Runtime& rt, Evaluation& ev) {
  DirectorySearch& search = rt.system.search;
  ev.pushString(search.next() ? search.current().name : std::string());
}

void fnFoundName(Runtime& rt, Evaluation& ev) {
  ev.pushString(found(rt).name);
}
void fnFoundSize(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(static_cast<double>(found(rt).size));
}
void fnFoundAttr(Runtime& rt, Evaluation& ev) {
  ev.pushNumber(found(rt).attributes);
}
void fnFoundShortName(Runtime& rt, Evaluation& ev) {
  ev.pushString(found(rt).shortName);
}

void fnFoundStamp(Runtime& rt, Evaluation& ev) {
  std::tm when{};
  std::optional<uint32_t> stamp;
  if (foundTime(rt, true, when)) stamp = dosDateTime(when);
  ev.pushNumber(stamp ? static_cast<int32_t>(*stamp) : 0);
}

void fnFoundDate(Runtime& rt, Evaluation& ev) {
  // The date of the UTC time, the time of day of the local time: each as
  // its conversion gives it.
  std::tm when{};
  std::optional<uint32_t> stamp;
  if (foundTime(rt, false, when)) stamp = dosDateTime(when);
  if (!stamp) {
    ev.pushString({});
    return;
  }
  uint32_t date = *stamp >> 16;
  ev.pushString(std::to_string((date >> 5) & 15) + "-" + std::to_string(date & 31) + "-" +
                std::to_string((date >> 9) + 1980));
}

void fnFoundTime(Runtime& rt, Evaluation& ev) {
  std::tm when{};
  std::optional<uint32_t> stamp;
  if (foundTime(rt, true, when)) stamp = dosDateTime(when);
  if (!stamp) {
    ev.pushString({});
    return;
  }
  uint32_t time = *stamp & 0xFFFF;
  uint32_t minute = (time >> 5) & 63;
  ev.pushString(std::to_string(time >> 11) + ":" + (minute < 10 ? "0" : "") +
                std::to_string(minute));
}

void fnIsConsole(Runtime&, Evaluation& ev) {
  ev.pushNumber(1);
}
void fnStdInHandle(Runtime&, Evaluation& ev) {
  ev.pushNumber(kStdInputHandle);
}
void fnStdOutHandle(Runtime&, Evaluation& ev) {
  ev.pushNumber(kStdOutputHandle);
}

void fnExec(Runtime& rt, Evaluation& ev) {
  std::string commandLine = textArgument(rt);
  // The show mode has no meaning without a window system; it is still read
  // and converted.
  roundToInt(numberArgument(rt));
  ev.pushNumber(startProgram(rt, commandLine));
}

void fnAddressOf(Runtime& rt, Evaluation& ev) {
  CodeStream& code = rt.code;
  uint8_t form = code.readByte();
  int32_t number = code.readShort();
  uint8_t type = code.readByte();
  constexpr uint8_t kGlobalForm = 1, kLocalForm = 42;
  if (form == kGlobalForm || form == kLocalForm) {
    ScalarStores& scope = form == kGlobalForm ? rt.stores.globals : currentFrame(rt);
    ev.pushNumber(scalarAddress(scope, type, number));
    return;
  }
  // An array element; only the types 0 to 7 have an element address.
  if (type > TypeDouble) {
    ElementPositionByType(rt, type, number, 0);
    ev.pushNumber(-1);
    return;
  }
  int32_t position = ElementAddress(rt, type, number);
  if (type == TypeString)
    ev.pushNumber(textAddress(stringElement(rt.stores, position)));
  else
    ev.pushNumber(addressAt(rt.stores.elements.numeric[type].data(), position));
}

void fnPeekText(Runtime& rt, Evaluation& ev) {
  int32_t address = roundToInt(numberArgument(rt));
  ev.pushString(address == 0 ? std::string()
                             : rt.system.memory.readZeroTerminated(hostAddress(address)));
}

void fnCompareMemory(Runtime& rt, Evaluation& ev) {
  int32_t first = truncToInt(numberArgument(rt));
  int32_t second = truncToInt(numberArgument(rt));
  int32_t count = truncToInt(numberArgument(rt));
  bool same = count <= 0 || rt.system.memory.equal(hostAddress(first), hostAddress(second),
                                                   static_cast<uint32_t>(count));
  ev.pushNumber(same ? -1 : 0);
}

void fnPortInWord(Runtime& rt, Evaluation& ev) {
  uint16_t port = static_cast<uint16_t>(roundToInt(numberArgument(rt)));
  ev.pushNumber(rt.ports.inWord(port));
}

void fnPortInByte(Runtime& rt, Evaluation& ev) {
  uint16_t port = static_cast<uint16_t>(roundToInt(numberArgument(rt)));
  ev.pushNumber(rt.ports.inByte(port));
}

}  // namespace carrier
