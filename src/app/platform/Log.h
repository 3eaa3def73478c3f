#pragma once

#include <QLoggingCategory>

// The application's log categories. Messages go through qCInfo/qCWarning with one of these, so
// that QT_LOGGING_RULES can select them.
namespace kestrune {

// Captures: start and end of the observation service and of every capture.
Q_DECLARE_LOGGING_CATEGORY(logCaptures)
// The settings file: a file that could not be read or saved.
Q_DECLARE_LOGGING_CATEGORY(logPreferences)
// The one running copy: its lock and its name on the session bus.
Q_DECLARE_LOGGING_CATEGORY(logInstance)

} // namespace kestrune
