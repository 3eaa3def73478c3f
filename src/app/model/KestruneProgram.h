#pragma once

#include <functional>

namespace kestrune {

class AppDelegate;

// The whole program: makes the application (which stays when its last window closes), the
// settings, the system events and the delegate; runs launch-finished once the event loop runs;
// sends SIGTERM, SIGINT and every quit request to the delegate's quit handler; and runs the
// termination steps when the loop is about to end. `showWindows`, when given, is called with the
// delegate before the event loop starts. Without a folder for the history it shows the error (and
// writes it to stderr) and returns 1. Returns the event loop's exit code.
int runKestrune(int& argc, char** argv, const std::function<void(AppDelegate&)>& showWindows = {});

} // namespace kestrune
