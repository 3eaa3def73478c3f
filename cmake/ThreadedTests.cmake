# The test files whose suites start threads, which a ThreadSanitizer build runs (label "threads").
# In the core nearly every suite does: every store writes through a thread of its own, walks read
# statuses on helpers and captures run beside their callers, so all of the core's are here. Of the
# application's, the stores, the captures, the background pools, the quit's watcher, the X11
# clipboard reader and the storage history.
file(GLOB_RECURSE KESTRUNE_THREADED_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/core/*.cpp)
set(threaded_app_tests
    memory/MemoryFileCollectionTests.cpp memory/MemoryHistoryServiceTests.cpp
    model/CaptureRunTests.cpp model/CaptureSchedulerTests.cpp model/StartupTests.cpp
    model/UnansweredFolderTests.cpp
    platform/BackgroundReleaseTests.cpp platform/BackgroundWorkTests.cpp
    platform/BoundedTeardownTests.cpp platform/PreferencesTests.cpp platform/XcbClipboardTests.cpp
    program/StandardModelServicesTests.cpp
    storage/StorageHistoryServiceTests.cpp
    ui/history/HistorySearchTests.cpp)
list(TRANSFORM threaded_app_tests PREPEND ${PROJECT_SOURCE_DIR}/tests/app/)
list(APPEND KESTRUNE_THREADED_TESTS ${threaded_app_tests})
