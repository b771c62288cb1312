// The kind table: the properties of every object kind (object_kinds.h) and
// the registration of the kinds whose members are built. A new kind's
// member table and factory slot in with one line in kRegistrations.
#include <array>

#include "core/object_kinds.h"
#include "data/stream_members.h"
#include "data/string_list_members.h"
#include "net/socket_members.h"
#include "objects/application.h"
#include "objects/forms.h"
#include "objects/timer_members.h"
#include "objects/win32_records.h"

namespace carrier {
namespace {

constexpr KindRegistration kRegistrations[] = {
    {KindForm, &formMembers, createForm},
    {KindFileStream, &fileStreamMembers, nullptr},
    {KindMemoryStream, &memoryStreamMembers, createMemoryStream},
    {KindTimer, &timerMembers, createTimer},
    {KindSocket, &socketMembers, nullptr},
    {KindRect, &rectMembers, nullptr},
    {KindNotifyIconData, &notifyIconMembers, nullptr},
    {KindStringList, &stringListMembers, createStringList},
    {KindApplication, &applicationMembers, nullptr},
};

using KindArray = std::array<ObjectKindInfo, 256>;

constexpr KindArray makeKinds() {
  KindArray kinds{};
#define CARRIER_KIND_ROW(kindCode, kindName, kindStore, kindDeclaration, kindArrays, kindReserve, \
                         kindTag, kindArgument)                                                   \
  kinds[kindCode] = ObjectKindInfo{.code = kindCode,                                              \
                                   .name = #kindName,                                             \
                                   .store = KindStore::kindStore,                                 \
                                   .declaration = KindDeclaration::kindDeclaration,               \
                                   .arrays = kindArrays,                                          \
                                   .reserve = kindReserve,                                        \
                                   .carriesTag = kindTag,                                         \
                                   .argument = kindArgument};
  CARRIER_OBJECT_KINDS(CARRIER_KIND_ROW)
#undef CARRIER_KIND_ROW
  for (const KindRegistration& registration : kRegistrations) {
    kinds[registration.code].members = registration.members;
    kinds[registration.code].create = registration.create;
  }
  return kinds;
}

constexpr KindArray kKinds = makeKinds();

// Every registration names a kind, once.
constexpr bool registrationsValid() {
  for (size_t k = 0; k < std::size(kRegistrations); ++k) {
    if (kKinds[kRegistrations[k].code].name == nullptr) return false;
    for (size_t j = 0; j < k; ++j)
      if (kRegistrations[j].code == kRegistrations[k].code) return false;
    if (kRegistrations[k].create != nullptr &&
        kKinds[kRegistrations[k].code].store != KindStore::Table)
      return false;
  }
  return true;
}
static_assert(registrationsValid());

}  // namespace

const ObjectKindInfo* objectKindInfo(uint8_t code) {
  const ObjectKindInfo& info = kKinds[code];
  return info.name != nullptr ? &info : nullptr;
}

}  // namespace carrier
