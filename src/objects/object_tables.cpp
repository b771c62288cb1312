// Object stores, object declarations and element addressing of arrays of
// objects.
#include "objects/object_tables.h"

#include <algorithm>

#include "core/object_kinds.h"
#include "core/runtime.h"
#include "data/collation.h"
#include "data/stream.h"
#include "exec/calls.h"
#include "exec/records.h"
#include "objects/form_events.h"
#include "objects/object_instance.h"
#include "objects/socket_record.h"
#include "objects/win32_records.h"
#include "platform/memory.h"
#include "support/errors.h"

namespace carrier {
namespace {

// Budget bytes taken by every object created, so that absurd arrays of
// objects fail with "Out of memory" before they are built.
constexpr int64_t kObjectCost = 256;

// Windows' default image base, for a build whose image lies above 2 GiB.
constexpr int32_t kDefaultImageBase = 0x00400000;

int64_t nonNegative(int64_t value) {
  return value > 0 ? value : 0;
}

// One new object of a table kind at the end of its table, with the kind's
// creation defaults.
ObjectInstance* appendNewObject(Runtime& rt, const ObjectKindInfo& info, ObjectTable& table) {
  auto index = static_cast<int32_t>(table.entries.size());
  std::unique_ptr<ObjectInstance> object = info.create != nullptr
                                               ? info.create(rt, index)
                                               : std::make_unique<PlaceholderObject>(info.code);
  if (info.carriesTag) object->tag = index;
  ObjectInstance* kept = rt.objects.keep(std::move(object));
  table.entries.push_back(kept);
  return kept;
}

// Appends count new objects, charged to the budget in one step first.
void appendNewObjects(Runtime& rt, const ObjectKindInfo& info, ObjectTable& table, int64_t count) {
  if (count <= 0) return;
  rt.stores.budget.charge(count * kObjectCost);
  table.entries.reserve(table.entries.size() + static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) appendNewObject(rt, info, table);
}

// The ArrayReserve: the table filled to its reserve before an array of the
// kind is laid out, so that array elements lie above every single object.
void fillReserve(Runtime& rt, const ObjectKindInfo& info, ObjectTable& table) {
  appendNewObjects(rt, info, table, info.reserve - static_cast<int64_t>(table.entries.size()));
}

// The kind of a code if arrays of it exist.
const ObjectKindInfo* arrayKind(uint8_t kind) {
  const ObjectKindInfo* info = objectKindInfo(kind);
  return info != nullptr && info->arrays ? info : nullptr;
}

void checkArrayNumber(int32_t array) {
  if (array < 0 || array >= ObjectTable::kArrays) listIndexError(array);
}

void setShape(ArrayDescriptor& d, int32_t base, const ArrayShape& shape) {
  d.base = base;
  d.offset = shape.offset;
  d.stride = shape.stride;
}

}  // namespace

// ---- ObjectTables ----------------------------------------------------------

ObjectTables::ObjectTables()
    : rects(std::make_unique<RectRecord[]>(kFixedEntries)),
      notifyIcons(std::make_unique<NotifyIconRecord[]>(kFixedEntries)),
      streamBuffer(std::make_unique<uint8_t[]>(kStreamBufferSize)),
      streamMemory(std::make_unique<StreamMemory>()) {}

ObjectTables::~ObjectTables() = default;

ObjectTable* ObjectTables::table(uint8_t kind) {
  const ObjectKindInfo* info = objectKindInfo(kind);
  if (info == nullptr || info->store != KindStore::Table) return nullptr;
  std::unique_ptr<ObjectTable>& slot = tables_[kind];
  if (!slot) slot = std::make_unique<ObjectTable>();
  return slot.get();
}

TextCollation& ObjectTables::collation() {
  if (!collation_) collation_ = std::make_unique<TextCollation>();
  return *collation_;
}

ObjectInstance* ObjectTables::keep(std::unique_ptr<ObjectInstance> object) {
  owned_.push_back(std::move(object));
  return owned_.back().get();
}

// ---- creation ----------------------------------------------------------------

void createObjectsUpTo(Runtime& rt, uint8_t kind, int32_t index) {
  ObjectTable* table = rt.objects.table(kind);
  if (table == nullptr) return;
  appendNewObjects(rt, *objectKindInfo(kind), *table,
                   int64_t{index} + 1 - static_cast<int64_t>(table->entries.size()));
}

// Declares a single object: the 16-bit index, then what the kind does.
// Codes that are no kind, and the kinds that are not declared, read nothing.
void declareObject(Runtime& rt, uint8_t kind) {
  const ObjectKindInfo* info = objectKindInfo(kind);
  if (info == nullptr || info->declaration == KindDeclaration::NotDeclared) return;
  int32_t index = rt.code.readShort();
  switch (info->declaration) {
    case KindDeclaration::OnDemand: createObjectsUpTo(rt, kind, index); break;
    case KindDeclaration::SocketRecord:
      checkFixedIndex(index);
      rt.objects.sockets[static_cast<size_t>(index)] = std::make_unique<SocketRecord>();
      break;
    case KindDeclaration::NotifyIcon: {
      NotifyIconRecord& record = notifyIconRecord(rt, index);
      record.size = NotifyIconRecord::kSize;
      record.identifier = moduleInstanceHandle();
      break;
    }
    default: break;  // index only
  }
}

void declareObjectArray(Runtime& rt, uint8_t kind, int32_t array, const ArrayShape& shape) {
  const ObjectKindInfo* info = arrayKind(kind);
  if (info == nullptr) return;
  checkArrayNumber(array);
  int64_t count = nonNegative(shape.elementCount());
  ObjectTable& table = *rt.objects.table(kind);
  // A fresh descriptor replaces the old one; the old elements stay in the
  // table, out of the array's reach.
  auto descriptor = std::make_unique<ArrayDescriptor>();
  fillReserve(rt, *info, table);
  setShape(*descriptor, static_cast<int32_t>(table.entries.size()), shape);
  appendNewObjects(rt, *info, table, count);
  table.arrays[static_cast<size_t>(array)] = std::move(descriptor);
}

// Re-dimensioning keeps the first min(old, new) elements (the same objects,
// appended again in element order) and creates the missing ones; the
// preserve marker is not consulted. An array never declared has no old
// elements; the reserve is filled first as for a declaration.
void resizeObjectArray(Runtime& rt, uint8_t kind, int32_t array, const ArrayShape& shape) {
  const ObjectKindInfo* info = arrayKind(kind);
  if (info == nullptr) return;
  checkArrayNumber(array);
  int64_t count = nonNegative(shape.elementCount());
  ObjectTable& table = *rt.objects.table(kind);
  std::unique_ptr<ArrayDescriptor>& slot = table.arrays[static_cast<size_t>(array)];
  if (!slot) {
    slot = std::make_unique<ArrayDescriptor>();
    fillReserve(rt, *info, table);
  }
  ArrayDescriptor& d = *slot;
  int64_t oldBase = d.base;
  int64_t oldCount = nonNegative(d.stride[0]);
  int64_t kept = std::min(oldCount, count);
  auto newBase = static_cast<int64_t>(table.entries.size());
  rt.stores.budget.charge(kept * static_cast<int64_t>(sizeof(void*)));
  for (int64_t k = 0; k < kept; ++k) {
    int64_t from = oldBase + k;
    if (from >= 0 && from < newBase)
      table.entries.push_back(table.entries[static_cast<size_t>(from)]);
    else
      appendNewObjects(rt, *info, table, 1);
  }
  appendNewObjects(rt, *info, table, count - kept);
  setShape(d, static_cast<int32_t>(newBase), shape);
}

// ---- access --------------------------------------------------------------------

ObjectInstance& tableObject(Runtime& rt, uint8_t kind, int32_t index) {
  ObjectTable* table = rt.objects.table(kind);
  if (table == nullptr || index < 0 || static_cast<size_t>(index) >= table->entries.size())
    listIndexError(index);
  return *table->entries[static_cast<size_t>(index)];
}

ObjectInstance* ObjectLookup(Runtime& rt, uint8_t kind, int32_t index) {
  const ObjectKindInfo* info = objectKindInfo(kind);
  if (info == nullptr || !info->argument) return nullptr;
  return &tableObject(rt, kind, index);
}

void checkFixedIndex(int32_t index) {
  if (index < 0 || index >= ObjectTables::kFixedEntries) listIndexError(index);
}

ArrayDescriptor objectArrayDescriptor(Runtime& rt, uint8_t kind, int32_t array) {
  if (arrayKind(kind) == nullptr) return ArrayDescriptor{};
  checkArrayNumber(array);
  const std::unique_ptr<ArrayDescriptor>& d =
      rt.objects.table(kind)->arrays[static_cast<size_t>(array)];
  return d ? *d : ArrayDescriptor{};
}

// Variant and record arrays use their descriptors (zero while undeclared),
// object arrays those of their object tables. A copy: a user function
// called in a subscript may re-declare the array.
int32_t ObjectElementIndex(Runtime& rt, uint8_t kind, int32_t array) {
  if (!hasElementIndex(kind)) return 0;
  ArrayDescriptor d{};
  if (kind == kArgVariant)
    d = rt.stores.descriptor(TypeVariant, array);
  else if (kind == kArgRecord)
    d = recordArrayDescriptor(rt, array);
  else
    d = objectArrayDescriptor(rt, kind, array);
  return readElementIndex(rt, d);
}

SocketRecord& socketRecord(Runtime& rt, int32_t index) {
  checkFixedIndex(index);
  SocketRecord* record = rt.objects.sockets[static_cast<size_t>(index)].get();
  if (record == nullptr) errors::accessViolation(0, false);
  return *record;
}

int32_t moduleInstanceHandle() {
  uintptr_t base = moduleBaseOf(reinterpret_cast<const void*>(&moduleInstanceHandle));
  if (base > 0 && base <= 0x7FFFFFFFu) return static_cast<int32_t>(base);
  return kDefaultImageBase;
}

void invalidCast() {
  raiseError(ErrorText::InvalidCast);
}

}  // namespace carrier
