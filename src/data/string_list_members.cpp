// String-list members. Value forms round their numeric operands (join
// truncates its range), statement forms truncate them. Each member reads
// all of its operands before it touches the list.
#include "data/string_list_members.h"

#include <string>

#include "builtins/arguments.h"
#include "core/numeric.h"
#include "core/object_kinds.h"
#include "core/runtime.h"
#include "data/collation.h"
#include "data/stream.h"
#include "data/stream_members.h"
#include "expr/evaluator.h"
#include "objects/members.h"
#include "objects/object_tables.h"
#include "support/errors.h"

namespace carrier {

StringListObject::StringListObject(const TextCollation& collation)
    : ObjectInstance(KindStringList), list(collation) {}

std::unique_ptr<ObjectInstance> createStringList(Runtime& rt, int32_t) {
  return std::make_unique<StringListObject>(rt.objects.collation());
}

StringList& stringList(Runtime& rt, int32_t index) {
  return tableObjectAs<StringListObject>(rt, KindStringList, index).list;
}

namespace {

// ---- splitting and joining -------------------------------------------------------

// Appends the pieces of text between the separators (empty ones included)
// and what follows the last separator unless it is empty; returns the
// number of pieces. An empty separator appends nothing.
int32_t split(StringList& list, const std::string& text, const std::string& separator) {
  if (separator.empty()) return 0;
  int32_t pieces = 0;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    list.add(text.substr(start, at - start));
    ++pieces;
    start = at + separator.size();
  }
  if (start < text.size()) {
    list.add(text.substr(start));
    ++pieces;
  }
  return pieces;
}

// Items first..last with the separator between them; last is cut to the
// last item, and when first lies beyond last the result is item last alone.
std::string join(const StringList& list, int32_t first, int32_t last,
                 const std::string& separator) {
  if (last > list.count() - 1) last = list.count() - 1;
  std::string result;
  for (int32_t k = first; k < last; ++k) {
    result += list.get(k);
    result += separator;
  }
  result += list.get(last);
  return result;
}

// ---- loading and saving ---------------------------------------------------------

// The lines from the stream's position to its end.
void loadFromStream(StringList& list, Stream& stream) {
  int64_t size = stream.size() - stream.position();
  std::string text;
  if (size > 0) {
    checkBuiltLength(size);
    text.resize(static_cast<size_t>(size));
    text.resize(static_cast<size_t>(stream.read(text.data(), size)));
  }
  list.setText(text);
}

void loadFromFile(StringList& list, const std::string& name) {
  FileStream file(name, filemode::kRead | filemode::kShareDenyNone);
  loadFromStream(list, file);
}

void saveToFile(const StringList& list, const std::string& name) {
  FileStream file(name, filemode::kCreate);
  file.writeText(list.text());
}

// ListSourceOperand: b kind, b form (12: b slot; 29: w array and the
// subscripts; otherwise a signed 16-bit index), b skipped.
ObjectOperand readListSource(Runtime& rt) {
  ObjectOperand source = readKindFirstOperand(rt, true);
  skipByte(rt);
  return source;
}

// ---- value forms --------------------------------------------------------------------

void duplicatesValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(stringList(rt, index).duplicates());
}

void countValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(stringList(rt, index).count());
}

void sortedValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushNumber(stringList(rt, index).sorted() ? 1 : 0);
}

void indexOfValue(Runtime& rt, Evaluation& ev, int32_t index) {
  std::string text = memberText(rt);
  ev.pushNumber(stringList(rt, index).indexOf(text));
}

void itemValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t item = memberRounded(rt);
  ev.pushString(stringList(rt, index).get(item));
}

void textValue(Runtime& rt, Evaluation& ev, int32_t index) {
  ev.pushString(stringList(rt, index).text());
}

void splitValue(Runtime& rt, Evaluation& ev, int32_t index) {
  std::string text = memberText(rt);
  std::string separator = memberText(rt);
  ev.pushNumber(split(stringList(rt, index), text, separator));
}

void joinValue(Runtime& rt, Evaluation& ev, int32_t index) {
  int32_t first = memberTruncated(rt);
  int32_t last = memberTruncated(rt);
  std::string separator = memberText(rt);
  ev.pushString(join(stringList(rt, index), first, last, separator));
}

// ---- statement forms ----------------------------------------------------------------

void setDuplicates(Runtime& rt, int32_t index) {
  auto value = static_cast<uint8_t>(memberTruncated(rt));
  stringList(rt, index).setDuplicates(value);
}

void setSorted(Runtime& rt, int32_t index) {
  bool value = static_cast<uint8_t>(memberTruncated(rt)) != 0;
  stringList(rt, index).setSorted(value);
}

void clearList(Runtime& rt, int32_t index) {
  skipByte(rt);
  stringList(rt, index).clear();
}

void addTexts(Runtime& rt, int32_t index) {
  StringList& list = stringList(rt, index);
  forEachArgument(rt, [&](uint8_t) { list.add(rt.scratch.text); });
}

// The k-th listed index (from 0) deletes the item at value - k, so that
// ascending indices all name items of the list as it was. A deletion that
// fails is skipped, and still counts.
void deleteItems(Runtime& rt, int32_t index) {
  StringList& list = stringList(rt, index);
  int32_t listed = 0;
  forEachArgument(rt, [&](uint8_t) {
    try {
      int64_t item = int64_t{truncToInt(rt.scratch.number)} - listed;
      if (item >= INT32_MIN) list.remove(static_cast<int32_t>(item));
    } catch (const EngineError&) {
    }
    ++listed;
  });
}

void exchangeItems(Runtime& rt, int32_t index) {
  skipByte(rt);
  int32_t first = memberTruncated(rt);
  skipByte(rt);
  int32_t second = memberTruncated(rt);
  skipByte(rt);
  stringList(rt, index).exchange(first, second);
}

void ignoreExpression(Runtime& rt, int32_t) {
  evaluateScratch(rt);
}

void insertItem(Runtime& rt, int32_t index) {
  skipByte(rt);
  int32_t at = memberTruncated(rt);
  skipByte(rt);
  std::string text = memberText(rt);
  skipByte(rt);
  stringList(rt, index).insert(at, text);
}

void sortList(Runtime& rt, int32_t index) {
  skipByte(rt);
  stringList(rt, index).sort();
}

void setItem(Runtime& rt, int32_t index) {
  int32_t item = memberTruncated(rt);
  std::string text = memberText(rt);
  stringList(rt, index).put(item, text);
}

void setText(Runtime& rt, int32_t index) {
  std::string text = memberText(rt);
  stringList(rt, index).setText(text);
}

void loadFile(Runtime& rt, int32_t index) {
  skipByte(rt);
  std::string name = memberText(rt);
  skipByte(rt);
  loadFromFile(stringList(rt, index), name);
}

// Another kind than a file or memory stream loads nothing.
void loadStream(Runtime& rt, int32_t index) {
  ObjectOperand source = readListSource(rt);
  StringList& list = stringList(rt, index);
  if (Stream* stream = streamObject(rt, source.kind, source.index)) loadFromStream(list, *stream);
}

void saveFile(Runtime& rt, int32_t index) {
  skipByte(rt);
  std::string name = memberText(rt);
  skipByte(rt);
  saveToFile(stringList(rt, index), name);
}

// An operand that names no string list adds nothing.
void addStrings(Runtime& rt, int32_t index) {
  ObjectOperand source = readListSource(rt);
  StringList& list = stringList(rt, index);
  if (source.kind == KindStringList) list.addStrings(stringList(rt, source.index));
}

void splitStatement(Runtime& rt, int32_t index) {
  std::string text = memberText(rt);
  std::string separator = memberText(rt);
  split(stringList(rt, index), text, separator);
}

// The three operands are evaluated; nothing else happens.
void joinStatement(Runtime& rt, int32_t) {
  evaluateScratch(rt);
  evaluateScratch(rt);
  evaluateScratch(rt);
}

constexpr MemberRow kRows[] = {
    {.code = 0,
     .name = "duplicates",
     .read = duplicatesValue,
     .readOperands = "",
     .write = setDuplicates,
     .writeOperands = "E"},
    {.code = 1, .name = "count", .read = countValue, .readOperands = ""},
    {.code = 2,
     .name = "sorted",
     .read = sortedValue,
     .readOperands = "",
     .write = setSorted,
     .writeOperands = "E"},
    {.code = 3, .name = "clear", .write = clearList, .writeOperands = "b"},
    {.code = 4, .name = "add", .write = addTexts, .writeOperands = "L"},
    {.code = 5, .name = "delete", .write = deleteItems, .writeOperands = "L"},
    {.code = 6, .name = "exchange", .write = exchangeItems, .writeOperands = "bEbEb"},
    {.code = 7,
     .name = "index of",
     .read = indexOfValue,
     .readOperands = "E",
     .write = ignoreExpression,
     .writeOperands = "E"},
    {.code = 8, .name = "insert", .write = insertItem, .writeOperands = "bEbEb"},
    {.code = 9, .name = "sort", .write = sortList, .writeOperands = "b"},
    {.code = 10,
     .name = "item",
     .read = itemValue,
     .readOperands = "E",
     .write = setItem,
     .writeOperands = "EE"},
    {.code = 11,
     .name = "text",
     .read = textValue,
     .readOperands = "",
     .write = setText,
     .writeOperands = "E"},
    {.code = 12, .name = "load from file", .write = loadFile, .writeOperands = "bEb"},
    {.code = 13, .name = "load from stream", .write = loadStream, .writeOperands = "*"},
    {.code = 14, .name = "save to file", .write = saveFile, .writeOperands = "bEb"},
    {.code = 15, .name = "load from stream", .write = loadStream, .writeOperands = "*"},
    {.code = 16, .name = "add strings", .write = addStrings, .writeOperands = "*"},
    {.code = 17,
     .name = "split",
     .read = splitValue,
     .readOperands = "EE",
     .write = splitStatement,
     .writeOperands = "EE"},
    {.code = 18,
     .name = "join",
     .read = joinValue,
     .readOperands = "EEE",
     .write = joinStatement,
     .writeOperands = "EEE"},
};

}  // namespace

constexpr MemberTable stringListMembers{kRows};
static_assert(stringListMembers.valid());

}  // namespace carrier
