#pragma once

#include "app/platform/BackgroundRelease.h"
#include "app/platform/BackgroundWork.h"

#include <gtest/gtest.h>

namespace kestrune {

// Background work borrows the fakes a fixture lends to what started it (files, clocks, probes),
// and may run on after that object is gone: a fixture waits for it before its fakes go. A task
// still running after two minutes is a test that left it blocked.
inline void waitForBackgroundWork() {
    for (QThreadPool* pool : {&BackgroundWork::utilityPool(), &BackgroundWork::capturePool(),
                              &BackgroundWork::folderPool()}) {
        if (!pool->waitForDone(120'000)) {
            ADD_FAILURE() << "background work still runs after the test";
        }
    }
    BackgroundRelease::waitUntilReleased();
}

} // namespace kestrune
