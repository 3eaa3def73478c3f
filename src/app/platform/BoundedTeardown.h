#pragma once

#include "core/platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace kestrune {

// Runs `teardown` on the calling thread; when it has not returned within `limit`, `overrun` runs
// on a thread of its own. The program's end uses it so that a platform read that never returns
// (a hard network mount whose server went away) cannot keep the process, its data folder's lock
// and its bus name alive: the overrun ends the process. Returns once `teardown` has returned and
// a started `overrun` has returned too.
void runBounded(const std::function<void()>& teardown, std::chrono::milliseconds limit,
                const std::function<void()>& overrun);

// Runs `work` (the last writes) on the calling thread for as long as it makes progress: another
// thread looks at `progress` now and then on `clock`, and once it has stood still for
// `stallSeconds`, `stalled` runs on that thread (the program's end gives the writes up there). A
// slow disk that keeps taking data is never cut short, however long it takes. Returns once `work`
// has returned and a started `stalled` has returned too.
void runWhileProgressing(const std::function<void()>& work,
                         const std::function<std::uint64_t()>& progress, double stallSeconds,
                         const std::function<void()>& stalled, Clock& clock = systemClock());

} // namespace kestrune
