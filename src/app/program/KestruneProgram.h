#pragma once

#include "core/platform/FileTree.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrune {

class AppDelegate;

// The whole program. The command line is read first (`answerCommandLine`): --help, --version and
// a wrong option or argument end it there, before the application or any file. Then it makes the
// application (which stays when its last window closes), the settings, the system events and the
// delegate; runs launch-finished once the event loop runs; sends SIGTERM, SIGINT and every quit
// request to the delegate's quit handler; and runs the termination steps when the loop is about
// to end. Without a folder for the history it shows the error (and writes it to stderr) and
// returns 1. Returns the event loop's exit code.
//
// One copy runs per data folder: the first holds a lock in it for its whole life and owns the
// application identifier's name on the session bus. A later start asks that copy to show its main
// window, says "Kestrune is already running." on stderr and returns 0 before reading or writing
// any file of the program.
//
// `makeWindows`, when given, builds the windows on the delegate before the event loop starts;
// what it returns lives until the loop has ended and goes before the delegate. The GNOME Shell
// extension's status item is exported on the session bus before the name is taken, and shows
// the state of windows of the ApplicationWindows kind.
//
// The journal's and the preferences' last writes are waited for as long as they make progress; once
// nothing has been written for a few seconds they are given up, the process ends with 1, and
// stderr says so (and says how long writes took that ended late).
//
// With `endProcessOnceWritten` (the program's main), the process ends with _Exit as soon as the
// journal and the preferences are written: tearing down the windows, the model, its history and
// the services only frees memory the end of the process frees at once, and work left on the pools
// (a capture blocked in a folder that never answers) never meets the libraries' exit-time
// clean-up. The windows are hidden when the event loop ends, and nothing shows them again. Without
// it (the smoke test) everything is torn down, within a limit, and the exit code is returned.
// Every way to _Exit first gives the name back to the bus and lets go of the data folder's lock,
// which a thread in an uninterruptible wait would otherwise keep for the ending process.
//
// `folderTree`: what captures walk folders through; a test passes one that holds a walk, as a
// mount that never answers would. Must outlive the process's pools.
using WindowsMaker = std::function<std::unique_ptr<QObject>(AppDelegate& delegate)>;
int runKestrune(int& argc, char** argv, const WindowsMaker& makeWindows = {},
                bool endProcessOnceWritten = false,
                FileTreeSystem& folderTree = FileTreeSystem::real());

} // namespace kestrune
