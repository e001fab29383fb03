/*
 * On Windows the machine's store is the RegistryStore of the FileSystem key.
 */
#include "lastaccess/machine_store.h"
#include "lastaccess/registry_store.h"

namespace tamberlo::lastaccess {

std::unique_ptr<ILastAccessStore> MakeMachineStore() { return std::make_unique<RegistryStore>(); }

}  // namespace tamberlo::lastaccess
