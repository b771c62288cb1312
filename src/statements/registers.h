// The engine-wide value registers and the data cursor.
#pragma once

#include "core/runtime.h"

namespace carrier {

void execStoreValueA(Runtime& rt);  // E: ValueRegisterA and the shared kind flag
void execStoreValueB(Runtime& rt);  // E: ValueRegisterB and the shared kind flag
void execRestoreData(Runtime& rt);  // i offset: DataCursor = DataBase + offset

}  // namespace carrier
