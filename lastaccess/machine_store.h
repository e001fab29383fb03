// The machine's own store of the last-access setting: the registry value
// on Windows, the record under /var/lib/tamberlo on Linux.
#pragma once

#include <memory>

#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

std::unique_ptr<ILastAccessStore> MakeMachineStore();

}  // namespace tamberlo::lastaccess
