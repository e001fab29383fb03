/*
 * On Linux the machine's store is a FileStore at its default root.
 */
#include "lastaccess/file_store.h"
#include "lastaccess/machine_store.h"

namespace tamberlo::lastaccess {

std::unique_ptr<ILastAccessStore> MakeMachineStore() { return std::make_unique<FileStore>(); }

}  // namespace tamberlo::lastaccess
