// The member table of string lists (KindStringList, an ObjectTable).
#pragma once

#include <cstdint>
#include <memory>

#include "core/member_table.h"
#include "data/string_list.h"
#include "objects/object_instance.h"

namespace carrier {

class Runtime;

class StringListObject final : public ObjectInstance {
 public:
  explicit StringListObject(const TextCollation& collation);
  StringList list;
};

// The factory of the string-list table: an empty, unsorted list that
// ignores duplicates.
std::unique_ptr<ObjectInstance> createStringList(Runtime& rt, int32_t index);

// String list k of the table (list index error outside the table).
StringList& stringList(Runtime& rt, int32_t index);

extern const MemberTable stringListMembers;

}  // namespace carrier
