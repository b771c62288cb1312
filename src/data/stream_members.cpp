// File-stream and memory-stream members. Value forms round their numeric
// operands, statement forms truncate them. Every member reads all of its
// operands before it touches the stream, so an error about the stream
// itself (an empty slot) leaves no operand half read.
#include "data/stream_members.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "core/numeric.h"
#include "core/object_kinds.h"
#include "core/runtime.h"
#include "core/stores.h"
#include "exec/calls.h"
#include "exec/records.h"
#include "expr/evaluator.h"
#include "expr/variables.h"
#include "objects/members.h"
#include "objects/object_tables.h"
#include "platform/memory.h"
#include "statements/system.h"
#include "support/errors.h"

namespace carrier {

MemoryStreamObject::MemoryStreamObject(StreamMemory* memory)
    : ObjectInstance(KindMemoryStream), stream(memory) {}

std::unique_ptr<ObjectInstance> createMemoryStream(Runtime& rt, int32_t) {
  return std::make_unique<MemoryStreamObject>(rt.objects.streamMemory.get());
}

FileStream& fileStream(Runtime& rt, int32_t index) {
  checkFixedIndex(index);
  FileStream* stream = rt.objects.fileStreams[static_cast<size_t>(index)].get();
  if (stream == nullptr) errors::accessViolation(0, false);
  return *stream;
}

MemoryStream& memoryStream(Runtime& rt, int32_t index) {
  return tableObjectAs<MemoryStreamObject>(rt, KindMemoryStream, index).stream;
}

Stream* streamObject(Runtime& rt, uint8_t kind, int32_t index) {
  if (kind == KindFileStream) return &fileStream(rt, index);
  if (kind == KindMemoryStream) return &memoryStream(rt, index);
  return nullptr;
}

namespace {

using StreamResolver = Stream& (*)(Runtime&, int32_t);
Stream& fileResolver(Runtime& rt, int32_t index) {
  return fileStream(rt, index);
}
Stream& memoryResolver(Runtime& rt, int32_t index) {
  return memoryStream(rt, index);
}

constexpr size_t kTrimAfter = size_t{16} << 20;  // a line outgrowing this returns the old block
constexpr int64_t kLinePiece = 255;              // bytes per read of a line read
constexpr int64_t kCountPiece = 32000;  // bytes per read of a line count, per chunked write

// ---- numbers ---------------------------------------------------------------

// The bytes of a selector, 0 for a selector that is not valid.
int64_t selectorWidth(int64_t selector) {
  switch (selector) {
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4:
    case 5:
    case 6: return 4;
    case 8: return 8;
    default: return 0;
  }
}

// Reads a number of the selector's width. When fewer bytes remain, the
// bytes that are there make up the value and the missing high bytes are 0.
double readNumber(Stream& stream, int64_t selector) {
  uint8_t bytes[8] = {};
  int64_t width = selectorWidth(selector);
  if (width == 0) return 0;
  stream.read(bytes, width);
  switch (selector) {
    case 1: return bytes[0];
    case 2: {
      int16_t value;
      std::memcpy(&value, bytes, 2);
      return value;
    }
    case 3: {
      uint16_t value;
      std::memcpy(&value, bytes, 2);
      return value;
    }
    case 6: {
      float value;
      std::memcpy(&value, bytes, 4);
      return value;
    }
    case 8: {
      double value;
      std::memcpy(&value, bytes, 8);
      return value;
    }
    default: {
      int32_t value;
      std::memcpy(&value, bytes, 4);
      return value;
    }
  }
}

float singleOf(double value) {
  float rounded = static_cast<float>(value);
  if (std::isinf(rounded) && std::isfinite(value)) errors::overflow();
  return rounded;
}

// Writes the value in the selector's width; the selector is compared as a
// number, so 2.5 is no selector and writes nothing.
void writeNumber(Stream& stream, double value, double selector) {
  uint8_t bytes[8];
  int64_t width = 0;
  if (selector == 1 || selector == 2 || selector == 3 || selector == 4 || selector == 5) {
    int32_t integer = truncToInt(value);
    width = selector == 1 ? 1 : selector <= 3 ? 2 : 4;
    std::memcpy(bytes, &integer, 4);  // little-endian: the low bytes come first
  } else if (selector == 6) {
    float single = singleOf(value);
    std::memcpy(bytes, &single, 4);
    width = 4;
  } else if (selector == 8) {
    std::memcpy(bytes, &value, 8);
    width = 8;
  }
  stream.writeBuffer(bytes, width);
}

// ---- texts and lines -----------------------------------------------------

// n bytes from the position; positions the stream does not fill stay spaces.
std::string readText(Stream& stream, int32_t count) {
  if (count <= 0) return std::string();
  checkBuiltLength(count);
  std::string text(static_cast<size_t>(count), ' ');
  stream.read(text.data(), count);
  return text;
}

// The first n bytes of the text; never more than the text holds.
void writeTextPart(Stream& stream, const std::string& text, int32_t count) {
  int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()));
  if (n > 0) stream.writeBuffer(text.data(), n);
}

// The next line: read in pieces of 255 bytes up to a line feed, the
// position put back just behind it, a carriage return before it dropped
// (also when the pair is split between two pieces). A piece that reads
// nothing ends the line, so a position before the start cannot loop. A line
// longer than the longest text an expression may build raises the
// out-of-memory error with the position back at the line's start.
std::string readLine(Runtime& rt, Stream& stream) {
  uint8_t* buffer = rt.objects.streamBuffer.get();
  const int64_t limit = builtTextLimit(rt.stores.budget);
  const int64_t start = stream.position();
  std::string line;
  auto tooLong = [&] {
    std::string().swap(line);
    returnFreedMemory();
    stream.setPosition(start);
    errors::outOfMemory();
  };
  for (;;) {
    int64_t got = stream.read(buffer, kLinePiece);
    if (got <= 0) break;
    const void* feed = std::memchr(buffer, '\n', static_cast<size_t>(got));
    int64_t take = feed != nullptr ? static_cast<const uint8_t*>(feed) - buffer : got;
    // Checked before the line grows, with what the line holds before a
    // carriage return is dropped, so the line's block never outgrows the limit.
    if (static_cast<int64_t>(line.size()) + take > limit) tooLong();
    size_t capacity = line.capacity();
    line.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(take));
    // The block a long line grew out of goes back at once, so a long line
    // costs about its own size and not the sum of every size it had.
    if (line.capacity() != capacity && capacity >= kTrimAfter) returnFreedMemory();
    if (feed != nullptr) {
      stream.seek(-(got - take - 1), 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    if (stream.position() >= stream.size()) break;
  }
  if (static_cast<int64_t>(line.size()) > limit) tooLong();
  return line;
}

// The line feeds of the whole stream; the position is kept.
int64_t lineCount(Runtime& rt, Stream& stream) {
  uint8_t* buffer = rt.objects.streamBuffer.get();
  int64_t kept = stream.position();
  stream.setPosition(0);
  int64_t count = 0;
  for (;;) {
    int64_t got = stream.read(buffer, kCountPiece);
    if (got > 0) count += std::count(buffer, buffer + got, static_cast<uint8_t>('\n'));
    if (got < kCountPiece) break;
  }
  stream.setPosition(kept);
  return count;
}

// ---- operands of their own -------------------------------------------------

// ArrayRangeOperand: b form; form 3: b ValueType t, w array; otherwise b t,
// b slot k (the array number from ArgumentDescriptor k); then the first
// element's subscripts for the addresser of t, then E count.
struct ArrayRange {
  uint8_t type = 0;
  int32_t position = 0;
  int32_t count = 0;
};

ArrayRange readArrayRange(Runtime& rt) {
  CodeStream& code = rt.code;
  ArrayRange range;
  uint8_t form = code.readByte();
  range.type = code.readByte();
  int32_t array = form == 3 ? code.readShort() : parameterObjectIndex(rt, code.readByte());
  range.position = ElementPositionByType(rt, range.type, array, 0);
  range.count = memberTruncated(rt);
  return range;
}

// The bytes of n numeric elements from a position; a range that is not
// inside the element store raises the access-violation error.
uint8_t* numericElements(Runtime& rt, const ArrayRange& range, int64_t bytes, bool write) {
  ByteStream& store = rt.stores.elements.numeric[range.type];
  if (!store.contains(range.position, bytes))
    errors::accessViolation(
        reinterpret_cast<uintptr_t>(store.data()) + static_cast<uint32_t>(range.position), write);
  return store.data() + range.position;
}

// Raises the list's index error for the first element of the range that
// the list does not hold.
void checkElementRange(int64_t first, int64_t count, int64_t listSize, bool stringList) {
  int64_t bad = first < 0 ? first : first + count > listSize ? std::max(first, listSize) : -1;
  if (first >= 0 && first + count <= listSize) return;
  if (stringList) stringListIndexError(bad);
  listIndexError(bad);
}

void writeArray(Runtime& rt, Stream& stream, const ArrayRange& range) {
  if (range.count < 1) return;
  Stores& stores = rt.stores;
  if (range.type == TypeString) {
    auto& list = stores.elements.strings;
    checkElementRange(range.position, range.count, static_cast<int64_t>(list.size()), true);
    for (int32_t k = 0; k < range.count; ++k)
      stream.writeText(list[static_cast<size_t>(range.position + k)]);
  } else if (isNumericType(range.type)) {
    int64_t bytes = int64_t{range.count} * kValueSize[range.type];
    stream.writeBuffer(numericElements(rt, range, bytes, false), bytes);
  } else if (range.type == TypeFixString) {
    auto& list = stores.elements.fixStrings;
    checkElementRange(range.position, range.count, list.size(), false);
    for (int32_t k = 0; k < range.count; ++k) stream.writeText(list.at(range.position + k)->read());
  }
}

void readArray(Runtime& rt, Stream& stream, const ArrayRange& range) {
  if (range.count < 1) return;
  Stores& stores = rt.stores;
  if (range.type == TypeString) {
    // Each element receives as many bytes as its current length.
    auto& list = stores.elements.strings;
    checkElementRange(range.position, range.count, static_cast<int64_t>(list.size()), true);
    for (int32_t k = 0; k < range.count; ++k) {
      std::string& element = list[static_cast<size_t>(range.position + k)];
      stream.read(element.data(), static_cast<int64_t>(element.size()));
    }
  } else if (isNumericType(range.type)) {
    int64_t bytes = int64_t{range.count} * kValueSize[range.type];
    stream.read(numericElements(rt, range, bytes, true), bytes);
  } else if (range.type == TypeFixString) {
    // Each element receives exactly its fixed length; bytes the stream does
    // not deliver keep the element's text.
    auto& list = stores.elements.fixStrings;
    checkElementRange(range.position, range.count, list.size(), false);
    for (int32_t k = 0; k < range.count; ++k) {
      TFixString& element = *list.at(range.position + k);
      if (element.length <= 0) continue;
      std::string value = element.read();
      stream.read(value.data(), element.length);
      element.assign(value);
    }
  }
}

// RecordFieldOperand: b form (37 a record, 38 an element of an array of
// records; any other value ends the member), w number, for 38 the
// subscripts of ObjectElementIndex, b field type (14..21), w array-field
// number.
struct RecordFieldOperand {
  uint8_t form = 0;
  int32_t record = 0;  // the record, or the element's record number
  uint8_t fieldType = 0;
  int32_t field = 0;  // counts array fields only
};

bool readRecordField(Runtime& rt, RecordFieldOperand& operand) {
  CodeStream& code = rt.code;
  operand.form = code.readByte();
  if (operand.form != 37 && operand.form != 38) return false;
  int32_t number = code.readShort();
  operand.record = operand.form == 38 ? ObjectElementIndex(rt, 29, number) : number;
  operand.fieldType = code.readByte();
  operand.field = code.readShort();
  return true;
}

// Moves one record's share of an array field between the stream and the
// field's global array (of the field type's ValueType): for a single record
// every element of the array, for an element of an array of records the
// slice of its ordinal. Numbers move as raw bytes in one piece, fixed-length
// texts element by element, padded to their length out and exactly their
// length in. A field type outside 14..21 moves nothing.
void moveRecordField(Runtime& rt, Stream& stream, const RecordFieldOperand& operand,
                     bool toStream) {
  if (operand.fieldType < 14 || operand.fieldType > 21) return;
  auto type = static_cast<uint8_t>(operand.fieldType - 13);
  RecordArrayField field = recordArrayField(rt, operand.record, operand.field);
  const ArrayDescriptor& d = rt.stores.descriptor(type, field.array);
  ArrayRange range;
  range.type = type;
  int64_t first;
  int64_t count;  // elements
  if (operand.form == 37) {
    first = d.base;
    count = d.stride[0];
  } else {
    // Positions and slices are bytes for numbers, entries for fixed-length
    // texts.
    int64_t width = type == TypeFixString ? 1 : kValueSize[type];
    first = int64_t{d.base} + int64_t{field.ordinal} * field.slice;
    count = field.slice / width;
  }
  if (count < 1) return;
  if (first < INT32_MIN || first > INT32_MAX || count > INT32_MAX) listIndexError(first);
  range.position = static_cast<int32_t>(first);
  range.count = static_cast<int32_t>(count);
  if (toStream)
    writeArray(rt, stream, range);
  else
    readArray(rt, stream, range);
}

// A resource of the code payload at the stream's position: r is the
// position of the record's length field.
void writeResource(Runtime& rt, Stream& stream, int32_t position) {
  const CodeStream& code = rt.code;
  int64_t size = code.size();
  if (position < 0 || position + int64_t{4} > size) errors::readError();
  int32_t length = 0;
  std::memcpy(&length, code.data() + position, 4);
  int64_t body = position + int64_t{4};
  if (length < 0 || body + length > size) errors::readError();
  stream.writeBuffer(code.data() + body, length);
}

// ---- handlers shared by both kinds --------------------------------------------

template <StreamResolver S>
void readNumberMember(Runtime& rt, Evaluation& ev, int32_t index) {
  int64_t selector = std::abs(int64_t{memberRounded(rt)});
  ev.pushNumber(readNumber(S(rt, index), selector));
}

template <StreamResolver S>
void readTextMember(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t count = memberRounded(rt);
  ev.pushString(readText(S(rt, index), count));
}

template <StreamResolver S>
void sizeMember(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(static_cast<double>(S(rt, index).size()));
}

template <StreamResolver S>
void positionMember(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(static_cast<double>(S(rt, index).position()));
}

template <StreamResolver S>
void readLineMember(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushString(readLine(rt, S(rt, index)));
}

template <StreamResolver S>
void lineCountMember(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(static_cast<double>(lineCount(rt, S(rt, index))));
}

template <StreamResolver S>
void writeNumberMember(Runtime& rt, int32_t index) {
  double value = memberNumber(rt);
  double selector = memberNumber(rt);
  writeNumber(S(rt, index), value, selector);
}

template <StreamResolver S>
void writeTextMember(Runtime& rt, int32_t index) {
  std::string text = memberText(rt);
  int32_t count = memberTruncated(rt);
  writeTextPart(S(rt, index), text, count);
}

template <StreamResolver S>
void seekMember(Runtime& rt, int32_t index) {
  int32_t offset = memberTruncated(rt);
  int32_t origin = memberTruncated(rt);
  S(rt, index).seek(offset, origin);
}

template <StreamResolver S>
void setPositionMember(Runtime& rt, int32_t index) {
  int32_t position = memberTruncated(rt);
  S(rt, index).setPosition(position);
}

// StreamSourceOperand: b kind (46 or 47), b form (12: b slot; otherwise a
// signed 16-bit index), b skipped, E count, b skipped. Another kind copies
// nothing.
template <StreamResolver S>
void copyFromMember(Runtime& rt, int32_t index) {
  ObjectOperand source = readKindFirstOperand(rt, false);
  skipByte(rt);
  int32_t count = memberTruncated(rt);
  Stream& target = S(rt, index);
  if (Stream* from = streamObject(rt, source.kind, source.index)) target.copyFrom(*from, count);
  skipByte(rt);
}

template <StreamResolver S>
void writeLineMember(Runtime& rt, int32_t index) {
  std::string line = memberText(rt);
  line += "\r\n";
  S(rt, index).writeText(line);
}

template <StreamResolver S>
void writeArrayMember(Runtime& rt, int32_t index) {
  ArrayRange range = readArrayRange(rt);
  writeArray(rt, S(rt, index), range);
}

template <StreamResolver S>
void readArrayMember(Runtime& rt, int32_t index) {
  ArrayRange range = readArrayRange(rt);
  readArray(rt, S(rt, index), range);
}

template <StreamResolver S, bool toStream>
void recordFieldMember(Runtime& rt, int32_t index) {
  RecordFieldOperand operand;
  if (!readRecordField(rt, operand)) return;
  moveRecordField(rt, S(rt, index), operand, toStream);
}

template <StreamResolver S>
void writeResourceMember(Runtime& rt, int32_t index) {
  int32_t position = memberTruncated(rt);
  writeResource(rt, S(rt, index), position);
}

void ignoreExpression(Runtime& rt, int32_t) {
  evaluateScratch(rt);
}

// ---- file streams only ------------------------------------------------------------

// The platform open mode of the program's mode: its low 16 bits with
// share-deny-none added.
uint32_t openMode(int32_t mode) {
  return (static_cast<uint32_t>(mode) & 0xFFFF) | filemode::kShareDenyNone;
}

// Opens the file into slot k. A stream still in the slot is closed once the
// new one is open (the program can no longer reach it).
void openInto(Runtime& rt, int32_t index, const std::string& name, int32_t mode) {
  checkFixedIndex(index);
  auto stream = std::make_unique<FileStream>(name, openMode(mode));
  rt.objects.fileStreams[static_cast<size_t>(index)] = std::move(stream);
}

void openValue(Runtime& rt, Evaluation& ev, int32_t index) {
  std::string name = memberText(rt);
  double mode = memberNumber(rt);
  // The value form catches every failure and yields 0.
  try {
    openInto(rt, index, name, roundToInt(mode));
  } catch (const EngineError&) {
    ev.pushNumber(0);
    return;
  }
  ev.pushNumber(-1);
}

void openStatement(Runtime& rt, int32_t index) {
  std::string name = memberText(rt);
  int32_t mode = memberTruncated(rt);
  openInto(rt, index, name, mode);
}

void closeFile(Runtime& rt, int32_t index) {
  checkFixedIndex(index);
  rt.objects.fileStreams[static_cast<size_t>(index)].reset();
}

void atEnd(Runtime& rt, Evaluation& ev, int32_t index) {
  FileStream& stream = fileStream(rt, index);
  ev.pushNumber(stream.position() >= stream.size() ? -1 : 0);
}

void fileHandle(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(fileStream(rt, index).handle());
}

// The next byte, 0 at the end of the file.
void readByte(Runtime& rt, Evaluation& ev, int32_t index) {
  uint8_t byte = 0;
  fileStream(rt, index).read(&byte, 1);
  ev.pushNumber(byte);
}

void writeByte(Runtime& rt, int32_t index) {
  auto byte = static_cast<uint8_t>(memberTruncated(rt));
  fileStream(rt, index).writeBuffer(&byte, 1);
}

// ---- memory streams only ----------------------------------------------------------

void setSize(Runtime& rt, int32_t index) {
  int32_t size = memberTruncated(rt);
  memoryStream(rt, index).setSize(size);
}

void clearStream(Runtime& rt, int32_t index) {
  memoryStream(rt, index).clear();
}

// The first n bytes of the text in pieces of at most 32000; an error ends
// the member without a report.
void writeChunks(Runtime& rt, int32_t index) {
  std::string text = memberText(rt);
  int32_t count = memberTruncated(rt);
  MemoryStream& stream = memoryStream(rt, index);
  int64_t remaining = std::min<int64_t>(count, static_cast<int64_t>(text.size()));
  try {
    for (int64_t start = 0; remaining > 0; start += kCountPiece, remaining -= kCountPiece)
      stream.writeBuffer(text.data() + start, std::min(remaining, kCountPiece));
  } catch (const EngineError&) {
  }
}

// n bytes from memory at a program address; the whole range is checked
// before a byte is taken. The stream is grown first, so that a source
// inside its own block reads the block as it then is.
void writeFromAddress(Runtime& rt, int32_t index) {
  int32_t address = memberTruncated(rt);
  int32_t count = memberTruncated(rt);
  MemoryStream& stream = memoryStream(rt, index);
  if (count <= 0) return;
  CheckedMemory& memory = rt.system.memory;
  uint64_t source = hostAddress(address);
  constexpr int64_t kPiece = ObjectTables::kStreamBufferSize;
  uint8_t* piece = rt.objects.streamBuffer.get();
  if (!memory.readable(source, static_cast<uint64_t>(count))) {
    // Raises the access-violation error at the first bad byte.
    for (int64_t done = 0; done < count; done += kPiece)
      memory.read(source + done, piece,
                  static_cast<uint64_t>(std::min<int64_t>(kPiece, count - done)));
  }
  if (stream.currentPosition() >= 0) stream.reserveFor(stream.currentPosition() + count);
  for (int64_t done = 0; done < count; done += kPiece) {
    int64_t step = std::min<int64_t>(kPiece, count - done);
    memory.read(source + done, piece, static_cast<uint64_t>(step));
    stream.writeBuffer(piece, step);
  }
}

// n bytes of the stream's memory at the position to a program address, then
// the position moves by n. The stream must hold the n bytes; otherwise
// "Stream read error" and nothing is copied.
void readToAddress(Runtime& rt, int32_t index) {
  int32_t address = memberTruncated(rt);
  int32_t count = memberTruncated(rt);
  MemoryStream& stream = memoryStream(rt, index);
  if (count <= 0) return;
  int64_t position = stream.currentPosition();
  if (position < 0 || stream.size() - position < count) errors::readError();
  rt.system.memory.copy(hostAddress(address), reinterpret_cast<uintptr_t>(stream.data() + position),
                        static_cast<uint64_t>(count));
  rt.code.noteWrite(hostAddress(address), static_cast<uint64_t>(count));
  stream.seek(count, 1);
}

void memoryAddress(Runtime& rt, Evaluation& ev, int32_t index) {
  MemoryStream& stream = memoryStream(rt, index);
  ev.pushNumber(stream.data() == nullptr ? 0 : programAddress(stream.data()));
}

constexpr MemberRow kFileRows[] = {
    {.code = 0,
     .name = "open",
     .read = openValue,
     .readOperands = "EE",
     .write = openStatement,
     .writeOperands = "EE"},
    {.code = 1, .name = "close", .write = closeFile, .writeOperands = ""},
    {.code = 2, .name = "read number", .read = readNumberMember<fileResolver>, .readOperands = "E"},
    {.code = 3, .name = "read text", .read = readTextMember<fileResolver>, .readOperands = "E"},
    {.code = 4,
     .name = "write number",
     .write = writeNumberMember<fileResolver>,
     .writeOperands = "EE"},
    {.code = 5,
     .name = "write text",
     .write = writeTextMember<fileResolver>,
     .writeOperands = "EE"},
    {.code = 6, .name = "seek", .write = seekMember<fileResolver>, .writeOperands = "EE"},
    {.code = 7,
     .name = "size",
     .read = sizeMember<fileResolver>,
     .readOperands = "",
     .write = ignoreExpression,
     .writeOperands = "E"},
    {.code = 8,
     .name = "position",
     .read = positionMember<fileResolver>,
     .readOperands = "",
     .write = setPositionMember<fileResolver>,
     .writeOperands = "E"},
    {.code = 9, .name = "copy from", .write = copyFromMember<fileResolver>, .writeOperands = "*"},
    {.code = 10, .name = "read line", .read = readLineMember<fileResolver>, .readOperands = ""},
    {.code = 11,
     .name = "write line",
     .write = writeLineMember<fileResolver>,
     .writeOperands = "E"},
    {.code = 12, .name = "line count", .read = lineCountMember<fileResolver>, .readOperands = ""},
    {.code = 15, .name = "read text", .read = readTextMember<fileResolver>, .readOperands = "E"},
    {.code = 16,
     .name = "write text",
     .write = writeTextMember<fileResolver>,
     .writeOperands = "EE"},
    {.code = 19,
     .name = "write array",
     .write = writeArrayMember<fileResolver>,
     .writeOperands = "*"},
    {.code = 20,
     .name = "read array",
     .write = readArrayMember<fileResolver>,
     .writeOperands = "*"},
    {.code = 21, .name = "at end", .read = atEnd, .readOperands = ""},
    {.code = 22,
     .name = "write record field",
     .write = recordFieldMember<fileResolver, true>,
     .writeOperands = "*"},
    {.code = 23,
     .name = "read record field",
     .write = recordFieldMember<fileResolver, false>,
     .writeOperands = "*"},
    {.code = 24, .name = "handle", .read = fileHandle, .readOperands = ""},
    {.code = 25,
     .name = "write resource",
     .write = writeResourceMember<fileResolver>,
     .writeOperands = "E"},
    {.code = 26, .name = "read byte", .read = readByte, .readOperands = ""},
    {.code = 27, .name = "write byte", .write = writeByte, .writeOperands = "E"},
};

constexpr MemberRow kMemoryRows[] = {
    {.code = 0, .name = "set size", .write = setSize, .writeOperands = "E"},
    {.code = 1, .name = "clear", .write = clearStream, .writeOperands = ""},
    {.code = 2,
     .name = "read number",
     .read = readNumberMember<memoryResolver>,
     .readOperands = "E"},
    {.code = 3, .name = "read text", .read = readTextMember<memoryResolver>, .readOperands = "E"},
    {.code = 4,
     .name = "write number",
     .write = writeNumberMember<memoryResolver>,
     .writeOperands = "EE"},
    {.code = 5,
     .name = "write text",
     .write = writeTextMember<memoryResolver>,
     .writeOperands = "EE"},
    {.code = 6, .name = "seek", .write = seekMember<memoryResolver>, .writeOperands = "EE"},
    {.code = 7,
     .name = "size",
     .read = sizeMember<memoryResolver>,
     .readOperands = "",
     .write = setSize,
     .writeOperands = "E"},
    {.code = 8,
     .name = "position",
     .read = positionMember<memoryResolver>,
     .readOperands = "",
     .write = setPositionMember<memoryResolver>,
     .writeOperands = "E"},
    {.code = 9, .name = "copy from", .write = copyFromMember<memoryResolver>, .writeOperands = "*"},
    {.code = 10, .name = "read line", .read = readLineMember<memoryResolver>, .readOperands = ""},
    {.code = 11,
     .name = "write line",
     .write = writeLineMember<memoryResolver>,
     .writeOperands = "E"},
    {.code = 12, .name = "line count", .read = lineCountMember<memoryResolver>, .readOperands = ""},
    {.code = 15, .name = "read text", .read = readTextMember<memoryResolver>, .readOperands = "E"},
    {.code = 16, .name = "write text in chunks", .write = writeChunks, .writeOperands = "EE"},
    {.code = 17, .name = "memory address", .read = memoryAddress, .readOperands = ""},
    {.code = 20,
     .name = "write array",
     .write = writeArrayMember<memoryResolver>,
     .writeOperands = "*"},
    {.code = 21,
     .name = "read array",
     .write = readArrayMember<memoryResolver>,
     .writeOperands = "*"},
    {.code = 22, .name = "write from address", .write = writeFromAddress, .writeOperands = "EE"},
    {.code = 23, .name = "read to address", .write = readToAddress, .writeOperands = "EE"},
    {.code = 24,
     .name = "write record field",
     .write = recordFieldMember<memoryResolver, true>,
     .writeOperands = "*"},
    {.code = 25,
     .name = "read record field",
     .write = recordFieldMember<memoryResolver, false>,
     .writeOperands = "*"},
    {.code = 26,
     .name = "write resource",
     .write = writeResourceMember<memoryResolver>,
     .writeOperands = "E"},
};

}  // namespace

constexpr MemberTable fileStreamMembers{kFileRows};
constexpr MemberTable memoryStreamMembers{kMemoryRows};
static_assert(fileStreamMembers.valid());
static_assert(memoryStreamMembers.valid());

}  // namespace carrier
