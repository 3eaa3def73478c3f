#pragma once

#include <chrono>
#include <functional>

namespace kestrune {

// Runs `teardown` on the calling thread; when it has not returned within `limit`, `overrun` runs
// on a thread of its own. The program's end uses it so that a platform read that never returns
// (a hard network mount whose server went away) cannot keep the process, its data folder's lock
// and its bus name alive: the overrun ends the process. Returns once `teardown` has returned and
// a started `overrun` has returned too.
void runBounded(const std::function<void()>& teardown, std::chrono::milliseconds limit,
                const std::function<void()>& overrun);

} // namespace kestrune
