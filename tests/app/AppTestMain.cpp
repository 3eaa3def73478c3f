#include "support/BackgroundWorkEnd.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never depend on the machine's display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int failed = RUN_ALL_TESTS();
    // Work a test's view left running (a chart painted off the main thread) must not outlive the
    // application whose fonts and styles it uses.
    kestrune::waitForBackgroundWork();
    return failed;
}
