// Folder times: read a source folder's times as local calendar times and set
// them on the mirrored folder once its contents are written.
//
// Both directions use the rule of the moment itself (the zone offset in
// force at that instant is kept with the local time), so every time arrives
// unchanged to the millisecond, also across daylight-saving changes. The
// creation time is set where the system can set one (Windows); Linux
// cannot: there it is read and converted, but not applied.
#pragma once

#include <cstdint>

#include "platform/fs.h"
#include "platform/localtime.h"

namespace tamberlo::engine {

// 100-nanosecond intervals since 1601-01-01 UTC; 0 means "leave unchanged".
using FileTime = std::uint64_t;

FileTime TimespecToFileTime(const platform::Timespec& t);  // 0 before 1601
platform::Timespec FileTimeToTimespec(FileTime t);

struct FolderTimes {
  bool hasCreation = false;  // the file system keeps birth times
  platform::LocalDateTime creation, lastWrite, lastAccess;
  // Read with the times and given to the mirrored folder with them.
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// Reads folder |name| of |dir| (links followed). Returns 0 or an errno
// value; a time that cannot be converted fails the whole read (EOVERFLOW).
int ReadFolderTimes(platform::DirRef dir, const char* name, FolderTimes& out);

// Sets the times on an open folder. A time whose conversion fails stays as
// it is; nothing is reported.
void SetFolderTimes(platform::DirRef folder, const FolderTimes& times);

// Local date-time -> UTC file time, 0 when the conversion fails.
FileTime DateToFileTime(const platform::LocalDateTime& local);

}  // namespace tamberlo::engine
