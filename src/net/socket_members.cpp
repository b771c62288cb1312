// Socket members. Handles travel as numbers, so every member that works on
// a connection takes its handle as an operand; the object itself is a
// socket record of settings (family, type, protocol, notification) and
// results (the handle of its last open or connect, the count of its last
// transfer).
//
// Value forms round their numeric operands (halves to even), except the
// socket operands of accept and receive byte, which are truncated, as are
// all operands of the statement forms. Every member reads all of its
// operands before it acts. Socket failures are values, never errors: -1 for
// numbers, the empty text for texts, -1 in the transfer count. A socket or
// count operand that no 32-bit integer holds is such a failure too, not a
// conversion error; the settings words convert like any other member's.
#include "net/socket_members.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/object_kinds.h"
#include "core/runtime.h"
#include "core/stores.h"
#include "expr/evaluator.h"
#include "objects/event_state.h"
#include "objects/members.h"
#include "objects/object_instance.h"
#include "objects/object_tables.h"
#include "objects/socket_record.h"
#include "platform/handles.h"
#include "platform/sockets.h"
#include "support/errors.h"

namespace carrier {
namespace {

using Word = int32_t;

constexpr int32_t kFailure = Sockets::kFailure;
constexpr int32_t kReceiveLimit =
    ObjectTables::kStreamBufferSize;  // one receive fills StreamBuffer at most

SocketRules rulesOf(const Runtime& rt) {
  return SocketRules{.loopbackOnly = rt.policy.loopbackOnly,
                     .waitLimitMs = rt.policy.socketWaitMs,
                     .openLimit = rt.policy.socketLimit};
}

// ---- operands -----------------------------------------------------------------

enum class Conversion { Round, Truncate };

// The next expression's number as a 32-bit integer; none for a value that
// no 32-bit integer holds (or no number at all).
std::optional<int32_t> integerOperand(Runtime& rt, Conversion conversion, double* raw = nullptr) {
  double value = memberNumber(rt);
  if (raw != nullptr) *raw = value;
  double whole = conversion == Conversion::Round ? std::nearbyint(value) : std::trunc(value);
  if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return std::nullopt;
  return static_cast<int32_t>(whole);
}

// A socket handle operand: a number that is no integer names no socket.
int32_t socketOperand(Runtime& rt, Conversion conversion) {
  return integerOperand(rt, conversion).value_or(kFailure);
}

// A count operand: beyond the 32-bit range a positive count is as large as
// counts go, anything else (a negative count, no number) fails.
int32_t countOperand(Runtime& rt, Conversion conversion) {
  double raw = 0;
  std::optional<int32_t> count = integerOperand(rt, conversion, &raw);
  if (count) return *count;
  return raw > 0 ? INT32_MAX : kFailure;
}

// A port: its low 16 bits go on the wire; none when no integer holds it.
std::optional<int32_t> portOperand(Runtime& rt, Conversion conversion) {
  return integerOperand(rt, conversion);
}

Word& word(SocketRecord& record, int number) {
  return record.words[static_cast<size_t>(number)];
}

uint8_t* streamBuffer(Runtime& rt) {
  return rt.objects.streamBuffer.get();
}

// ---- the operations both forms share --------------------------------------------

// Creates a socket, binds it to every local interface at the port and
// listens. The handle, or -1 when the bind fails; then word 2 keeps its
// value and the socket, which the program could never name, is closed.
int32_t serverOpen(Runtime& rt, SocketRecord& record, int32_t family, std::optional<int32_t> port) {
  if (!port) return kFailure;
  SocketRules rules = rulesOf(rt);
  Sockets& sockets = rt.sockets;
  int32_t handle = sockets.create(family, word(record, SocketRecord::kSocketType),
                                  word(record, SocketRecord::kProtocol), rules);
  if (sockets.bindAny(handle, family, *port, rules) != 0) {
    sockets.close(handle);
    return kFailure;
  }
  word(record, SocketRecord::kHandle) = handle;
  sockets.listen(handle);
  return handle;
}

// The address of a host text: a dotted address, else the first address of
// its name's entry, else the loopback address.
uint32_t hostAddress(const std::string& host, const SocketRules& rules) {
  if (std::optional<uint32_t> address = parseDottedAddress(host)) return *address;
  if (std::optional<HostEntry> entry = lookupHost(host, rules)) return entry->addresses.front();
  return kLoopbackAddress;
}

// The first notification message number: below it a connect asks for no
// notification.
constexpr int32_t kFirstNotifyMessage = 1025;

// The window that a connect of the record notifies: the window of the form
// word 8 names, when word 6 asks for notification; 0 otherwise, and also
// when word 8 names no form with a window (the connect then stays a
// blocking one).
int32_t notifyWindow(Runtime& rt, SocketRecord& record) {
  if (word(record, SocketRecord::kNotifyMessage) < kFirstNotifyMessage) return 0;
  int32_t window = rt.events.formWindow(word(record, SocketRecord::kNotifyForm));
  return rt.handles.typeOf(window) == HandleType::Window ? window : 0;
}

// Creates a socket (word 2 := its handle) and connects it to the host and
// port. The handle, or -1 when the connection fails. With a notify window
// the socket is non-blocking and watched before it connects: the connect
// then normally gives -1 at once and its outcome arrives as the connect
// event.
int32_t connectTo(Runtime& rt, SocketRecord& record, int32_t family, const std::string& host,
                  std::optional<int32_t> port, int32_t notify = 0) {
  SocketRules rules = rulesOf(rt);
  uint32_t address = hostAddress(host, rules);
  Sockets& sockets = rt.sockets;
  int32_t handle = sockets.create(family, word(record, SocketRecord::kSocketType),
                                  word(record, SocketRecord::kProtocol), rules);
  word(record, SocketRecord::kHandle) = handle;
  if (notify != 0 && handle != kFailure)
    sockets.notifyAsync(handle, notify,
                        static_cast<uint32_t>(word(record, SocketRecord::kNotifyMessage)),
                        word(record, SocketRecord::kNotifyEvents));
  if (!port) return kFailure;
  rt.flushOutput();
  return sockets.connect(handle, family, address, *port, rules) == 0 ? handle : kFailure;
}

// One receive of up to count bytes into StreamBuffer (at most its size);
// the receive's result.
int32_t receiveInto(Runtime& rt, int32_t handle, int32_t count, bool peek) {
  rt.flushOutput();
  return rt.sockets.receive(handle, streamBuffer(rt), std::min(count, kReceiveLimit), peek,
                            rulesOf(rt));
}

std::string receivedText(Runtime& rt, int32_t received) {
  if (received <= 0) return {};
  return std::string(reinterpret_cast<const char*>(streamBuffer(rt)),
                     static_cast<size_t>(received));
}

// Bytes up to a line feed, which is not part of the line (a carriage return
// before it stays), or up to a failed receive or the end of the connection.
// A line longer than the longest text an expression may build raises the
// out-of-memory error; its bytes are gone and the connection stays open.
std::string receiveLine(Runtime& rt, int32_t handle) {
  rt.flushOutput();
  std::string line;
  size_t limit = static_cast<size_t>(builtTextLimit(rt.stores.budget));
  if (!rt.sockets.receiveLine(handle, line, limit, rulesOf(rt))) errors::outOfMemory();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

int32_t sendBytes(Runtime& rt, int32_t handle, const std::string& bytes) {
  rt.flushOutput();
  return rt.sockets.send(handle, bytes.data(),
                         static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)),
                         rulesOf(rt));
}

int32_t pollSockets(Runtime& rt, std::initializer_list<int32_t> handles) {
  return rt.sockets.pollReadable(std::span<const int32_t>(handles.begin(), handles.size()));
}

int32_t clampReceiveCount(int32_t count) {
  return std::min(count, kReceiveLimit);
}

// ---- value forms ------------------------------------------------------------------

void serverOpenValue(Runtime& rt, Evaluation& ev, int32_t index) {
  std::optional<int32_t> port = portOperand(rt, Conversion::Round);
  SocketRecord& record = socketRecord(rt, index);
  ev.pushNumber(serverOpen(rt, record, word(record, SocketRecord::kAddressFamily), port));
}

template <int kWord>
void wordValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(word(socketRecord(rt, index), kWord));
}

void pollTwo(Runtime& rt, Evaluation& ev, int32_t) {
  int32_t first = socketOperand(rt, Conversion::Round);
  int32_t second = socketOperand(rt, Conversion::Round);
  ev.pushNumber(pollSockets(rt, {first, second}));
}

void pollOne(Runtime& rt, Evaluation& ev, int32_t) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  ev.pushNumber(pollSockets(rt, {handle}));
}

void acceptValue(Runtime& rt, Evaluation& ev, int32_t) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  rt.flushOutput();
  ev.pushNumber(rt.sockets.accept(handle, rulesOf(rt)));
}

void receiveValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  int32_t count = countOperand(rt, Conversion::Round);
  SocketRecord& record = socketRecord(rt, index);
  int32_t received = receiveInto(rt, handle, clampReceiveCount(count), false);
  word(record, SocketRecord::kTransferCount) = received;
  ev.pushString(receivedText(rt, received));
}

void connectValue(Runtime& rt, Evaluation& ev, int32_t index) {
  std::string host = memberText(rt);
  std::optional<int32_t> port = portOperand(rt, Conversion::Round);
  SocketRecord& record = socketRecord(rt, index);
  ev.pushNumber(connectTo(rt, record, word(record, SocketRecord::kAddressFamily), host, port,
                          notifyWindow(rt, record)));
}

void receiveLineValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  SocketRecord& record = socketRecord(rt, index);
  std::string line = receiveLine(rt, handle);
  word(record, SocketRecord::kTransferCount) = static_cast<int32_t>(line.size());
  ev.pushString(std::move(line));
}

void sendLineValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  std::string text = memberText(rt);
  socketRecord(rt, index);
  text.push_back('\n');
  ev.pushNumber(sendBytes(rt, handle, text));
}

void localHostNameValue(Runtime& rt, Evaluation& ev, int32_t index) {
  socketRecord(rt, index);
  std::string name = localHostName();
  if (name.empty()) {
    ev.pushString("127.0.0.1");
    return;
  }
  std::optional<HostEntry> entry = lookupHost(name, rulesOf(rt));
  ev.pushString(entry ? entry->officialName : name);
}

void peerAddressValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  socketRecord(rt, index);
  std::optional<uint32_t> address = rt.sockets.peerAddress(handle);
  ev.pushString(address ? dottedAddress(*address) : std::string());
}

void localAddressValue(Runtime& rt, Evaluation& ev, int32_t index) {
  socketRecord(rt, index);
  std::optional<HostEntry> entry = lookupHost(localHostName(), rulesOf(rt));
  ev.pushString(dottedAddress(entry ? entry->addresses.front() : kLoopbackAddress));
}

void peekValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Round);
  int32_t count = countOperand(rt, Conversion::Round);
  socketRecord(rt, index);
  ev.pushString(receivedText(rt, receiveInto(rt, handle, clampReceiveCount(count), true)));
}

void receiveByteValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  SocketRecord& record = socketRecord(rt, index);
  word(record, SocketRecord::kTransferCount) = receiveInto(rt, handle, 1, false);
  // After a failed receive the byte is what StreamBuffer held before.
  ev.pushNumber(streamBuffer(rt)[0]);
}

// ---- statement forms ----------------------------------------------------------------

void serverOpenStatement(Runtime& rt, int32_t index) {
  std::optional<int32_t> port = portOperand(rt, Conversion::Truncate);
  serverOpen(rt, socketRecord(rt, index), Sockets::kFamilyInet, port);
}

void closeStatement(Runtime& rt, int32_t index) {
  skipByte(rt);
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  skipByte(rt);
  socketRecord(rt, index);
  rt.sockets.close(handle);
}

template <int kWord>
void setWord(Runtime& rt, int32_t index) {
  int32_t value = memberTruncated(rt);
  word(socketRecord(rt, index), kWord) = value;
}

// Accepts a pending connection and closes it again: the statement keeps no
// handle, so nothing could ever use or close the connection otherwise.
void acceptStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  socketRecord(rt, index);
  rt.flushOutput();
  rt.sockets.close(rt.sockets.accept(handle, rulesOf(rt)));
}

void receiveStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  int32_t count = countOperand(rt, Conversion::Truncate);
  SocketRecord& record = socketRecord(rt, index);
  word(record, SocketRecord::kTransferCount) =
      receiveInto(rt, handle, clampReceiveCount(count), false);
}

void sendStatement(Runtime& rt, int32_t index) {
  skipByte(rt);
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  skipByte(rt);
  std::string text = memberText(rt);
  skipByte(rt);
  int32_t count = countOperand(rt, Conversion::Truncate);
  skipByte(rt);
  SocketRecord& record = socketRecord(rt, index);
  // The count never reaches beyond the text.
  int32_t result = kFailure;
  if (count >= 0) {
    text.resize(std::min<size_t>(text.size(), static_cast<size_t>(count)));
    result = sendBytes(rt, handle, text);
  }
  word(record, SocketRecord::kTransferCount) = result;
}

void connectStatement(Runtime& rt, int32_t index) {
  std::string host = memberText(rt);
  std::optional<int32_t> port = portOperand(rt, Conversion::Truncate);
  connectTo(rt, socketRecord(rt, index), Sockets::kFamilyInet, host, port);
}

void receiveLineStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  SocketRecord& record = socketRecord(rt, index);
  word(record, SocketRecord::kTransferCount) = static_cast<int32_t>(receiveLine(rt, handle).size());
}

void sendLineStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  std::string text = memberText(rt);
  SocketRecord& record = socketRecord(rt, index);
  text.push_back('\n');
  word(record, SocketRecord::kTransferCount) = sendBytes(rt, handle, text);
}

void peekStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  int32_t count = countOperand(rt, Conversion::Truncate);
  socketRecord(rt, index);
  receiveInto(rt, handle, clampReceiveCount(count), true);
}

// The form whose window would receive notifications, named by an object
// operand: word 8 := its Tag, which is its object index. An index that
// names no form is kept as it stands.
void setNotifyForm(Runtime& rt, int32_t index) {
  ObjectOperand form = readObjectOperand(rt);
  SocketRecord& record = socketRecord(rt, index);
  int32_t tag = form.index;
  if (form.kind == KindForm) {
    ObjectTable* forms = rt.objects.table(KindForm);
    if (forms != nullptr && form.index >= 0 &&
        static_cast<size_t>(form.index) < forms->entries.size())
      tag = forms->entries[static_cast<size_t>(form.index)]->tag;
  }
  word(record, SocketRecord::kNotifyForm) = tag;
}

void ignoreTwo(Runtime& rt, int32_t) {
  evaluateScratch(rt);
  evaluateScratch(rt);
}

void sendByteStatement(Runtime& rt, int32_t index) {
  int32_t handle = socketOperand(rt, Conversion::Truncate);
  std::optional<int32_t> value = integerOperand(rt, Conversion::Truncate);
  SocketRecord& record = socketRecord(rt, index);
  int32_t result = kFailure;
  if (value) result = sendBytes(rt, handle, std::string(1, static_cast<char>(*value & 0xFF)));
  word(record, SocketRecord::kTransferCount) = result;
}

constexpr int kTransferCount = SocketRecord::kTransferCount;
constexpr int kHandle = SocketRecord::kHandle;
constexpr int kAddressFamily = SocketRecord::kAddressFamily;
constexpr int kSocketType = SocketRecord::kSocketType;
constexpr int kProtocol = SocketRecord::kProtocol;
constexpr int kNotifyMessage = SocketRecord::kNotifyMessage;
constexpr int kNotifyEvents = SocketRecord::kNotifyEvents;
constexpr int kUserValue = SocketRecord::kUserValue;

// clang-format off
constexpr MemberRow kRows[] = {
    // code, name: value form and its operands, statement form and its operands
    {.code = 0, .name = "server open", .read = serverOpenValue, .readOperands = "E",
     .write = serverOpenStatement, .writeOperands = "E"},
    {.code = 1, .name = "close", .write = closeStatement, .writeOperands = "bEb"},
    {.code = 2, .name = "socket type", .read = wordValue<kSocketType>, .readOperands = "",
     .write = setWord<kSocketType>, .writeOperands = "E"},
    {.code = 3, .name = "protocol", .read = wordValue<kProtocol>, .readOperands = "",
     .write = setWord<kProtocol>, .writeOperands = "E"},
    {.code = 5, .name = "poll two", .read = pollTwo, .readOperands = "EE"},
    {.code = 6, .name = "poll", .read = pollOne, .readOperands = "E"},
    {.code = 7, .name = "accept", .read = acceptValue, .readOperands = "E",
     .write = acceptStatement, .writeOperands = "E"},
    {.code = 8, .name = "transfer count", .read = wordValue<kTransferCount>, .readOperands = ""},
    {.code = 9, .name = "receive", .read = receiveValue, .readOperands = "EE",
     .write = receiveStatement, .writeOperands = "EE"},
    {.code = 10, .name = "send", .write = sendStatement, .writeOperands = "bEbEbEb"},
    {.code = 11, .name = "connect", .read = connectValue, .readOperands = "EE",
     .write = connectStatement, .writeOperands = "EE"},
    {.code = 12, .name = "poll", .read = pollOne, .readOperands = "E"},
    {.code = 13, .name = "receive line", .read = receiveLineValue, .readOperands = "E",
     .write = receiveLineStatement, .writeOperands = "E"},
    {.code = 14, .name = "send line", .read = sendLineValue, .readOperands = "EE",
     .write = sendLineStatement, .writeOperands = "EE"},
    {.code = 15, .name = "local host name", .read = localHostNameValue, .readOperands = ""},
    {.code = 16, .name = "peer address", .read = peerAddressValue, .readOperands = "E"},
    {.code = 17, .name = "local address", .read = localAddressValue, .readOperands = ""},
    {.code = 18, .name = "peek", .read = peekValue, .readOperands = "EE",
     .write = peekStatement, .writeOperands = "EE"},
    {.code = 19, .name = "address family", .read = wordValue<kAddressFamily>, .readOperands = "",
     .write = setWord<kAddressFamily>, .writeOperands = "E"},
    {.code = 20, .name = "socket handle", .read = wordValue<kHandle>, .readOperands = ""},
    {.code = 21, .name = "notification message", .read = wordValue<kNotifyMessage>, .readOperands = "",
     .write = setWord<kNotifyMessage>, .writeOperands = "E"},
    {.code = 22, .name = "notification events", .read = wordValue<kNotifyEvents>, .readOperands = "",
     .write = setWord<kNotifyEvents>, .writeOperands = "E"},
    {.code = 23, .name = "notification form", .write = setNotifyForm, .writeOperands = "*"},
    {.code = 24, .name = "user value", .read = wordValue<kUserValue>, .readOperands = "",
     .write = setWord<kUserValue>, .writeOperands = "E"},
    {.code = 25, .name = "receive byte", .read = receiveByteValue, .readOperands = "E",
     .write = ignoreTwo, .writeOperands = "EE"},
    {.code = 26, .name = "send byte", .write = sendByteStatement, .writeOperands = "EE"},
};
// clang-format on

}  // namespace

constexpr MemberTable socketMembers{kRows};
static_assert(socketMembers.valid());

}  // namespace carrier
