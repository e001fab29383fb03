// The window-free half of the Tree Copy command: the folder checks before a
// run and the choice of the texts shown after it.
#pragma once

#include <optional>
#include <string>

#include "engine/messages.h"

namespace tamberlo::engine {

// The folder fields' checks, in order: both empty, source empty,
// destination empty, equal texts (case-sensitive, as typed), destination
// not a folder, source not a folder; then a destination that is the source
// folder itself reached another way (same folder message) or lies inside
// the source tree (the walk would copy into itself), decided by identity
// (links, mount points and bind mounts resolved). A source inside the
// destination tree passes: the walk writes nothing into the source. Returns
// the message of the first check that fails.
std::optional<Message> CheckFolderFields(const std::string& source, const std::string& destination);

// The end report: chosen only by mode, abort and whether the long-name list
// holds a line.
Message EndReport(bool capacityCheck, bool aborted, bool longNameListNotEmpty);

// The question after a run that selected by access date.
Message ContinueQuestion(bool capacityCheck);

}  // namespace tamberlo::engine
