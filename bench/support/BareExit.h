#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kestrune::bench {

class PrivateSession;

// Seconds from SIGTERM to `child` (started by `startFreshProcess`) reaped, as the outside series
// times a quit; nothing when it was not reaped, or, when `exitsWithZero`, did not exit with 0.
std::optional<double> secondsToEnd(pid_t child, bool exitsWithZero);

// The baseline of a quit, as the outside series (bench/outside/measure-program) takes it: a fresh
// process holding `residentBytes` of plain memory, written so that every page is resident, ended
// by the kernel at SIGTERM (it handles no signal); seconds from SIGTERM until it is reaped, or
// nothing when it failed. `folder` holds the file by which it says it is ready. It runs with
// `session`'s environment, on the processors the program ran on.
std::optional<double> bareExitSeconds(double residentBytes, const std::string& folder,
                                      const PrivateSession& session);

} // namespace kestrune::bench
