#include "app/platform/Log.h"

namespace kestrune {

Q_LOGGING_CATEGORY(logCaptures, "Captures")
Q_LOGGING_CATEGORY(logPreferences, "Preferences")

} // namespace kestrune
