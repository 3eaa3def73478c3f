#include "app/platform/BackgroundWork.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

int niceOfThisThread() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// Each pool's work runs below the main thread, which keeps its own priority even when it runs
// such work itself (a thread waiting for a future may take its work).
TEST(BackgroundWorkTest, PoolWorkRunsAtLowPriorityAndTheMainThreadKeepsItsOwn) {
    const int mainNice = niceOfThisThread();
    const int lowered = std::min(mainNice + BackgroundWork::lowPriorityNiceIncrement, 19);
    QFuture<int> utility = BackgroundWork::run([] { return niceOfThisThread(); });
    QFuture<int> capture = BackgroundWork::runCapture([] { return niceOfThisThread(); });
    QFuture<int> folders = BackgroundWork::runOnFolders([] { return niceOfThisThread(); });
    // Waited for without taking the work onto this thread.
    ASSERT_TRUE(waitUntil(
        [&] { return utility.isFinished() && capture.isFinished() && folders.isFinished(); }));
    EXPECT_EQ(utility.result(), lowered);
    EXPECT_EQ(capture.result(), lowered);
    EXPECT_EQ(folders.result(), lowered);

    BackgroundWork::lowerThisThread(BackgroundWork::utilityPool());
    EXPECT_EQ(niceOfThisThread(), mainNice);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
