// The member table of socket objects (KindSocket): a socket record of
// settings and results per object, and the members that open, connect,
// accept, poll, receive, send and close sockets by their handle numbers.
#pragma once

#include "core/member_table.h"

namespace carrier {

extern const MemberTable socketMembers;

}  // namespace carrier
