#include <QApplication>

#include <gtest/gtest.h>

// Qt and libdbus keep process-wide caches (fonts, the platform plugin, the bus connection's
// tables) until exit; LeakSanitizer reports them although they are not ours. Only those
// libraries are excused.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libQt6DBus.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    // Tests never depend on the machine's display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
