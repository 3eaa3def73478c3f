#pragma once

#include "support/WidgetApplication.h"

#include <QCoreApplication>

#include <memory>

namespace kestrune::bench {

// The application object the models need. Always the offscreen widget application, made the
// first time and kept until the process ends: in a full run the widget benchmarks come later
// and cannot build widgets on a plain core application. Null: nothing for the caller to own.
inline std::unique_ptr<QCoreApplication> benchApplication() {
    ensureWidgetApplication();
    return nullptr;
}

} // namespace kestrune::bench
