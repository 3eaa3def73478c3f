#pragma once

#include <QApplication>

namespace kestrune::bench {

// Makes the offscreen widget application the first time it is asked; false when another
// benchmark already made a plain core application, so widgets cannot be built.
inline bool ensureWidgetApplication() {
    static int argc = 1;
    static char name[] = "kestrune_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Lives until the process ends: destroying it after Qt's own statics crashes at exit.
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace kestrune::bench
