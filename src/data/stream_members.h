// The member tables of file streams (KindFileStream, a fixed table of 51
// slots opened by a member) and memory streams (KindMemoryStream, an
// ObjectTable), and access to the streams for other members.
#pragma once

#include <cstdint>
#include <memory>

#include "core/member_table.h"
#include "data/stream.h"
#include "objects/object_instance.h"

namespace carrier {

class Runtime;

class MemoryStreamObject final : public ObjectInstance {
 public:
  explicit MemoryStreamObject(StreamMemory* memory);
  MemoryStream stream;
};

// The factory of the memory-stream table: an empty stream.
std::unique_ptr<ObjectInstance> createMemoryStream(Runtime& rt, int32_t index);

// The open file stream of slot k. An index outside 0..50 raises the list
// index error; an empty slot (never opened, or closed) raises the
// access-violation error, as reaching its missing stream would.
FileStream& fileStream(Runtime& rt, int32_t index);
// Memory stream k of the table (list index error outside the table).
MemoryStream& memoryStream(Runtime& rt, int32_t index);
// The stream of a file-stream (46) or memory-stream (47) object; null for
// any other kind.
Stream* streamObject(Runtime& rt, uint8_t kind, int32_t index);

extern const MemberTable fileStreamMembers;
extern const MemberTable memoryStreamMembers;

}  // namespace carrier
