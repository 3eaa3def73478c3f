#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests never depend on the machine's display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
