#include "app/platform/BackgroundWork.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Work a test's view left running (a chart painted off the main thread) must not outlive the
// application whose fonts and styles it uses. The pools' idle threads are left alone: joined here,
// their exit left OpenSSL's per-thread state to the leak check.
void waitUntilBackgroundWorkIsIdle() {
    QDeadlineTimer limit(std::chrono::minutes(2));
    for (QThreadPool* pool :
         {&kestrune::BackgroundWork::utilityPool(), &kestrune::BackgroundWork::capturePool(),
          &kestrune::BackgroundWork::folderPool()}) {
        while (pool->activeThreadCount() > 0 && !limit.hasExpired()) {
            QThread::msleep(1);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Tests never depend on the machine's display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int failed = RUN_ALL_TESTS();
    waitUntilBackgroundWorkIsIdle();
    return failed;
}
