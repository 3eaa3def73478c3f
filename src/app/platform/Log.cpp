/*
 * Defines the log categories once, so all users share the same objects.
 */
#include "app/platform/Log.h"

namespace kestrune {

Q_LOGGING_CATEGORY(logCaptures, "Captures")
Q_LOGGING_CATEGORY(logPreferences, "Preferences")
Q_LOGGING_CATEGORY(logInstance, "Instance")

} // namespace kestrune
