#include "engine/judge.h"

#include <cerrno>
#include <chrono>

namespace tamberlo::engine {
namespace {

namespace chrono = std::chrono;

// Local time differs from UTC by less than this everywhere (the zones lie
// within -12 h and +14 h; a TZ rule can say up to 24:59:59): a time further
// than this from the cut-off is on its side of it whatever the zone's rule.
constexpr std::int64_t kOffsetBound = 26 * 3600;

constexpr std::int64_t SecondsOf(chrono::year_month_day day) {
  return chrono::duration_cast<chrono::seconds>(chrono::sys_days(day).time_since_epoch()).count();
}
// Times that convert to a local time inside the calendar's range in any
// zone; outside them the conversion decides (and may fail).
constexpr std::int64_t kEarliest = SecondsOf(chrono::year(1601) / 1 / 3);
constexpr std::int64_t kLatest = SecondsOf(chrono::year(30827) / 12 / 29);

// The cut-off's local calendar fields counted as seconds since 1970, as if
// they were UTC.
std::int64_t FieldSeconds(const platform::LocalDateTime& t) {
  const chrono::year_month_day day{chrono::year(t.year), chrono::month(static_cast<unsigned>(t.month)),
                                   chrono::day(static_cast<unsigned>(t.day))};
  return SecondsOf(day) + t.hour * 3600 + t.minute * 60 + t.second;
}

// 0 when the condition holds, 1 when it does not, or an errno value.
int Holds(const platform::Timespec& time, const DateCondition& condition) {
  // Most files are days away from the cut-off: no conversion needed.
  if (time.sec > kEarliest && time.sec < kLatest && condition.since.millisecond == 0) {
    const std::int64_t since = FieldSeconds(condition.since);
    if (time.sec - kOffsetBound >= since) return 0;
    if (time.sec + kOffsetBound < since) return 1;
  }
  auto local = platform::ToLocal(time);
  if (!local) return EOVERFLOW;
  return *local >= condition.since ? 0 : 1;
}

}  // namespace

JudgeResult JudgeAttributes(const platform::FileAttributes& attributes, const DateConditions& conditions) {
  JudgeResult result;
  result.size = attributes.size;
  result.combine = conditions.combine;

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

  switch (conditions.combine) {
    case Combine::kAnd: result.verdict = checked > 0 && held == checked; break;
    case Combine::kOr: result.verdict = held > 0; break;
    case Combine::kNone: result.verdict = false; break;
    case Combine::kEveryFile: result.verdict = true; break;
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
