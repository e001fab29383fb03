#include "engine/abort_flag.h"

namespace tamberlo::engine {
std::atomic<bool> AbortFlag{false};
}
