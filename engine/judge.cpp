#include "engine/judge.h"

#include <cerrno>

namespace tamberlo::engine {
namespace {

// 0 when the condition holds, 1 when it does not, or an errno value.
int Holds(const platform::Timespec& time, const DateCondition& condition) {
  auto local = platform::ToLocal(time);
  if (!local) return EOVERFLOW;
  return *local >= condition.since ? 0 : 1;
}

}  // namespace

JudgeResult JudgeAttributes(const platform::FileAttributes& attributes, const DateConditions& conditions) {
  JudgeResult result;
  result.size = attributes.size;

  int checked = 0, held = 0;
  auto evaluate = [&](const DateCondition& condition, const platform::Timespec& time, ConditionBit bit) {
    if (!condition.checked || result.error) return;
    ++checked;
    result.checked |= bit;
    int r = Holds(time, condition);
    if (r == 0) {
      ++held;
      result.held |= bit;
    } else if (r != 1) {
      result.error = r;
    }
  };
  evaluate(conditions.access, attributes.lastAccess, kAccessBit);
  evaluate(conditions.modified, attributes.lastWrite, kModifiedBit);
  if (conditions.created.checked && !attributes.hasCreation && !result.error) {
    result.error = ENODATA;
  }
  evaluate(conditions.created, attributes.creation, kCreatedBit);
  if (result.error) return result;

  switch (conditions.combineIndex) {
    case 0: result.verdict = checked > 0 && held == checked; break;
    case 1: result.verdict = held > 0; break;
    default: result.verdict = false; break;
  }
  return result;
}

JudgeResult JudgeFileDates(platform::DirRef dir, const char* name, const DateConditions& conditions,
                           platform::FileAttributes& attributes) {
  if (int err = platform::ReadAttributesAt(dir, name, attributes)) {
    JudgeResult result;
    result.error = err;
    return result;
  }
  return JudgeAttributes(attributes, conditions);
}

}  // namespace tamberlo::engine
