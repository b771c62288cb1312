// The object kinds: one-byte class codes of 30 and above, each with its
// store, what a single declaration does, whether arrays of it exist, and
// (from the kind table, objects/kind_table.cpp) its member table and the
// factory that creates its objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/member_table.h"

namespace carrier {

class Runtime;
class ObjectInstance;

// Where a kind's objects live.
enum class KindStore : uint8_t {
  None,       // no objects at all
  Table,      // an ObjectTable that only grows, addressed by object index
  Fixed,      // a fixed table of 51 entries, indices 0..50
  Singleton,  // one engine-wide object; the object index is ignored
};

// What a single declaration of the kind does after reading its index.
enum class KindDeclaration : uint8_t {
  NotDeclared,   // reads nothing further (not even an index)
  OnDemand,      // creates objects until the index exists
  IndexOnly,     // reads the index, nothing else
  SocketRecord,  // allocates a fresh socket record at the index
  NotifyIcon,    // sets the record's size and identifier fields
};

// X(code, Name, store, declaration, arrays, reserve, carriesTag, argument)
//   arrays      arrays of the kind can be declared (they have descriptors)
//   reserve     ArrayReserve: entries the table is filled to before an array
//   carriesTag  objects hold their own index in their Tag
//   argument    ObjectLookup gives member arguments an instance of the kind
// clang-format off
#define CARRIER_OBJECT_KINDS(X)                                                     \
  X(30, KindForm, Table, OnDemand, true, 51, true, true)                            \
  X(34, KindFont, Table, OnDemand, true, 51, false, true)                           \
  X(36, KindMainMenu, Fixed, IndexOnly, false, 0, false, false)                     \
  X(37, KindMenuItem, Table, OnDemand, true, 101, true, true)                       \
  X(38, KindPopupMenu, Table, OnDemand, true, 51, true, true)                       \
  X(46, KindFileStream, Fixed, IndexOnly, false, 0, false, false)                   \
  X(47, KindMemoryStream, Table, OnDemand, true, 51, false, false)                  \
  X(48, KindInert48, None, IndexOnly, false, 0, false, false)                       \
  X(49, KindTimer, Table, OnDemand, true, 51, true, false)                          \
  X(50, KindPaintBox, Table, OnDemand, true, 51, true, true)                        \
  X(52, KindSocket, Fixed, SocketRecord, false, 0, false, false)                    \
  X(65, KindInert65, None, IndexOnly, false, 0, false, false)                       \
  X(66, KindBitmap, Table, OnDemand, true, 51, false, true)                         \
  X(68, KindRect, Fixed, IndexOnly, false, 0, false, false)                         \
  X(71, KindNotifyIconData, Fixed, NotifyIcon, false, 0, false, false)              \
  X(73, KindPrinter, Singleton, NotDeclared, false, 0, false, false)                \
  X(74, KindStringList, Table, OnDemand, true, 51, false, true)                     \
  X(78, KindClipboard, Singleton, NotDeclared, false, 0, false, false)              \
  X(84, KindOleObject, Table, OnDemand, true, 51, false, false)                     \
  X(85, KindApplication, Singleton, NotDeclared, false, 0, false, false)            \
  X(86, KindOleContainer, Table, OnDemand, true, 51, true, false)
// clang-format on

enum ObjectKind : uint8_t {
#define CARRIER_KIND_ENUM(code, name, store, declaration, arrays, reserve, tag, argument) \
  name = code,
  CARRIER_OBJECT_KINDS(CARRIER_KIND_ENUM)
#undef CARRIER_KIND_ENUM
};

// The facts of a code that need nothing but the kind rows, for the engine
// and the tools alike.
struct KindFacts {
  bool isKind = false;  // the code names an object kind
  bool arrays = false;  // arrays of the kind can be declared
};

inline constexpr std::array<KindFacts, 256> kKindFacts = [] {
  std::array<KindFacts, 256> facts{};
#define CARRIER_KIND_FACTS(code, name, store, declaration, kindArrays, reserve, tag, argument) \
  facts[code] = KindFacts{true, kindArrays};
  CARRIER_OBJECT_KINDS(CARRIER_KIND_FACTS)
#undef CARRIER_KIND_FACTS
  return facts;
}();

// The ObjectKind codes; a code outside them names no kind.
constexpr bool isObjectKind(uint8_t code) {
  return kKindFacts[code].isKind;
}

// The codes whose array elements ObjectElementIndex addresses: variants
// (9), records (29) and the kinds that have arrays. It reads nothing for
// any other code.
constexpr bool hasElementIndex(uint8_t code) {
  return code == 9 || code == 29 || kKindFacts[code].arrays;
}

// Creates one object of a table kind with the kind's creation defaults; the
// machinery sets the Tag of the kinds that carry one. index is the object
// index the new object will have.
using ObjectFactory = std::unique_ptr<ObjectInstance> (*)(Runtime& rt, int32_t index);

struct ObjectKindInfo {
  uint8_t code = 0;
  const char* name = nullptr;
  KindStore store = KindStore::None;
  KindDeclaration declaration = KindDeclaration::NotDeclared;
  bool arrays = false;
  int32_t reserve = 0;
  bool carriesTag = false;
  bool argument = false;
  const MemberTable* members = nullptr;  // null: no member is known yet
  ObjectFactory create = nullptr;        // null: a placeholder object of the kind
};

// The kind of a code, or null for codes that are no object kind (a
// declaration of them reads nothing and member access does nothing).
const ObjectKindInfo* objectKindInfo(uint8_t code);

// One registration line of the kind table: the member table and the
// factory of a kind whose members are built.
struct KindRegistration {
  uint8_t code;
  const MemberTable* members;
  ObjectFactory create;
};

}  // namespace carrier
