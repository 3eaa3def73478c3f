# The test files whose suites start threads, which a ThreadSanitizer build runs (label "threads"):
# in the core, the walks, status reads and captures (capture/, platform/, storage/) and the stores,
# each of which writes through a thread of its own, and the shell's clipboard reports a reader
# waits for; in the application, the quit's watcher, the background release, the capture scheduler
# and the X11 clipboard reader.
set(threaded_core_tests capture/*.cpp platform/*.cpp storage/*.cpp */*Store*Tests.cpp
    */*Crash*Tests.cpp activity/ActivityFile*Tests.cpp memory/ShellClipboardReportsTests.cpp)
list(TRANSFORM threaded_core_tests PREPEND ${PROJECT_SOURCE_DIR}/tests/core/)
file(GLOB KESTRUNE_THREADED_TESTS CONFIGURE_DEPENDS ${threaded_core_tests})
# Of the application's, only suites whose threads hand their work over through the C++ library or
# the service's own locks: the quit's watcher, the background release (its own thread), the capture
# scheduler and the X11 clipboard reader (its own thread, its own lock). Debian's Qt is built
# without ThreadSanitizer, so a handover through QThreadPool, QtConcurrent or QFuture (Qt's own
# futex locks) is invisible to it, and the suites that run work on Qt's pools (the capture runs,
# the memory history, the search) report races by the hundred that no suppression short of all of
# Qt's frames would silence. The storage history's service is left out for the same reason: its
# results come back as QFuture's posted events, made on the worker and freed by the main thread's
# event loop, a handover inside Qt that is reported about once in ten runs. Its file and its
# updates, where its own work lies, are core code and run here.
set(threaded_app_tests
    platform/BoundedTeardownTests.cpp
    platform/BackgroundReleaseTests.cpp model/CaptureSchedulerTests.cpp
    platform/XcbClipboardTests.cpp)
list(TRANSFORM threaded_app_tests PREPEND ${PROJECT_SOURCE_DIR}/tests/app/)
list(APPEND KESTRUNE_THREADED_TESTS ${threaded_app_tests})
