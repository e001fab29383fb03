// File selection by dates.
#pragma once

#include <cstdint>

#include "engine/conditions.h"
#include "platform/fs.h"

namespace tamberlo::engine {

// One bit per date condition, in JudgeResult's masks.
enum ConditionBit : std::uint8_t { kAccessBit = 1, kModifiedBit = 2, kCreatedBit = 4 };

struct JudgeResult {
  int error = 0;         // 0, or why the attributes or a needed time could not be read
  bool verdict = false;  // the file passes the date conditions
  std::uint64_t size = 0;
  std::uint8_t checked = 0;  // the conditions ticked (ConditionBit)
  std::uint8_t held = 0;     // those of them the file's dates meet
  Combine combine = Combine::kAnd;  // how they were combined
};

// Decides on attributes already read. Only the times of checked conditions
// are converted; a checked created-date condition on a file system without
// birth times is an error (ENODATA), as is a time outside the calendar
// range (EOVERFLOW).
JudgeResult JudgeAttributes(const platform::FileAttributes& attributes, const DateConditions& conditions);

// Reads the attributes of |name| in folder |dir| (links followed), then
// decides as above. |attributes| receives what was read.
JudgeResult JudgeFileDates(platform::DirRef dir, const char* name, const DateConditions& conditions,
                           platform::FileAttributes& attributes);

}  // namespace tamberlo::engine
