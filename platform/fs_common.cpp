// The parts of the file system services that are the same on every system.
#include "platform/fs.h"

#include <string>
#include <vector>

#include "platform/settings_folders.h"
#include "platform/temp_names.h"

namespace tamberlo::platform {

// Returns the process number in a temporary name, or 0 when the name is not one. The name must be
// longer than prefix plus suffix and have them at its ends. The body between them must be digits,
// one '~' and more digits, with the '~' at index 1 to 10. The digits before the '~' are summed
// into the result. For example, body "1234~7" has its '~' at 4 and gives 1234, while "~7", "12~"
// and "1a~7" give 0.
long TempNameProcess(std::string_view name) {
  if (name.size() <= kTempPrefix.size() + kTempSuffix.size() || name.substr(0, kTempPrefix.size()) != kTempPrefix ||
      name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) {
    return 0;
  }
  std::string_view body = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  std::size_t tilde = body.find('~');
  if (tilde == 0 || tilde == std::string_view::npos || tilde + 1 == body.size() || tilde > 10) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (i == tilde) continue;
    if (body[i] < '0' || body[i] > '9') return 0;
    if (i < tilde) pid = pid * 10 + (body[i] - '0');
  }
  return pid;
}

// True when the two times lie less than |step| nanoseconds apart; a step below 1 counts as 1,
// which means exact equality.
bool SameStoredTime(const Timespec& a, const Timespec& b, std::int64_t step) {
  const std::int64_t seconds = a.sec - b.sec;
  // Times more than 4 seconds apart fail before the multiplication, so |apart| cannot overflow.
  if (seconds > 4 || seconds < -4) return false;
  std::int64_t apart =
      seconds * std::int64_t{1000000000} + static_cast<std::int64_t>(a.nsec) - static_cast<std::int64_t>(b.nsec);
  if (apart < 0) apart = -apart;
  return apart < (step < 1 ? 1 : step);
}

// Stages the copy in |dstDir| (an unnamed file when |onlyNew|) and then gives it |dstName|,
// replacing only when not |onlyNew|. A staging error is returned as it is, and no name is taken.
int CopyFileAt(DirRef srcDir, const char* srcName, DirRef dstDir, const char* dstName, CopyCache& cache,
               FileIdentity* written, bool onlyNew, const FileAttributes* known) {
  StagedCopy staged;
  StageTarget target;
  target.dir = dstDir;
  target.unnamed = onlyNew;
  target.wantIdentity = written != nullptr;
  if (int err = StageCopy(srcDir, srcName, target, known, cache, staged)) return err;
  if (written) *written = staged.identity;
  return TakeName(staged, dstName, !onlyNew, cache);
}

// Walks up from |path| and collects each missing folder, deepest first. It stops at the first
// entry that exists, of any kind, or at a root. It then creates them outermost first, so each
// parent is there before its child.
int MakeFolderPath(const std::string& path, std::string& outermost) {
  outermost.clear();
  std::vector<std::string> missing;  // deepest first
  for (std::string p = path; !p.empty();) {
    PathKind kind;
    ProbePath(p, false, kind);  // a name that cannot be looked at counts as missing
    if (kind != PathKind::kNothing) break;
    missing.push_back(p);
    std::string parent = ParentFolder(p);
    // A root is its own parent, so without this check the loop would never end.
    if (parent == p) break;
    p = std::move(parent);
  }
  if (missing.empty()) return 0;
  // |outermost| is set before any folder is made, so after a failure it still names the topmost
  // missing folder. Folders already made stay.
  outermost = missing.back();
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (const int reason = MakeOneFolder(*it)) return reason;
  }
  return 0;
}

}  // namespace tamberlo::platform
