// The object stores of a run: one ObjectTable per table kind (a list of
// object references that only grows, with the descriptors of the kind's
// arrays of objects), the fixed tables of 51 entries, and the scratch that
// the data objects share. Declarations create objects here; members reach
// them through the typed accessors.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/stores.h"

namespace carrier {

class Runtime;
class ObjectInstance;
class FileStream;
class StreamMemory;
class TextCollation;
struct RectRecord;
struct NotifyIconRecord;
struct SocketRecord;
class FormHost;

// One ObjectTable. Entries are references: re-dimensioning appends the same
// object again at a new index. The objects themselves are owned by
// ObjectTables and never freed while the program runs.
struct ObjectTable {
  static constexpr int kArrays = 51;  // array numbers 0..50
  std::vector<ObjectInstance*> entries;
  std::array<std::unique_ptr<ArrayDescriptor>, kArrays> arrays;  // null until declared
};

class ObjectTables {
 public:
  static constexpr int kFixedEntries = 51;         // indices 0..50 of the fixed tables
  static constexpr int kStreamBufferSize = 32768;  // StreamBuffer

  ObjectTables();
  ~ObjectTables();
  ObjectTables(const ObjectTables&) = delete;
  ObjectTables& operator=(const ObjectTables&) = delete;

  // The ObjectTable of a table kind, made on first use; null for the other
  // codes.
  ObjectTable* table(uint8_t kind);
  // Takes ownership of a new object for the rest of the run.
  ObjectInstance* keep(std::unique_ptr<ObjectInstance> object);

  // The fixed tables. Empty slots are null.
  std::array<std::unique_ptr<FileStream>, kFixedEntries> fileStreams;
  std::array<std::unique_ptr<ObjectInstance>, kFixedEntries> mainMenus;
  std::array<std::unique_ptr<SocketRecord>, kFixedEntries> sockets;
  // 51 rectangle and 51 notify-icon records, zero at start; each array is
  // one heap block, so the records have program-visible addresses.
  std::unique_ptr<RectRecord[]> rects;
  std::unique_ptr<NotifyIconRecord[]> notifyIcons;

  // StreamBuffer: the engine's own scratch of 32768 bytes for line reads,
  // line counts and socket receives.
  std::unique_ptr<uint8_t[]> streamBuffer;
  // The memory all memory streams may take together.
  std::unique_ptr<StreamMemory> streamMemory;
  // The user's locale for the case-insensitive comparison of string lists,
  // made when the first string list is created.
  TextCollation& collation();
  // The receiver of window events and the state forms share, made with the
  // first form.
  std::unique_ptr<FormHost> formHost;

 private:
  std::unique_ptr<TextCollation> collation_;
  std::array<std::unique_ptr<ObjectTable>, 256> tables_;
  std::vector<std::unique_ptr<ObjectInstance>> owned_;
};

// ---- declarations --------------------------------------------------------

// A single declaration of an object of a kind: reads the 16-bit object
// index for the kinds that have a declaration, nothing for other codes.
void declareObject(Runtime& rt, uint8_t kind);
// Declares or re-dimensions an array of objects; the statement has read
// the dimension list and the array number.
void declareObjectArray(Runtime& rt, uint8_t kind, int32_t array, const ArrayShape& shape);
void resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array, const ArrayShape& shape);

// Creates the objects of a table kind up to and including index (on-demand
// creation); an index below the count creates nothing.
void createObjectsUpTo(Runtime& rt, uint8_t kind, int32_t index);

// ---- access ------------------------------------------------------------

// The object at an index of a table kind. An index outside the table raises
// the list index error; so does a code that has no ObjectTable.
ObjectInstance& tableObject(Runtime& rt, uint8_t kind, int32_t index);

// The object cast to its class; a placeholder of a kind whose objects are
// not built raises the invalid-cast error.
template <typename T>
T& tableObjectAs(Runtime& rt, uint8_t kind, int32_t index);

// ObjectLookup: the instance of an object named as a member argument, for
// the kinds that member arguments accept (30, 34, 37, 38, 50, 66, 74); null
// for every other kind. An index outside the table raises the list index
// error.
ObjectInstance* ObjectLookup(Runtime& rt, uint8_t kind, int32_t index);

// Checks an index of a fixed table (0..50); outside it raises the list
// index error.
void checkFixedIndex(int32_t index);

// The descriptor of array a of an object kind for element addressing: a
// copy, zero while the array is undeclared. An array number outside 0..50
// raises the list index error; a kind without arrays gives zero.
ArrayDescriptor objectArrayDescriptor(Runtime& rt, uint8_t kind, int32_t array);

// ObjectElementIndex: reads the subscripts (count byte n, n expressions) and
// returns the object index of the element of array a of the kind: the sum
// over the descriptor in floating point, truncated once. Serves the kinds
// with arrays and the codes 9 (variants) and 29 (records); any other code
// reads nothing and gives 0.
int32_t ObjectElementIndex(Runtime& rt, uint8_t kind, int32_t array);

// The module instance handle that notify-icon declarations record.
int32_t moduleInstanceHandle();

[[noreturn]] void invalidCast();

template <typename T>
T& tableObjectAs(Runtime& rt, uint8_t kind, int32_t index) {
  T* object = dynamic_cast<T*>(&tableObject(rt, kind, index));
  if (object == nullptr) invalidCast();
  return *object;
}

}  // namespace carrier
